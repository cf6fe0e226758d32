#!/usr/bin/env bash
# Renaming photos by the date they were taken: brixc against exiv2 and
# exiftool. For each size N it makes N JPEGs from the committed template
# tests/fixtures/metadata/bench_date.jpg (recorded in make-fixtures.sh), each
# with its own DateTimeOriginal (2000:01:01 00:00:00 plus i seconds, patched
# in place), and times in one run, each on a fresh copy made outside the
# timing:
#   (a) brixc with a new-name list giving <img dateoriginal:yyyymmdd_hhnnss>
#   (b) exiv2 -r '%Y%m%d_%H%M%S' rename
#   (c) exiftool '-FileName<DateTimeOriginal' -d '%Y%m%d_%H%M%S%%-c.%%e'
# After each run every file must carry its expected name, else the figure is
# void. brixc and exiv2: best of 3 runs; exiftool: one run per size. Goal:
# brixc at least 2x exiv2 and 100x exiftool at every size.
#
#   bench/run-date-bench.sh [sizes...] [build folder]
#
# sizes default to 2000 20000; the build folder to build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() { echo "usage: $0 [sizes...] [build folder]   (sizes default to 2000 20000)"; }
sizes=()
build=""
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      if [[ "$arg" =~ ^[1-9][0-9]*$ ]]; then
        sizes+=("$arg")
      elif [ -z "$build" ]; then
        build=$arg
      else
        usage >&2
        exit 2
      fi
      ;;
  esac
done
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

# make_photos <folder> <n>: IMG_000001.jpg ... each with its own date, and
# <folder>.expected, the names every tool must give them.
make_photos() {
  mkdir -p "$1"
  perl -e '
    use strict; use warnings; use Time::Local qw(timegm); use POSIX qw(strftime);
    my ($template, $dir, $n) = @ARGV;
    open(my $in, "<:raw", $template) or die "$template: $!";
    my $bytes = do { local $/; <$in> };
    close $in;
    my $base = "2000:01:01 00:00:00";
    my $at = index($bytes, $base);
    die "no DateTimeOriginal text in $template\n" if $at < 0 || index($bytes, $base, $at + 1) >= 0;
    my $start = timegm(0, 0, 0, 1, 0, 2000);
    open(my $expected, ">", "$dir.expected") or die;
    my @names;
    for my $i (1 .. $n) {
      my @t = gmtime($start + $i);
      substr($bytes, $at, length $base) = strftime("%Y:%m:%d %H:%M:%S", @t);
      open(my $out, ">:raw", sprintf("%s/IMG_%06d.jpg", $dir, $i)) or die;
      print $out $bytes;
      close $out;
      push @names, strftime("%Y%m%d_%H%M%S", @t) . ".jpg";
    }
    print $expected map { "$_\n" } sort @names;
  ' "$template" "$1" "$2"
}

# timed <label> <files> <work> <command...>: one run on a fresh copy; prints
# the seconds, or "void" when a file lacks its expected name.
timed() {
  local label=$1 files=$2 work=$3 t _rss status
  shift 3
  rm -rf "$work" && cp -a "$files" "$work"
  find "$tmp/home" -path '*/UndoLists/*' -type f -delete
  sync -f "$tmp"
  rm -f "$tmp/stat"
  (cd "$work" && "$runstat" -o "$tmp/stat" -- "$@") >/dev/null 2>"$tmp/err" </dev/null || true
  read -r t _rss status <"$tmp/stat"
  if [ "$status" != 0 ]; then
    echo "    $label: exit code $status: $(tail -2 "$tmp/err" | tr '\n' ' ')" >&2
    echo void
  elif ! cmp -s <(cd "$work" && find . -type f -printf '%f\n' | sort) "$files.expected"; then
    echo "    $label: not every file got its expected name, e.g.:" \
      "$(diff <(cd "$work" && find . -type f -printf '%f\n' | sort) "$files.expected" | sed -n 2p)" >&2
    echo void
  else
    echo "    $label: $t s" >&2
    echo "$t"
  fi
}

# best <times...>: the smallest, or void when any run was void.
best() {
  case " $* " in *" void "*) echo void; return ;; esac
  printf "%s\n" "$@" | sort -g | sed -n 1p
}
rate() {
  if [ "$2" = void ]; then echo void; else awk -v n="$1" -v t="$2" 'BEGIN { printf "%.0f", n / t }'; fi
}
ratio() {
  if [ "$1" = void ] || [ "$2" = void ]; then echo void; else awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; fi
}

# as_times <ratio>: "2.5x", or void.
as_times() { if [ "$1" = void ]; then echo void; else echo "${1}x"; fi; }

declare -A RATE
for n in "${sizes[@]}"; do
  dir="$tmp/s$n"
  echo "Making $(thousands "$n") photos in $dir/files"
  make_photos "$dir/files" "$n"
  a=() b=()
  for round in 1 2 3; do
    echo "  round $round of 3" >&2
    a+=("$(timed "(a) brixc" "$dir/files" "$dir/work" "${brixc_env[@]}" "$brixc" -e "$list" -p "$dir/work")")
    b+=("$(timed "(b) exiv2" "$dir/files" "$dir/work" sh -c 'exec exiv2 -r "%Y%m%d_%H%M%S" rename ./*.jpg')")
  done
  c=$(timed "(c) exiftool" "$dir/files" "$dir/work" exiftool -q '-FileName<DateTimeOriginal' \
    -d '%Y%m%d_%H%M%S%%-c.%%e' .)
  RATE[$n:a]=$(rate "$n" "$(best "${a[@]}")")
  RATE[$n:b]=$(rate "$n" "$(best "${b[@]}")")
  RATE[$n:c]=$(rate "$n" "$c")
  rm -rf "$dir"
done

echo
bench_machine
echo "Peers: $exiv2_version; $exiftool_version"
echo
printf '%-10s %16s %16s %16s %12s %14s\n' files "brixc files/s" "exiv2 files/s" "exiftool files/s" "vs exiv2" "vs exiftool"
status=0
for n in "${sizes[@]}"; do
  ra=${RATE[$n:a]} rb=${RATE[$n:b]} rc=${RATE[$n:c]}
  xb=$(ratio "$ra" "$rb") xc=$(ratio "$ra" "$rc")
  printf '%-10s %16s %16s %16s %12s %14s\n' "$(thousands "$n")" "$ra" "$rb" "$rc" "$(as_times "$xb")" "$(as_times "$xc")"
  if [ "$xb" = void ] || [ "$xc" = void ] ||
    awk -v b="$xb" -v c="$xc" 'BEGIN { exit !(b < 2 || c < 100) }'; then
    status=1
  fi
done
echo
if [ "$status" = 0 ]; then
  echo "Goal met: brixc at least 2x exiv2 and 100x exiftool at every size."
else
  echo "Goal missed (or a figure is void): brixc should be at least 2x exiv2 and 100x exiftool at every size."
fi
