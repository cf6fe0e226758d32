#!/usr/bin/env bash
# System calls per file, counted with strace. On N empty files (IMG_000001.jpg
# ...) renamed to "<name>_<inc nr>" it counts every call (strace -f -c) of
# brixc renaming and in test mode, and of the floor's two forms renaming (the
# one-call form: list, then one renameat2 per file; the form with checks: a
# stat and a target check per file too). On N small JPEGs with their own
# dates it counts the calls of brixc renaming them by date and to <name>_x,
# and, with strace -y -e trace=open,openat, the files opened inside the
# folder by test runs and a real run: a run whose tags ask for no metadata
# should open none. Each count is over the whole run, start-up included; the
# same run on one file shows what start-up costs.
#
#   bench/run-syscall-count.sh [--files N] [build folder]
#
# N defaults to 100000; the build folder to build-bench/. strace is installed
# from Debian when it is missing (as root).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() { echo "usage: $0 [--files N] [build folder]   (N defaults to 100000)"; }
files=100000
build=""
while [ $# -gt 0 ]; do
  case $1 in
    --files) [ $# -ge 2 ] || { usage >&2; exit 2; }; files=$2; shift 2 ;;
    --files=*) files=${1#--files=}; shift ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      [ -z "$build" ] || { usage >&2; exit 2; }
      build=$1
      shift
      ;;
  esac
done
if ! [[ "$files" =~ ^[1-9][0-9]*$ ]] || [ "$files" -gt 999999 ]; then
  echo "--files wants 1 to 999,999" >&2
  exit 2
fi
build=${build:-$root/build-bench}
build=$(mkdir -p "$build" && cd "$build" && pwd)
template="$root/tests/fixtures/metadata/bench_date.jpg"
[ -f "$template" ] || { echo "missing template $template (tests/fixtures/make-fixtures.sh makes it)" >&2; exit 1; }

if ! command -v strace >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing strace"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends strace >/dev/null ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends strace >/dev/null; }
  else
    echo "The count needs the Debian package strace: sudo apt-get install strace" >&2
    exit 1
  fi
fi

bench_build "$build"
bench_scratch
# The files are named to the width of their count, as brixc's <inc nr> pads.
numbered=$tmp/numbered.json
echo '{"methods":[{"methodname":"newname","mask":"<name>_<inc nr>","applyto":"name"}]}' >"$numbered"
dated=$tmp/date.json
echo '{"methods":[{"methodname":"newname","mask":"<img dateoriginal:yyyymmdd_hhnnss>","applyto":"name"}]}' >"$dated"
plain=$tmp/plain.json
echo '{"methods":[{"methodname":"newname","mask":"<name>_x","applyto":"name"}]}' >"$plain"

# fresh <source> <copy>: a copy for a real run, and no undo list left.
fresh() {
  rm -rf "$2" && cp -a "$1" "$2"
  find "$tmp/home" -path '*/UndoLists/*' -type f -delete
}

# count <label> <command...>: runs the command under strace -f -c and leaves
# the summary in $tmp/<label>.count.
count() {
  local label=$1
  shift
  if ! strace -f -c -o "$tmp/$label.count" "$@" >/dev/null 2>"$tmp/err"; then
    echo "Failed under strace: $*" >&2
    tail -5 "$tmp/err" >&2
    exit 1
  fi
}
# total <label>: the number of calls.
total() { awk '$NF == "total" { print $4 }' "$tmp/$1.count"; }
# by_call <label> <files>: the calls made at least 0.01 times per file.
by_call() {
  awk -v n="$2" '$1 ~ /^[0-9.]+$/ && $NF != "total" && $4 / n >= 0.01 { printf "%s %.2f, ", $NF, $4 / n }' \
    "$tmp/$1.count" | sed 's/, $//'
}

# opens <label> <folder> <command...>: runs the command under strace -y and
# sets $opened to the number of files opened inside the folder (the folder
# itself, opened to be listed, is not counted).
opens() {
  local label=$1 folder=$2
  shift 2
  if ! strace -f -y -qq -e trace=open,openat -o "$tmp/$label.opens" "$@" >/dev/null 2>"$tmp/err"; then
    echo "Failed under strace: $*" >&2
    tail -5 "$tmp/err" >&2
    exit 1
  fi
  # A path inside the folder, given whole or relative to a handle of the
  # folder ("dir/" and "." name the folder itself).
  opened=$(awk -v dir="$folder" '
    function inside(key, at, rest) {
      at = index($0, key)
      if (at == 0) return 0
      rest = substr($0, at + length(key), 2)
      return substr(rest, 1, 1) != "\"" && rest != ".\""
    }
    inside("\"" dir "/") || inside("<" dir ">, \"") { ++n }
    END { print n + 0 }' "$tmp/$label.opens")
}

# --- empty files ------------------------------------------------------------------
declare -A CALLS ONE
runs=(brixc_rename brixc_test floor_one floor_checks)
declare -A TITLE=(
  [brixc_rename]="brixc, rename"
  [brixc_test]="brixc, test mode"
  [floor_one]="one-call floor, rename"
  [floor_checks]="floor with checks, rename"
  [date_rename]="brixc, rename by date (photos)"
  [plain_rename]="brixc, <name>_x (photos)"
)
# run_all <files folder> <suffix>: the counted runs of the empty files.
run_all() {
  local dir=$1 s=$2
  fresh "$dir" "$dir-w"
  count "brixc_rename$s" "${brixc_env[@]}" "$brixc" -e "$numbered" -p "$dir-w"
  count "brixc_test$s" "${brixc_env[@]}" "$brixc" -v -e "$numbered" -p "$dir"
  fresh "$dir" "$dir-w"
  count "floor_one$s" "$floor" -1 "$dir-w"
  fresh "$dir" "$dir-w"
  count "floor_checks$s" "$floor" "$dir-w"
  rm -rf "$dir-w"
}
echo "Counting the calls on one empty file (start-up)"
bench_files "$tmp/one" 1 1 6
run_all "$tmp/one" _one
echo "Counting the calls on $(thousands "$files") empty files"
bench_files "$tmp/empty" 1 "$files" 6
run_all "$tmp/empty" ""
rm -rf "$tmp/empty"

# --- photos ---------------------------------------------------------------------
# photo_runs <folder> <suffix>: the counted runs of the photos.
photo_runs() {
  local dir=$1 s=$2
  fresh "$dir" "$dir-w"
  count "date_rename$s" "${brixc_env[@]}" "$brixc" -e "$dated" -p "$dir-w"
  fresh "$dir" "$dir-w"
  count "plain_rename$s" "${brixc_env[@]}" "$brixc" -e "$plain" -p "$dir-w"
}
echo "Counting the calls on one photo (start-up)"
bench_photos "$template" "$tmp/onephoto" 1
photo_runs "$tmp/onephoto" _one
echo "Making $(thousands "$files") photos"
photos=$tmp/photos
bench_photos "$template" "$photos" "$files"
echo "Counting the calls on $(thousands "$files") photos"
photo_runs "$photos" ""
echo "Counting the files opened in the folder"
opens date_test "$photos" "${brixc_env[@]}" "$brixc" -v -e "$dated" -p "$photos"
open_date_test=$opened
opens plain_test "$photos" "${brixc_env[@]}" "$brixc" -v -e "$plain" -p "$photos"
open_plain_test=$opened
fresh "$photos" "$photos-w"
opens plain_rename "$photos-w" "${brixc_env[@]}" "$brixc" -e "$plain" -p "$photos-w"
open_plain_rename=$opened

# --- report -----------------------------------------------------------------------
echo
bench_machine
echo "strace $(strace -V | sed -n '1s/.*version //p'); counts of whole runs, start-up included (the same run on one file)."
echo
echo "System calls, $(thousands "$files") files"
printf "  %-32s %10s %9s %9s\n" "" calls "per file" start-up
for run in "${runs[@]}" date_rename plain_rename; do
  CALLS[$run]=$(total "$run")
  ONE[$run]=$(total "${run}_one")
  awk -v t="${TITLE[$run]}" -v c="${CALLS[$run]}" -v o="${ONE[$run]}" -v n="$files" \
    'BEGIN { printf "  %-32s %10d %9.2f %9d\n", t, c, c / n, o }'
done
echo
echo "Per file, by call (those made at least 0.01 times per file)"
for run in "${runs[@]}" date_rename plain_rename; do
  echo "  ${TITLE[$run]}: $(by_call "$run" "$files")"
done
echo
echo "Files opened inside the folder of $(thousands "$files") photos (strace -y -e trace=open,openat)"
printf "  %-32s %10s\n" "brixc -v, by date" "$open_date_test"
printf "  %-32s %10s\n" "brixc -v, <name>_x" "$open_plain_test"
printf "  %-32s %10s\n" "brixc, <name>_x rename" "$open_plain_rename"

echo
echo "Goals"
per_file=$(awk -v c="${CALLS[brixc_rename]}" -v n="$files" 'BEGIN { printf "%.2f", c / n }')
met=$(awk -v v="$per_file" 'BEGIN { print v <= 1.1 ? "met" : "missed" }')
echo "  A real rename makes at most 1.1 system calls per file: $per_file $met" \
  "(the one-call floor: $(awk -v c="${CALLS[floor_one]}" -v n="$files" 'BEGIN { printf "%.2f", c / n }'))"
none=$([ "$open_plain_test" = 0 ] && [ "$open_plain_rename" = 0 ] && echo met || echo missed)
echo "  A run whose tags ask for no metadata opens no item: test run $open_plain_test," \
  "real run $open_plain_rename opened, $none"
