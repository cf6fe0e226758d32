# shellcheck shell=bash disable=SC2034
# Shared parts of the end-to-end bench scripts (sourced, not run): building
# brixc, brixc_floor and brixc_runstat, a scratch folder, disk room checks and
# timing several commands side by side in interleaved rounds, each run giving
# its wall-clock time and peak memory (brixc_runstat).

# bench_build <build folder>: builds the three programs and sets $brixc,
# $floor, $runstat and $build_type.
bench_build() {
  local build=$1 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
  local cmake_args=(-DBRIXC_BUILD_BENCHMARKS=ON)
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake_args+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # The scripts' own build folder needs no test suites.
    [ "$build" = "$root/build-bench" ] && cmake_args+=(-DBRIXC_BUILD_TESTS=OFF)
  fi
  echo "Building brixc, brixc_floor and brixc_runstat in $build"
  cmake -S "$root" -B "$build" "${cmake_args[@]}" >/dev/null ||
    { echo "cmake failed; tools/setup.sh installs what the build needs" >&2; exit 1; }
  local targets=(--target brixc brixc_floor brixc_runstat)
  cmake --build "$build" "${targets[@]}" >/dev/null ||
    { cmake --build "$build" "${targets[@]}" | tail -30 >&2; exit 1; }
  brixc="$build/brixc"
  floor="$build/bench/brixc_floor"
  runstat="$build/bench/brixc_runstat"
  build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
  local sanitize
  sanitize=$(sed -n 's/^BRIXC_SANITIZE:[A-Z]*=//p' "$build/CMakeCache.txt")
  case "$build_type:$sanitize" in
    Debug:* | *:ON) echo "Warning: $build is a $build_type build (sanitizers: $sanitize); figures will be low" >&2 ;;
  esac
}

# bench_scratch: makes $tmp, removed on exit, with an empty home for brixc.
bench_scratch() {
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/brixc-bench.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  mkdir -p "$tmp/home/.config"
  brixc_env=(env "HOME=$tmp/home" "XDG_CONFIG_HOME=$tmp/home/.config")
}

# The 1-minute load average at the start of each round (bench_rounds).
bench_loads=()

