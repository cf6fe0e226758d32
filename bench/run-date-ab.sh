#!/usr/bin/env bash
# Two builds of brixc side by side: each renames the same photos by the date
# they were taken, in test mode and for real (each real run on a fresh copy
# made outside the timing), in rounds whose order alternates, so load that
# comes and goes on a shared machine falls on both. The photos are made as
# run-date-bench.sh makes them. Prints the fastest and the median time and
# the median peak memory of each run; after each real run every file must
# carry its expected name.
#
#   bench/run-date-ab.sh [--rounds R] [--files N] <build folder A> <build folder B>
#
# rounds default to 11, files to 20000. Both folders must hold a built
# brixc; A also gives brixc_runstat (run-date-bench.sh builds both there).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() { echo "usage: $0 [--rounds R] [--files N] <build folder A> <build folder B>"; }
rounds=11
files=20000
builds=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) [ $# -ge 2 ] || { usage >&2; exit 2; }; rounds=$2; shift 2 ;;
    --files) [ $# -ge 2 ] || { usage >&2; exit 2; }; files=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) builds+=("$1"); shift ;;
  esac
done
[ ${#builds[@]} -eq 2 ] || { usage >&2; exit 2; }
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "--rounds wants a positive number" >&2; exit 2; }
if ! [[ "$files" =~ ^[1-9][0-9]*$ ]] || [ "$files" -gt 999999 ]; then
  echo "--files wants 1 to 999,999" >&2
  exit 2
fi
for b in "${builds[@]}"; do
  [ -x "$b/brixc" ] || { echo "no brixc in $b" >&2; exit 1; }
done
runstat="${builds[0]}/bench/brixc_runstat"
[ -x "$runstat" ] || { echo "no bench/brixc_runstat in ${builds[0]} (run-date-bench.sh builds it)" >&2; exit 1; }

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "${builds[0]}/CMakeCache.txt" 2>/dev/null || true)

bench_scratch
echo "Making $(thousands "$files") photos"
bench_photos "$root/tests/fixtures/metadata/bench_date.jpg" "$tmp/files" "$files"
list="$tmp/date.json"
echo '{"methods":[{"methodname":"newname","mask":"<img dateoriginal:yyyymmdd_hhnnss>","applyto":"name"}]}' >"$list"

declare -A times rss
for r in $(seq "$rounds"); do
  echo "  round $r of $rounds"
  order=(0 1)
  [ $((r % 2)) -eq 0 ] && order=(1 0)
  for i in "${order[@]}"; do
    brixc="${builds[$i]}/brixc"
    rm -rf "$tmp/work" && cp -a "$tmp/files" "$tmp/work"
    find "$tmp/home" -path '*/UndoLists/*' -type f -delete
    sync -f "$tmp"
    "$runstat" -o "$tmp/out" -- "${brixc_env[@]}" "$brixc" -e "$list" -p "$tmp/work"
    read -r seconds kib _ <"$tmp/out"
    cmp -s <(cd "$tmp/work" && find . -type f -printf '%f\n' | sort) "$tmp/files.expected" ||
      { echo "build $i: not every photo got its expected name" >&2; exit 1; }
    times[real$i]+=" $seconds"; rss[real$i]+=" $kib"
    "$runstat" -o "$tmp/out" -- "${brixc_env[@]}" "$brixc" -v -e "$list" -p "$tmp/files"
    read -r seconds kib _ <"$tmp/out"
    times[test$i]+=" $seconds"; rss[test$i]+=" $kib"
  done
done

echo
bench_machine
echo "A: ${builds[0]}"
echo "B: ${builds[1]}"
printf "%-30s %9s %9s %14s\n" "$(thousands "$files") photos, $rounds rounds" "min s" "median s" "max RSS KiB"
for run in real test; do
  for i in 0 1; do
    # shellcheck disable=SC2086 # the lists are words
    printf "%-30s %9.3f %9.3f %14.0f\n" "$([ $run = real ] && echo rename || echo "test run"), $([ $i = 0 ] && echo A || echo B)" \
      "$(smallest ${times[$run$i]})" "$(median ${times[$run$i]})" "$(median ${rss[$run$i]})"
  done
done
