#!/usr/bin/env bash
# Installs the Debian packages that brixc needs (when run as root), fetches
# the pinned QuickJS sources from the npm registry, configures the build and
# builds brixc. Safe to run again: it installs only what is missing, and the
# build redoes only what changed.
#
#   tools/setup.sh              build brixc into build/ (nothing else)
#   tools/setup.sh --tests      also build the test suites and fuzz replays
#                               (installs GoogleTest)
#   tools/setup.sh --sanitize   build everything into build-asan/ with ASan
#                               and UBSan (installs GoogleTest)
#   tools/setup.sh --format     also install clang-format (for the style check)
#   tools/setup.sh --strict     treat compiler warnings as errors (developers, CI)
#   tools/setup.sh --bench      also build the benchmarks and the tests
#                               (installs Google Benchmark and GoogleTest)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build"
cmake_args=()
want_format=0
want_bench=0
want_tests=0
for arg in "$@"; do
  case "$arg" in
    --tests) want_tests=1 ;;
    --sanitize)
      want_tests=1
      build_dir="$root/build-asan"
      cmake_args+=(-DBRIXC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
      ;;
    --format) want_format=1 ;;
    --strict) cmake_args+=(-DBRIXC_WERROR=ON) ;;
    --bench) want_bench=1; want_tests=1; cmake_args+=(-DBRIXC_BUILD_BENCHMARKS=ON) ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(g++ cmake ninja-build pkg-config git patch
          libpcre2-dev nlohmann-json3-dev libpugixml-dev libzip-dev
          libssl-dev libcurl4-openssl-dev ca-certificates libutf8proc-dev)
command -v npm >/dev/null 2>&1 || packages+=(npm)
[ "$want_tests" = 1 ] && packages+=(libgtest-dev libgmock-dev)
[ "$want_format" = 1 ] && packages+=(clang-format)
[ "$want_bench" = 1 ] && packages+=(libbenchmark-dev)

echo "setup.sh: Debian packages needed: ${packages[*]}"
# shellcheck source=tools/install-packages.sh
source "$root/tools/install-packages.sh"
install_packages "${packages[@]}"

# A build folder configured earlier keeps its test suites unless --tests
# asks for them; a new one gets them only when asked.
if [ "$want_tests" = 1 ]; then
  cmake_args+=(-DBRIXC_BUILD_TESTS=ON)
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake_args+=(-DBRIXC_BUILD_TESTS=OFF)
fi
echo "setup.sh: configuring $build_dir (the first time, this fetches the QuickJS sources with npm)"
cmake -S "$root" -B "$build_dir" -G Ninja "${cmake_args[@]}"
if [ "$want_tests" = 1 ]; then
  what="brixc, its tests and fuzz replays"
  [ "$want_bench" = 1 ] && what+=" and the benchmarks"
  echo "setup.sh: building $what"
  cmake --build "$build_dir" -j "$(nproc)"
else
  echo "setup.sh: building brixc"
  cmake --build "$build_dir" -j "$(nproc)" --target brixc
fi