bench_machine() {
  echo "Machine: $(nproc) cores, $(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -1)," \
    "$(df -T "$tmp" | awk 'NR == 2 { print $2 }') file system at $(dirname "$tmp"), load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg); build type ${build_type:-none}"
  if [ ${#bench_loads[@]} -gt 0 ]; then
    echo "Load average (1 minute) at the start of the rounds: $(smallest "${bench_loads[@]}") to" \
      "$(printf '%s\n' "${bench_loads[@]}" | sort -g | tail -1), median $(median "${bench_loads[@]}")"
  fi
}

# bench_room <inodes> <KiB>: true when the file system of $tmp has that many
# free inodes and KiB; sets $room_text to what it has. A file system that
# reports no inode count (btrfs) has no inode limit.
bench_room() {
  local inodes kib
  inodes=$(df -P -i "$tmp" | awk 'NR == 2 { print ($2 == 0 ? -1 : $4) }')
  kib=$(df -P -k "$tmp" | awk 'NR == 2 { print $4 }')
  room_text="$(awk -v k="$kib" 'BEGIN { printf "%.1f GB", k / 1048576 }') and $([ "$inodes" -lt 0 ] && echo "unlimited" || echo "$inodes") inodes free"
  [ "$kib" -ge "$2" ] && { [ "$inodes" -lt 0 ] || [ "$inodes" -ge "$1" ]; }
}

# bench_files <folder> <first> <last> <digits>: empty files IMG_<n>.jpg.
bench_files() {
  mkdir -p "$1"
  (cd "$1" && seq -f "IMG_%0${4}.0f.jpg" "$2" "$3" | xargs touch)
}

# bench_photos <template JPEG> <folder> <n> [dat]: IMG_000001.jpg ... made
# from the template, each with its own DateTimeOriginal (2000:01:01 00:00:00
# plus i seconds, patched in place; the names stay unique up to 999,999
# files); <folder>.expected, the names a rename by date must give them, and
# <folder>.plain, the names <name>_x gives them; with "dat", <folder>.dat
# holds the same files named IMG_000001.dat ...
bench_photos() {
  mkdir -p "$2"
  [ "${4:-}" = dat ] && mkdir -p "$2.dat"
  perl -e '
    use strict; use warnings; use Time::Local qw(timegm); use POSIX qw(strftime);
    my ($template, $dir, $n, $dat) = @ARGV;
    open(my $in, "<:raw", $template) or die "$template: $!";
    my $bytes = do { local $/; <$in> };
    close $in;
    my $base = "2000:01:01 00:00:00";
    my $at = index($bytes, $base);
    die "no DateTimeOriginal text in $template\n" if $at < 0 || index($bytes, $base, $at + 1) >= 0;
    my $start = timegm(0, 0, 0, 1, 0, 2000);
    my (@names, @plain);
    for my $i (1 .. $n) {
      my @t = gmtime($start + $i);
      substr($bytes, $at, length $base) = strftime("%Y:%m:%d %H:%M:%S", @t);
      for my $ext ("jpg", $dat ? "dat" : ()) {
        my $folder = $ext eq "jpg" ? $dir : "$dir.dat";
        open(my $out, ">:raw", sprintf("%s/IMG_%06d.%s", $folder, $i, $ext)) or die;
        print $out $bytes;
        close $out;
      }
      push @names, strftime("%Y%m%d_%H%M%S", @t) . ".jpg";
      push @plain, sprintf("IMG_%06d_x.jpg", $i);
    }
    open(my $expected, ">", "$dir.expected") or die;
    print $expected map { "$_\n" } sort @names;
    close $expected;
    open(my $plain, ">", "$dir.plain") or die;
    print $plain map { "$_\n" } sort @plain;
    close $plain;
  ' "$1" "$2" "$3" "$([ "${4:-}" = dat ] && echo 1 || echo 0)"
}

quote() { printf '%q ' "$@"; }

# Commands are registered by key: cmd_<key> (a quoted command line, run by
# brixc_runstat), prep_<key> (a shell command run before each timed run,
# outside the timing) and name_<key>. bench_rounds then runs the keys in
# interleaved rounds and leaves the runs' times and peak memory in
# times_<key> and rss_<key> (KiB), space-separated, and timeouts in
# timedout_<key>.
bench_command() {
  local key=$1 name=$2 prepare=$3
  shift 3
  printf -v "name_$key" '%s' "$name"
  printf -v "prep_$key" '%s' "$prepare"
  printf -v "cmd_$key" '%s' "$(quote "$@")"
  printf -v "times_$key" '%s' ""
  printf -v "rss_$key" '%s' ""
  printf -v "timedout_$key" '%s' ""
  printf -v "check_$key" '%s' ""
  printf -v "void_$key" '%s' ""
}

# bench_check <key> <shell command>: run after each of the key's runs,
# outside the timing; when it fails (it says why on stderr) the run's figures
# are not kept and void_<key> counts the run.
bench_check() { printf -v "check_$1" '%s' "$2"; }

# bench_rounds <rounds> <time limit in s, 0 for none> <accepted exit codes>
# <skip after s> <keys...>: a key whose run took longer than <skip after>
# seconds (0: never) or hit the limit is not run again.
bench_rounds() {
  local rounds=$1 limit=$2 accepted=$3 long=$4 round key prep cmd t rss status
  shift 4
  for ((round = 1; round <= rounds; ++round)); do
    echo "  round $round of $rounds" >&2
    bench_loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    for key in "$@"; do
      local times_var="times_$key" rss_var="rss_$key" timeout_var="timedout_$key" name_var="name_$key"
      if [ -n "${!timeout_var}" ]; then continue; fi
      if [ "$round" -gt 1 ] && [ "$long" != 0 ] &&
        awk -v t="${!times_var%% *}" -v l="$long" 'BEGIN { exit !(t > l) }'; then
        continue
      fi
      prep="prep_$key"
      cmd="cmd_$key"
      [ -n "${!prep}" ] && eval "${!prep}"
      rm -f "$tmp/stat"
      eval "$(quote "$runstat" -t "$limit" -o "$tmp/stat" --) ${!cmd}" >/dev/null 2>"$tmp/err" || true
      if [ ! -s "$tmp/stat" ]; then
        echo "brixc_runstat could not run: ${!cmd}" >&2
        cat "$tmp/err" >&2
        exit 1
      fi
      read -r t rss status <"$tmp/stat"
      if [ "$status" = timeout ]; then
        printf -v "$timeout_var" '%s' "$t"
        echo "    ${!name_var}: stopped after the limit of $limit s" >&2
        continue
      fi
      if [[ " $accepted " != *" $status "* ]]; then
        echo "Command failed (exit code $status): ${!cmd}" >&2
        tail -5 "$tmp/err" >&2
        exit 1
      fi
      local check_var="check_$key" void_var="void_$key"
      if [ -n "${!check_var}" ] && ! eval "${!check_var}"; then
        printf -v "$void_var" '%s' "$((${!void_var:-0} + 1))"
        echo "    ${!name_var}: the run's result is wrong, its figures are void" >&2
        continue
      fi
      printf -v "$times_var" '%s' "${!times_var:+${!times_var} }$t"
      printf -v "$rss_var" '%s' "${!rss_var:+${!rss_var} }$rss"
    done
  done
}

# median <numbers...>; empty when there are none.
median() {
  [ $# -eq 0 ] && return
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# smallest <numbers...>; empty when there are none.
smallest() {
  [ $# -eq 0 ] && return
  printf '%s\n' "$@" | sort -g | sed -n 1p
}

# time_of <key> / rss_of <key>: medians of the key's runs; min_time_of
# <key>: the fastest run.
# shellcheck disable=SC2086
time_of() { local v="times_$1"; median ${!v}; }
# shellcheck disable=SC2086
min_time_of() { local v="times_$1"; smallest ${!v}; }
# shellcheck disable=SC2086
rss_of() { local v="rss_$1"; median ${!v}; }
# shellcheck disable=SC2086
runs_of() { local v="times_$1"; set -- ${!v}; echo $#; }
# voided <key>: true when a run of the key gave a wrong result.
voided() { local v="void_$1"; [ -n "${!v:-}" ]; }

# ratio_of <key> <key>: the ratio of the two keys' median times (2 decimals),
# "void" when either has a void run or no run.
ratio_of() {
  if voided "$1" || voided "$2" || [ "$(runs_of "$1")" = 0 ] || [ "$(runs_of "$2")" = 0 ]; then
    echo void
    return
  fi
  awk -v a="$(time_of "$1")" -v b="$(time_of "$2")" 'BEGIN { printf "%.2f\n", a / b }'
}

# bench_times <key> <items>: "<min> <median> <median us/item>", "void" for
# each when a run was void.
bench_times() {
  if voided "$1" || [ "$(runs_of "$1")" = 0 ]; then
    echo "void void void"
    return
  fi
  awk -v lo="$(min_time_of "$1")" -v m="$(time_of "$1")" -v n="$2" \
    'BEGIN { printf "%.3f %.3f %.2f\n", lo, m, m / n * 1e6 }'
}

# thousands <n>: 1000000 -> 1,000,000
thousands() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
