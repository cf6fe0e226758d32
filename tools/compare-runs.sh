#!/usr/bin/env bash
# Records what a build of brixc does, so that two builds can be compared byte
# for byte (a rework that must not change behaviour): the random twin runs
# (every batch and the results of its real run) and runs of brixc on a tree of
# 20,000 files (test run and real run of several method lists: counters, dates,
# collision rules, pairs, metadata, copy with a tag in -d, a script), each with
# its output (the date line taken out), its undo list (the time taken out) and
# the tree afterwards.
#
#   tools/compare-runs.sh <build folder> <output folder> [twin runs]
#   diff -r <output of one build> <output of the other>
#
# Twin runs default to 2000 from seed 1000.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { echo "usage: $0 <build folder> <output folder> [twin runs]" >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
twin_runs=${3:-2000}
brixc="$build/brixc"
[ -x "$brixc" ] && [ -x "$build/tests/tests_engine" ] || { echo "build $build first (with its tests)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/brixc-compare.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

echo "== twin runs ($twin_runs)"
BRIXC_TWIN_RUNS=$twin_runs BRIXC_TWIN_SEED=1000 BRIXC_TWIN_DUMP="$out/twin.txt" \
  "$build/tests/tests_engine" --gtest_filter='TwinRun.RandomBatchesPredictTheirRealRun' >"$tmp/twin.log" 2>&1 ||
  { tail -20 "$tmp/twin.log" >&2; exit 1; }


# The tree: 20,000 files in 20 folders (pairs of .jpg and .xmp, text files
# with content, empty photos), the metadata fixtures in a folder of their
# own, every entry with the same times.
echo "== making 20,000 files"
make_tree() {
  local t=$1 d i
  mkdir -p "$t/media"
  for d in $(seq -w 1 20); do
    mkdir -p "$t/f$d"
    (cd "$t/f$d" && seq -f "IMG_%04.0f.jpg" 1 500 | xargs touch &&
      seq -f "IMG_%04.0f.xmp" 1 5 250 | xargs touch &&
      for i in $(seq 1 400); do echo "line $i of $d" >"note_$i.txt"; done)
  done
  for i in 1 2 3; do
    for f in "$root"/tests/fixtures/metadata/*; do cp "$f" "$t/media/${i}_$(basename "$f")"; done
  done
  find "$t" -exec touch -h -d "2021-03-04 05:06:07" {} +
}
make_tree "$tmp/tree"
find "$tmp/tree" -type f | wc -l >"$out/tree-count.txt"

lists="$tmp/lists"
mkdir -p "$lists"
cat >"$lists/counters.brix" <<'EOF'
{"methods": [{"methodname": "newname", "mask": "<inc nr:00001>_<name>", "applyto": "name"},
             {"methodname": "replace", "replace": "IMG", "replacewith": "pic", "applyto": "name"}],
 "pairrename": true, "namecollision.rule": "append_number", "namecollision.separator": "-"}
EOF
cat >"$lists/dates.brix" <<'EOF'
{"methods": [{"methodname": "newname", "mask": "<date modified:yyyymmdd>_<inc nrdir:000>_<num files>", "applyto": "name"},
             {"methodname": "newcase", "newcasetype": "upper", "applyto": "nameandextension"}],
 "pairrename": false, "namecollision.rule": "append_pattern", "namecollision.pattern": "<md5>"}
EOF
cat >"$lists/collide.brix" <<'EOF'
{"methods": [{"methodname": "newname", "mask": "<word:1>", "applyto": "name"}],
 "namecollision.rule": "newname", "namecollision.pattern": "<dir name>_<name>_<filesize>"}
EOF
cat >"$lists/media.brix" <<'EOF'
{"methods": [{"methodname": "newname", "mask": "<img year>-<img month>_<width>x<height>_<img dpi>_<gps lat>_<gps lng>_<gps city>_<id3 track>_<video duration>_<Make>_<mediatype>_<filetype>_<name>", "applyto": "name"}],
 "namecollision.rule": "append_imgsubsec"}
EOF
cat >"$lists/copy.brix" <<'EOF'
{"methods": [{"methodname": "add", "add": "_<ext>", "position": "-1", "applyto": "name"}],
 "batchmode": "move", "outputfolder": "/nowhere", "namecollision.rule": "ignore"}
EOF
cat >"$lists/script.brix" <<'EOF'
{"methods": [{"methodname": "script", "script": "return item.newBasename + '_' + index + '_' + parseTags(index, '<sha1>').substring(0, 6);", "applyto": "name"},
             {"methodname": "timestamp", "applyto": "modified", "change": "absolute",
              "year": 2020, "month": 1, "day": 2, "hour": 3, "minute": 4, "second": 5}],
 "namecollision.rule": "fail"}
EOF

# run <name> <method list> <brixc options...>: a test run and a real run on a
# fresh copy of the tree.
run() {
  local name=$1 list=$2 mode home
  shift 2
  for mode in test real; do
    rm -rf "$tmp/work" "$tmp/home"
    cp -a "$tmp/tree" "$tmp/work"
    home="$tmp/home"
    mkdir -p "$home/.config"
    if [ -n "${config:-}" ]; then
      mkdir -p "$home/.config/Tambolo/Brixley 4/Data"
      printf '%s\n' "$config" >"$home/.config/Tambolo/Brixley 4/Data/config.json"
    fi
    local args=(-e "$lists/$list" "$@")
    [ "$mode" = test ] && args=(-v "${args[@]}")
    (cd "$tmp/work" && env HOME="$home" XDG_CONFIG_HOME="$home/.config" "$brixc" "${args[@]}") \
      >"$tmp/stdout" 2>"$tmp/stderr" && status=0 || status=$?
    {
      echo "exit $status"
      sed -e '1s/ - .*$/ - <date>/' -e "s#$tmp#<tmp>#g" "$tmp/stdout"
      cat "$tmp/stderr"
    } >"$out/$name.$mode.out"
    find "$home" -name '*.json' -path '*UndoLists*' | sort | while read -r undo; do
      sed -e 's/"datetime" *: *"[^"]*"/"datetime": "<time>"/' -e "s#$tmp#<tmp>#g" "$undo"
    done >"$out/$name.$mode.undo"
    # Files with their size and time; a folder's own size and time say
    # nothing about the run.
    (cd "$tmp" && find work \( -type d -printf 'd %p\n' \) -o -printf '%y %p %s %TY-%Tm-%Td %TH:%TM:%TS\n' |
      sort) >"$out/$name.$mode.tree"
  done
  echo "  $name"
}

echo "== runs"
run counters counters.brix -p . -s
run dates dates.brix -p . -s -o modifieddate
run collide collide.brix -p . -s -msk "*.txt;*.xmp"
run media media.brix -p media -o width -od
run copy copy.brix -p f01 -m copy -d "copies/<date modified:yyyy-mm>/<ext>"
run script script.brix -p f02 -r 'IMG_0[0-2]'
printf '%s\n' "$tmp/work/f03/IMG_0001.jpg" "$tmp/work/f03/gone.jpg" "$tmp/work/f03/IMG_0001.xmp" \
  "$tmp/work/media" >"$tmp/items.txt"
run items counters.brix -i "$tmp/items.txt"
run folders counters.brix -p . -t folders -s
cat >"$lists/settings.brix" <<'EOF'
{"methods": [{"methodname": "newname", "mask": "<inc nr:5>_<width>_<id3 track>_<word:2>", "applyto": "name"}]}
EOF
config='{"rename.incnr.zeropadding": false, "image.dontanalyze": true, "rename.pairrename": false,
 "rename.wordseparator": "_", "image.datefield": "datetimeoriginal"}'
run settings settings.brix -p . -s -msk "*.jpg;*.xmp;*.mp3;*.flac"
config=""
echo "Output in $out"
