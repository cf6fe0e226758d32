#!/usr/bin/env bash
# Renaming photos by the date they were taken: brixc against exiv2 and
# exiftool. For each size N it makes N JPEGs from the committed template
# tests/fixtures/metadata/bench_date.jpg (recorded in make-fixtures.sh), each
# with its own DateTimeOriginal (2000:01:01 00:00:00 plus i seconds, patched
# in place), and times, side by side in interleaved rounds, each real run on
# a fresh copy made outside the timing:
#   (a) brixc with a new-name list giving <img dateoriginal:yyyymmdd_hhnnss>
#   (b) exiv2 -r '%Y%m%d_%H%M%S' rename
#   (x) brixc naming the same photos <name>_x, which asks for no metadata
#   (t) brixc in test mode (-v), by date
#   (u) brixc in test mode, <name>_x
#   (n) brixc in test mode, <name>_x, on the same files named .dat (a kind
#       no reader knows)
# and, after the rounds, one run of
#   (c) exiftool '-FileName<DateTimeOriginal' -d '%Y%m%d_%H%M%S%%-c.%%e'
# After each real run every file must carry its expected name, else the
# figure is void. Each figure is given as the fastest and the median of the
# rounds, and compared by the ratio of medians; memory is the peak (max RSS)
# of each run, and bytes per item its growth over the same run on one photo.
# Goals: brixc at least 2x exiv2's files per second and 100x exiftool's at
# every size, at most 1 KB per item, and (u) within 1.1x of (n): a run that
# asks for no metadata costs no more on photos than on files no reader knows.
#
#   bench/run-date-bench.sh [--rounds R] [sizes...] [build folder]
#
# sizes default to 2000 20000; rounds to 5; the build folder to build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() { echo "usage: $0 [--rounds R] [sizes...] [build folder]   (sizes default to 2000 20000, rounds to 5)"; }
sizes=()
build=""
rounds=5
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) [ $# -ge 2 ] || { usage >&2; exit 2; }; rounds=$2; shift 2 ;;
    --rounds=*) rounds=${1#--rounds=}; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      if [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
        sizes+=("$1")
      elif [ -z "$build" ]; then
        build=$1
      else
        usage >&2
        exit 2
      fi
      shift
      ;;
  esac
done
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds wants a positive number" >&2; exit 2; }
[ ${#sizes[@]} -gt 0 ] || sizes=(2000 20000)
mapfile -t sizes < <(printf '%s\n' "${sizes[@]}" | sort -n -u)
# One date per second from 2000-01-01: the names stay unique (the peers
# stop or prompt at the first collision) up to this many files.
for n in "${sizes[@]}"; do
  [ "$n" -le 999999 ] || { echo "at most 999,999 files per size" >&2; exit 2; }
done
build=${build:-$root/build-bench}
build=$(mkdir -p "$build" && cd "$build" && pwd)
template="$root/tests/fixtures/metadata/bench_date.jpg"
[ -f "$template" ] || { echo "missing template $template (tests/fixtures/make-fixtures.sh makes it)" >&2; exit 1; }

# The peers, from Debian.
need=()
command -v exiv2 >/dev/null || need+=(exiv2)
command -v exiftool >/dev/null || need+=(libimage-exiftool-perl)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing ${need[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null; }
  else
    echo "The date bench needs the Debian packages ${need[*]}: sudo apt-get install ${need[*]}" >&2
    exit 1
  fi
fi
exiv2_version=$(exiv2 --version 2>/dev/null | sed -n 1p)
exiftool_version="exiftool $(exiftool -ver)"

bench_build "$build"
bench_scratch

list="$tmp/date.json"
echo '{"methods":[{"methodname":"newname","mask":"<img dateoriginal:yyyymmdd_hhnnss>","applyto":"name"}]}' >"$list"
plain="$tmp/plain.json"
echo '{"methods":[{"methodname":"newname","mask":"<name>_x","applyto":"name"}]}' >"$plain"

# The real runs' undo lists are removed between runs, outside the timing.
clear_undo="find $(quote "$tmp/home") -path '*/UndoLists/*' -type f -delete"
# fresh <copy> <source>: the shell command that prepares a real run.
fresh() { echo "rm -rf $(quote "$1") && cp -a $(quote "$2") $(quote "$1") && $clear_undo && sync -f $(quote "$tmp")"; }

# names_are <folder> <list>: true when the folder's files carry exactly the
# names of the list; else says which differ.
names_are() {
  if cmp -s <(cd "$1" && find . -type f -printf '%f\n' | sort) "$2"; then return 0; fi
  echo "    not every file in $1 got its expected name, e.g.:" \
    "$(diff <(cd "$1" && find . -type f -printf '%f\n' | sort) "$2" | sed -n 2p)" >&2
  return 1
}

# register <key prefix> <photos folder>: the runs of a size; (c), exiftool,
# in the list of its own.
register() {
  local p=$1 dir=$2 work=$2-work
  bench_command "${p}a" "(a) brixc, by date" "$(fresh "$work-a" "$dir")" \
    "${brixc_env[@]}" "$brixc" -e "$list" -p "$work-a"
  bench_check "${p}a" "names_are $(quote "$work-a" "$dir.expected")"
  # shellcheck disable=SC2016 # the quoted script is run by sh
  bench_command "${p}b" "(b) exiv2" "$(fresh "$work-b" "$dir")" \
    sh -c 'cd "$1" && exec exiv2 -r "%Y%m%d_%H%M%S" rename ./*.jpg' sh "$work-b"
  bench_check "${p}b" "names_are $(quote "$work-b" "$dir.expected")"
  bench_command "${p}x" "(x) brixc, <name>_x" "$(fresh "$work-x" "$dir")" \
    "${brixc_env[@]}" "$brixc" -e "$plain" -p "$work-x"
  bench_check "${p}x" "names_are $(quote "$work-x" "$dir.plain")"
  bench_command "${p}t" "(t) brixc -v, by date" "" "${brixc_env[@]}" "$brixc" -v -e "$list" -p "$dir"
  bench_command "${p}u" "(u) brixc -v, <name>_x" "" "${brixc_env[@]}" "$brixc" -v -e "$plain" -p "$dir"
  bench_command "${p}n" "(n) the same, .dat" "" "${brixc_env[@]}" "$brixc" -v -e "$plain" -p "$dir.dat"
  bench_command "${p}c" "(c) exiftool" "$(fresh "$work-c" "$dir")" \
    exiftool -q '-FileName<DateTimeOriginal' -d '%Y%m%d_%H%M%S%%-c.%%e' "$work-c"
  bench_check "${p}c" "names_are $(quote "$work-c" "$dir.expected")"
}
runs=(a b x t u n)

# --- one-photo runs: the memory every run starts from ---------------------------
echo "Timing one-photo runs (the memory baseline)"
bench_photos "$template" "$tmp/one/files" 1 dat
register o "$tmp/one/files"
bench_rounds 3 0 "0" 0 "${runs[@]/#/o}"
bench_rounds 1 0 "0" 0 oc

declare -A T TMIN RSS
for n in "${sizes[@]}"; do
  dir="$tmp/s$n"
  echo "Making $(thousands "$n") photos in $dir/files"
  bench_photos "$template" "$dir/files" "$n" dat
  register "s${n}_" "$dir/files"
  echo "Timing $(thousands "$n") photos, $rounds rounds"
  bench_rounds "$rounds" 0 "0" 0 "${runs[@]/#/s${n}_}"
  echo "  exiftool, one run"
  bench_rounds 1 0 "0" 0 "s${n}_c"
  for x in "${runs[@]}" c; do
    key="s${n}_$x"
    read -r "TMIN[$key]" "T[$key]" _ < <(bench_times "$key" "$n")
    if voided "$key"; then RSS[$key]=void; else RSS[$key]=$(rss_of "$key"); fi
  done
  rm -rf "$dir"
done

# --- report -------------------------------------------------------------------
for x in "${runs[@]}" c; do RSS[o$x]=$(rss_of "o$x"); done
echo
bench_machine
echo "Peers: $exiv2_version; $exiftool_version"
echo "The runs' order interleaved in each round (exiftool: one run after the rounds); min: the fastest"
echo "round, median: the median of the rounds (files per second from the median); memory: max RSS of"
echo "the run; bytes per item: (max RSS - max RSS of the same run on one photo) / files. Ratios are"
echo "ratios of medians."

# per_second <files> <seconds>; bytes_per_item <key> <files>
per_second() {
  if [ "$2" = void ]; then echo void; else awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; fi
}
bytes_per_item() {
  local one="o${1#*_}"
  if [ "${RSS[$1]}" = void ]; then echo void; else
    awk -v m="${RSS[$1]}" -v o="${RSS[$one]}" -v n="$2" 'BEGIN { printf "%.0f", (m - o) * 1024 / n }'
  fi
}
# goal <value> <op> <limit>: "met" or "missed" ("missed" for a void value).
goal() {
  [ "$1" = void ] && { echo missed; return; }
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = op == ">=" ? v >= l : v <= l; print ok ? "met" : "missed" }'
}

status=0
for n in "${sizes[@]}"; do
  echo
  echo "$(thousands "$n") photos ($rounds round$([ "$rounds" = 1 ] || echo s))"
  printf "  %-26s %9s %9s %9s %11s %11s\n" "" "min s" "median s" "files/s" "max RSS MB" "bytes/item"
  for x in "${runs[@]}" c; do
    key="s${n}_$x"
    name="name_$key"
    rss=${RSS[$key]}
    [ "$rss" = void ] || rss=$(awk -v m="$rss" 'BEGIN { printf "%.1f", m / 1024 }')
    printf "  %-26s %9s %9s %9s %11s %11s\n" "${!name}" "${TMIN[$key]}" "${T[$key]}" \
      "$(per_second "$n" "${T[$key]}")" "$rss" "$(bytes_per_item "$key" "$n")"
  done
  p="s${n}_"
  vs_exiv2=$(ratio_of "${p}b" "${p}a")
  vs_exiftool=$(ratio_of "${p}c" "${p}a")
  bytes=$(bytes_per_item "${p}a" "$n")
  echo "  brixc's files per second against exiv2's, (b)/(a), at least 2:     $vs_exiv2 $(goal "$vs_exiv2" ">=" 2)"
  echo "  against exiftool's, (c)/(a), at least 100:                         $vs_exiftool $(goal "$vs_exiftool" ">=" 100)"
  echo "  bytes per item, (a), at most 1,024:                                $bytes $(goal "$bytes" "<=" 1024)"
  echo "  what reading the metadata costs: (a)/(x) $(ratio_of "${p}a" "${p}x"), in test mode (t)/(u)" \
    "$(ratio_of "${p}t" "${p}u")"
  no_reader=$(ratio_of "${p}u" "${p}n")
  echo "  <name>_x on photos against files no reader knows, (u)/(n), at most 1.1: $no_reader $(goal "$no_reader" "<=" 1.1)"
  for v in "$vs_exiv2:>=:2" "$vs_exiftool:>=:100" "$bytes:<=:1024" "$no_reader:<=:1.1"; do
    IFS=: read -r value op limit <<<"$v"
    [ "$(goal "$value" "$op" "$limit")" = met ] || status=1
  done
done
echo
if [ "$status" = 0 ]; then
  echo "Goals met at every size."
else
  echo "Goals missed (or a figure is void): see the lines marked missed."
fi
