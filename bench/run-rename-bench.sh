#!/usr/bin/env bash
# End-to-end speed of brixc against brixc_floor, the least work a safe
# numbered rename of one folder needs. Creates N empty files (IMG_000001.jpg
# ...) in a temporary folder and times, side by side: (a) brixc in test mode,
# (b) brixc renaming, (c) the floor renaming, (d) the floor in test mode, each
# renaming every file to "<name>_<inc nr>". Real runs get a fresh copy of the
# folder, prepared outside the timing. Uses hyperfine when installed, else the
# best of 3 runs timed by this script.
#
#   bench/run-rename-bench.sh [N] [build folder]   N defaults to 100000; the
#                                                   build folder to build-bench/
#
# BRIXC_BENCH_LIST=<method list> runs brixc with another method list (the
# check that brixc and the floor gave the same names is then skipped).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-100000}
build=${2:-$root/build-bench}
if ! [[ "$count" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [N] [build folder]   (N: number of files, default 100000)" >&2
  exit 2
fi
build=$(mkdir -p "$build" && cd "$build" && pwd)

# --- build --------------------------------------------------------------------
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing libbenchmark-dev"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libbenchmark-dev >/dev/null ||
      { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libbenchmark-dev >/dev/null; }
  else
    echo "The benchmarks need the Debian package libbenchmark-dev: sudo apt-get install libbenchmark-dev" >&2
    exit 1
  fi
fi
cmake_args=(-DBRIXC_BUILD_BENCHMARKS=ON)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake_args+=(-G Ninja)
  # The script's own build folder needs no test suites.
  [ "$build" = "$root/build-bench" ] && cmake_args+=(-DBRIXC_BUILD_TESTS=OFF)
fi
echo "Building brixc and brixc_floor in $build"
cmake -S "$root" -B "$build" "${cmake_args[@]}" >/dev/null ||
  { echo "cmake failed; tools/setup.sh installs what the build needs" >&2; exit 1; }
cmake --build "$build" --target brixc brixc_floor >/dev/null ||
  { cmake --build "$build" --target brixc brixc_floor | tail -30 >&2; exit 1; }
brixc="$build/brixc"
floor="$build/bench/brixc_floor"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
sanitize=$(sed -n 's/^BRIXC_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$build_type:$sanitize" in
  Debug:* | *:ON) echo "Warning: $build is a $build_type build (sanitizers: $sanitize); figures will be low" >&2 ;;
esac

# --- the folder ---------------------------------------------------------------
tmp=$(mktemp -d "${TMPDIR:-/tmp}/brixc-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home/.config" "$tmp/files"
list="$tmp/newname.json"
echo '{"methods":[{"methodname":"newname","mask":"<name>_<inc nr>","applyto":"name"}]}' >"$list"
compare_names=1
if [ -n "${BRIXC_BENCH_LIST:-}" ]; then
  list=$(cd "$(dirname "$BRIXC_BENCH_LIST")" && pwd)/$(basename "$BRIXC_BENCH_LIST")
  compare_names=0
fi
echo "Creating $count files in $tmp/files"
(cd "$tmp/files" && seq -f 'IMG_%06.0f.jpg' 1 "$count" | xargs touch)
width=${#count}

brixc_env=(env "HOME=$tmp/home" "XDG_CONFIG_HOME=$tmp/home/.config")
run_a=("${brixc_env[@]}" "$brixc" -v -e "$list" -p "$tmp/files")
run_b=("${brixc_env[@]}" "$brixc" -e "$list" -p "$tmp/work-b")
run_c=("$floor" "$tmp/work-c")
run_d=("$floor" -v "$tmp/files")

# brixc must take the method list before anything is timed.
mkdir "$tmp/check" && touch "$tmp/check/IMG_000001.jpg"
if ! out=$("${brixc_env[@]}" "$brixc" -v -e "$list" -p "$tmp/check" 2>&1); then
  echo "brixc cannot run the method list $list:" >&2
  echo "$out" | grep -v '^$' | tail -5 >&2
  exit 1
fi

# --- timing -------------------------------------------------------------------
quote() { printf '%q ' "$@"; }
fresh() { echo "rm -rf $(quote "$tmp/$1") && cp -a $(quote "$tmp/files") $(quote "$tmp/$1") && sync"; }

# Prints the best time in seconds of the command "$3..." named "$1" and
# prepared before each run by the shell command "$2".
best_time() {
  local name=$1 prepare=$2
  shift 2
  if command -v hyperfine >/dev/null 2>&1; then
    local args=(--warmup 1 --runs 3 --style basic --export-csv "$tmp/t.csv")
    [ -n "$prepare" ] && args+=(--prepare "$prepare")
    hyperfine "${args[@]}" --command-name "$name" "$(quote "$@")" >&2
    # Columns: command,mean,stddev,median,user,system,min,max
    awk -F, 'NR == 2 { print $(NF - 1) }' "$tmp/t.csv"
  else
    echo "  $name" >&2
    local best="" t0 t1 rc
    for _ in 1 2 3; do
      [ -n "$prepare" ] && eval "$prepare"
      t0=$(date +%s.%N)
      rc=0
      "$@" >/dev/null 2>"$tmp/err" || rc=$?
      t1=$(date +%s.%N)
      if [ "$rc" -ne 0 ]; then
        echo "Command failed (exit code $rc): $*" >&2
        cat "$tmp/err" >&2
        exit 1
      fi
      best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { t = b - a; print (best == "" || t < best) ? t : best }')
    done
    echo "$best"
  fi
}

echo "Timing (${count} files; $(command -v hyperfine >/dev/null 2>&1 && echo "hyperfine, best of 3 after 1 warm-up" || echo "best of 3"))"
time_a=$(best_time "(a) brixc, test mode" "" "${run_a[@]}")
time_b=$(best_time "(b) brixc, rename" "$(fresh work-b)" "${run_b[@]}")
time_c=$(best_time "(c) floor, rename" "$(fresh work-c)" "${run_c[@]}")
time_d=$(best_time "(d) floor, test mode" "" "${run_d[@]}")

# Both real runs must have renamed every file, to the same names.
first_new=$(printf "IMG_000001_%0${width}d.jpg" 1)
[ -e "$tmp/work-c/$first_new" ] || { echo "The floor did not rename the files" >&2; exit 1; }
if [ "$compare_names" = 1 ]; then
  if ! cmp -s <(ls "$tmp/work-b") <(ls "$tmp/work-c"); then
    echo "brixc and the floor gave different names, e.g.:" >&2
    diff <(ls "$tmp/work-b") <(ls "$tmp/work-c") | head -6 >&2
    exit 1
  fi
fi

# --- report -------------------------------------------------------------------
echo
echo "Machine: $(nproc) cores, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)," \
  "$(df -T "$tmp" | awk 'NR == 2 { print $2 }') file system at ${TMPDIR:-/tmp}; build type ${build_type:-none}"
awk -v n="$count" -v a="$time_a" -v b="$time_b" -v c="$time_c" -v d="$time_d" 'BEGIN {
  printf "%-24s %10s %14s\n", "", "seconds", "files/s"
  printf "%-24s %10.3f %14.0f\n", "(a) brixc, test mode", a, n / a
  printf "%-24s %10.3f %14.0f\n", "(b) brixc, rename", b, n / b
  printf "%-24s %10.3f %14.0f\n", "(c) floor, rename", c, n / c
  printf "%-24s %10.3f %14.0f\n", "(d) floor, test mode", d, n / d
  printf "\n"
  printf "(a)/(d) = %.2f   brixc test mode against the floor test mode\n", a / d
  printf "(b)/(c) = %.2f   goal: at most 1.5 (%s)\n", b / c, b / c <= 1.5 ? "met" : "missed"
  printf "(a)/(c) = %.2f   goal: below 1, test mode faster than the floor renaming (%s)\n", a / c, a < c ? "met" : "missed"
}'
