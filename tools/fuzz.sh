#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ (one per reader family) for MINUTES
# each, side by side, every one on a scratch copy of its corpus
# (build-fuzz/scratch/<target>/, kept for the next run), so the seeds in the
# repository stay as they are. Installs clang and its fuzzer runtime when
# missing (as root, as setup.sh does) and builds into build-fuzz/. Inputs
# that crash, leak, time out or exhaust memory are kept in
# build-fuzz/crashes/<target>/; any of them makes the script fail. A crash
# worth keeping goes into fuzz/corpus/<target>/ under a name that says what
# it caught, and then replays with every test run. A dictionary of the
# format's tokens, fuzz/<target>.dict, is passed to the target when present.
#
#   tools/fuzz.sh MINUTES [target...]   (default: every fuzz/<name>.cpp)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build-fuzz"

usage() { echo "usage: tools/fuzz.sh MINUTES [target...]" >&2; exit 2; }
[ $# -ge 1 ] || usage
minutes=$1
shift
[[ "$minutes" =~ ^[0-9]+$ ]] && [ "$minutes" -gt 0 ] || usage

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for harness in "$root"/fuzz/*.cpp; do targets+=("$(basename "$harness" .cpp)"); done
fi
for t in "${targets[@]}"; do
  [ -f "$root/fuzz/$t.cpp" ] || { echo "fuzz.sh: no target $t (fuzz/$t.cpp)" >&2; exit 2; }
done

packages=(clang-14 libclang-rt-14-dev cmake ninja-build pkg-config
          libpcre2-dev nlohmann-json3-dev libpugixml-dev libzip-dev
          libssl-dev libcurl4-openssl-dev libutf8proc-dev)
# shellcheck source=tools/install-packages.sh
source "$root/tools/install-packages.sh"
install_packages "${packages[@]}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DBRIXC_FUZZ=ON -DBRIXC_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export LC_ALL=C TZ=UTC
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side, one process each, so the wall time is MINUTES
# whatever their number (each needs a core of its own to get its share).
run_target() { # target
  local t=$1 scratch="$build_dir/scratch/$1" crashes="$build_dir/crashes/$1" log="$build_dir/logs/$1.log"
  local rc=0 runs cov line
  # The scratch corpus is kept from one run to the next, so a later run goes
  # on from what an earlier one found; the seeds are added to it anew.
  mkdir -p "$scratch" "$crashes" "$(dirname "$log")"
  [ -d "$root/fuzz/corpus/$t" ] && cp "$root/fuzz/corpus/$t"/. "$scratch" -R
  local dict=()
  [ -f "$root/fuzz/$t.dict" ] && dict=(-dict="$root/fuzz/$t.dict")
  # The CPU seconds (user and system) it was given, beside the wall time:
  # on a shared machine a target may get less than a core.
  local TIMEFORMAT='%U %S' times cpu
  times=$( { time "$build_dir/fuzz/fuzz_$t" "${dict[@]}" -max_total_time=$((minutes * 60)) -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=128 -print_final_stats=1 \
    -artifact_prefix="$crashes/" "$scratch" >"$log" 2>&1 || echo "rc $?" >&2; } 2>&1)
  [[ "$times" =~ rc\ ([0-9]+) ]] && rc=${BASH_REMATCH[1]}
  cpu=$(grep -E '^[0-9.]+ [0-9.]+$' <<<"$times" | awk '{ printf "%.1f", ($1 + $2) / 60 }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1 || true)
  line="$t: ${runs:-?} executions, $cpu CPU-minutes, ${cov:-no coverage line}, corpus $(find "$scratch" -type f | wc -l) inputs"
  [ "$rc" -eq 0 ] || line+=" -- FAILED (exit $rc, see $log)"
  echo "$line" >"$build_dir/logs/$t.summary"
  return "$rc"
}
echo "== ${targets[*]}: $minutes min each, side by side"
pids=()
for t in "${targets[@]}"; do
  run_target "$t" &
  pids+=($!)
done
failed=()
summary=()
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed+=("${targets[$i]}")
  summary+=("$(cat "$build_dir/logs/${targets[$i]}.summary")")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Findings in: ${failed[*]}; inputs kept in $build_dir/crashes/" >&2
  find "$build_dir/crashes" -type f >&2
  exit 1
fi
