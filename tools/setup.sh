#!/usr/bin/env bash
# Installs the Debian packages that brixc needs (when run as root), fetches
# the pinned QuickJS sources and configures and builds the program and its
# tests. Safe to run again: it installs only what is missing.
#
#   tools/setup.sh              build into build/
#   tools/setup.sh --sanitize   build into build-asan/ with ASan and UBSan
#   tools/setup.sh --format     also install clang-format (for the style check)
#   tools/setup.sh --strict     treat compiler warnings as errors (developers, CI)
#   tools/setup.sh --bench      also build the benchmarks (installs Google Benchmark)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$root/build"
cmake_args=()
want_format=0
want_bench=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) build_dir="$root/build-asan"; cmake_args+=(-DBRIXC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
    --format) want_format=1 ;;
    --strict) cmake_args+=(-DBRIXC_WERROR=ON) ;;
    --bench) want_bench=1; cmake_args+=(-DBRIXC_BUILD_BENCHMARKS=ON) ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

packages=(g++ cmake ninja-build pkg-config git patch
          libgtest-dev libgmock-dev
          libpcre2-dev nlohmann-json3-dev libpugixml-dev libzip-dev
          libssl-dev libcurl4-openssl-dev ca-certificates libutf8proc-dev)
command -v npm >/dev/null 2>&1 || packages+=(npm)
[ "$want_format" = 1 ] && packages+=(clang-format)
[ "$want_bench" = 1 ] && packages+=(libbenchmark-dev)

# shellcheck source=tools/install-packages.sh
source "$root/tools/install-packages.sh"
install_packages "${packages[@]}"

cmake -S "$root" -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
