#!/usr/bin/env bash
# How fast brixc reads metadata, and how few bytes it reads to get it. Each
# row is a folder of files of one format, made outside the timing; brixc
# computes every new name from a tag of that format in test mode (-v: names
# are computed, nothing is renamed) and, as the floor, the same run with the
# four "dontanalyze" settings on, which opens no file. Both run in
# interleaved rounds (median of 3). Printed per row: files per second with
# and without the metadata read, and the bytes read per file beyond the
# floor's (the process's rchar), which shows that a reader reads the headers
# it needs and passes over image, audio and video data by seeking.
#
#   bench/run-reader-bench.sh [-q] [row...] [build folder]
#
# -q: a tenth of each row's files (a quick look). Rows are picked by the
# first word of their label, any case (png, gif...); default: every row.
# The build folder defaults to build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"
fixtures="$root/tests/fixtures/metadata"

usage() { echo "usage: $0 [-q] [row...] [build folder]"; }
quick=0
picked=()
build=""
for arg in "$@"; do
  case $arg in
    -h | --help) usage; exit 0 ;;
    -q) quick=1 ;;
    -*) usage >&2; exit 2 ;;
    */*) build=$arg ;;
    *) picked+=("${arg,,}") ;;
  esac
done
build=${build:-$root/build-bench}
build=$(mkdir -p "$build" && cd "$build" && pwd)

# ---- Generators of big files: make_<name> <path> writes one file ----------

# A 50 MB PNG: the 100x50 fixture's signature and IHDR, then 6,400 IDAT
# chunks of 8 KiB as libpng-style writers split them (the reader never
# inflates them; it visits each chunk header), then IEND.
make_big_png() {
  perl -e '
    use strict; use warnings;
    my ($out) = @ARGV;
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o "\x89PNG\r\n\x1a\n";
    my $ihdr = pack("NNCCCCC", 3300, 3300, 8, 2, 0, 0, 0);
    print $o pack("N", 13), "IHDR", $ihdr, pack("N", 0);
    my $data = "\0" x 8192;
    for (1 .. 6400) { print $o pack("N", 8192), "IDAT", $data, pack("N", 0); }
    print $o pack("N", 0), "IEND", pack("N", 0);
    close $o or die;
  ' "$1"
}

# A 2 GB MP4 whose movie box follows the media data: the ftyp of c.mp4, a
# 64-bit mdat of 2 GiB left as a hole (the file is sparse), then the moov
# of c.mp4. A reader that seeks over the mdat reads the three headers only.
make_big_mp4() {
  perl -e '
    use strict; use warnings;
    my ($in, $out) = @ARGV;
    open(my $i, "<:raw", $in) or die "$in: $!"; local $/; my $d = <$i>;
    my ($ftyp, $moov, $p) = ("", "", 0);
    while ($p + 8 <= length $d) {
      my ($size, $type) = unpack("N a4", substr($d, $p, 8));
      $ftyp = substr($d, $p, $size) if $type eq "ftyp";
      $moov = substr($d, $p, $size) if $type eq "moov";
      $p += $size;
    }
    die "no ftyp or moov in $in" unless $ftyp ne "" && $moov ne "";
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o $ftyp, pack("N a4 Q>", 1, "mdat", 2147483648 + 16);
    close $o or die;
    open($o, ">:raw", "$out.moov") or die; print $o $moov; close $o or die;
  ' "$fixtures/c.mp4" "$1"
  truncate -s $(($(stat -c %s "$1") + 2147483648)) "$1"
  cat "$1.moov" >>"$1"
  rm -f "$1.moov"
}

# A 1 GB Ogg Vorbis file: the 0.3 s fixture (identification, comment and
# setup headers, audio), then 261,000 audio pages of 4,080 bytes in 16
# segments, one packet each (the reader looks at each packet's first bytes
# and passes over the rest).
make_big_ogg() {
  perl -e '
    use strict; use warnings;
    my ($fixture, $out) = @ARGV;
    open(my $i, "<:raw", $fixture) or die "$fixture: $!";
    local $/;
    my $head = <$i>;
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o $head;
    my $page = "OggS" . pack("C C Q< V V V C", 0, 0, 0, 0, 0, 0, 16) . ("\xff" x 16) . ("\0" x 4080);
    for my $seq (1 .. 261000) { print $o $page; }
    close $o or die;
  ' "$fixtures/a.ogg" "$1"
}

# An MP3 with a 5 MB cover: an ID3v2.3 tag of title, artist, track and an
# attached picture of 5 MiB, then the audio frames of the a.mp3 fixture. The
# picture's bytes are a hole (the file is sparse, and so are its copies), so
# 20,000 files fit on a small disk; the reader must pass over them by seek.
make_big_mp3() {
  perl -e '
    use strict; use warnings;
    my ($out, $fixture) = @ARGV;
    open(my $f, "<:raw", $fixture) or die "$fixture: $!";
    my $d = do { local $/; <$f> };
    my @s = unpack("C4", substr($d, 6, 4));
    my $audio = substr($d, 10 + (($s[0] << 21) | ($s[1] << 14) | ($s[2] << 7) | $s[3]));
    my $frame = sub { my ($id, $data) = @_; $id . pack("N n", length $data, 0) . $data };
    my $texts = $frame->("TIT2", "\0Song") . $frame->("TPE1", "\0Band") . $frame->("TRCK", "\x003/12");
    my $cover = 5 << 20;
    my $lead = "\0image/jpeg\0\x03\0\xFF\xD8\xFF\xE0";
    my $padding = "\0" x 256;
    my $size = length($texts) + 10 + length($lead) + $cover + length($padding);
    my $syncsafe = pack("C4", ($size >> 21) & 127, ($size >> 14) & 127, ($size >> 7) & 127, $size & 127);
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o "ID3\x03\x00\x00", $syncsafe, $texts, "APIC", pack("N n", length($lead) + $cover, 0), $lead;
    seek($o, $cover, 1) or die;
    print $o $padding, $audio;
    close $o or die;
  ' "$1" "$fixtures/a.mp3"
}

# A 50 MB AVI: the header lists of a 320x240 MPEG-4 stream at 25 fps, a
# "movi" list of 6,400 frames of 8 KiB (passed over in one seek), an index
# of 16 bytes per frame, and an INFO title after the index.
make_big_avi() {
  perl -e '
    use strict; use warnings;
    my ($out) = @ARGV;
    sub chunk { my ($id, $d) = @_; my $c = $id . pack("V", length $d) . $d; $c .= "\0" if length($d) % 2; $c }
    my $avih = pack("V14", 40000, 0, 0, 0x10, 6400, 0, 1, 0, 320, 240, 0, 0, 0, 0);
    my $strh = "vids" . "FMP4" . pack("V3", 0, 0, 0) . pack("V4", 1, 25, 0, 6400) . pack("V3", 0, 0, 0) . pack("v4", 0, 0, 320, 240);
    my $hdrl = chunk("LIST", "hdrl" . chunk("avih", $avih) . chunk("LIST", "strl" . chunk("strh", $strh)));
    my $frame = chunk("00dc", "\0" x 8192);
    my $movi_size = 4 + 6400 * length $frame;
    my $idx = pack("a4VVV", "00dc", 0x10, 0, 8192) x 6400;
    my $tail = chunk("idx1", $idx) . chunk("LIST", "INFO" . chunk("INAM", "Big"));
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o "RIFF", pack("V", 4 + length($hdrl) + 8 + $movi_size + length $tail), "AVI ", $hdrl;
    print $o "LIST", pack("V", $movi_size), "movi";
    print $o $frame for 1 .. 6400;
    print $o $tail;
    close $o or die;
  ' "$1"
}

# A 2 GB Matroska video, sparse: EBML header, a segment of unknown size with
# its Info (title, duration), one 1920x1080 video track and a simple tag,
# then one cluster that fills the rest of the file. The walk stops at the
# cluster's id, so a file reads its first few hundred bytes.
make_big_mkv() {
  perl -e '
    use strict; use warnings;
    my ($out) = @ARGV;
    sub el { my ($id, $data) = @_; die "too long" if length $data >= 127; return $id . chr(0x80 | length $data) . $data }
    sub uint { my ($id, $v) = @_; return el($id, pack("N", $v)) }
    my $ebml = el("\x1A\x45\xDF\xA3", uint("\x42\x86", 1) . el("\x42\x82", "matroska"));
    my $info = el("\x15\x49\xA9\x66", uint("\x2A\xD7\xB1", 1000000) . el("\x7B\xA9", "Big")
      . el("\x44\x89", pack("d>", 3600000.0)));
    my $video = el("\xE0", uint("\xB0", 1920) . uint("\xBA", 1080));
    my $tracks = el("\x16\x54\xAE\x6B", el("\xAE", uint("\xD7", 1) . uint("\x83", 1) . $video));
    my $tag = el("\x67\xC8", el("\x45\xA3", "ARTIST") . el("\x44\x87", "Brix"));
    my $tags = el("\x12\x54\xC3\x67", el("\x73\x73", $tag));
    my $segment = "\x18\x53\x80\x67\x01" . "\xFF" x 7;
    my $head = $ebml . $segment . $info . $tracks . $tags;
    my $total = 2 * 1024**3;
    my $rest = $total - length($head) - 12;
    open(my $o, ">:raw", $out) or die "$out: $!";
    print $o $head, "\x1F\x43\xB6\x75", "\x01", substr(pack("Q>", $rest), 1), "\xE7\x81\x00";
    close $o or die;
    truncate($out, $total) or die "$out: $!";
  ' "$1"
}

# Files of 3 GB whose real content stops early and whose rest is zeros, as
# a recorder that preallocates its file or a download that broke off
# leaves them: zero_tail <fixture> <bytes kept, or "all"> <path> keeps the
# head of a fixture and makes the file 3 GB long, sparse (no disk taken).
# A reader stops at the first header that is none of its format.
zero_tail() {
  if [ "$2" = all ]; then cp "$fixtures/$1" "$3"; else head -c "$2" "$fixtures/$1" >"$3"; fi
  truncate -s 3G "$3"
}
make_zeros_wav() { zero_tail wav_info.wav all "$1"; }
make_zeros_avi() { zero_tail avi_320x240.avi all "$1"; }
make_zeros_mp4() { zero_tail c.mp4 all "$1"; }
# Cut inside the movie box, which follows the media data in c.mp4.
make_cut_mp4() { zero_tail c.mp4 25600 "$1"; }
make_zeros_heic() { zero_tail a.heic all "$1"; }
make_zeros_ogg() { zero_tail a.ogg all "$1"; }
make_zeros_opus() { zero_tail a.opus all "$1"; }
make_only_zeros_ogg() { truncate -s 3G "$1"; }

# ---- Rows: row <label> <files> <source> <pattern> --------------------------
# <source> is a fixture (copied <files> times) or a generator above (run
# once, then copied). <pattern> is the new-name mask; it must read the
# format's metadata and keep the names apart (end it with <name>).
rows=()
row() { rows+=("$1|$2|$3|$4"); }
row "PNG with EXIF and XMP" 20000 "$fixtures/png_tagged.png" "<width>x<height>_<title>_<name>"
row "GIF with XMP" 20000 "$fixtures/gif_xmp.gif" "<width>x<height>_<title>_<name>"
row "PSD 800x600" 20000 "$fixtures/psd_rgb.psd" "<width>x<height>_<name>"
row "PSD with EXIF, IPTC and XMP" 20000 "$fixtures/psd_tagged.psd" "<width>x<height>_<title>_<name>"
row "PNG of 50 MB" 20 make_big_png "<width>x<height>_<name>"
row "MP4 1920x1080, 3 s, tagged" 20000 "$fixtures/c.mp4" "<video date:yyyymmdd_hhnnss>_<width>x<height>_<name>"
row "MP4 of 2 GB, moov after mdat" 1 make_big_mp4 "<video date:yyyymmdd_hhnnss>_<width>x<height>_<name>"
row "FLAC with comments" 20000 "$fixtures/a.flac" "<audio track:2> <title>_<name>"
row "Ogg Vorbis with comments" 20000 "$fixtures/a.ogg" "<title>_<name>"
row "Opus with comments" 20000 "$fixtures/a.opus" "<title>_<name>"
row "Ogg of 1 GB" 2 make_big_ogg "<title>_<name>"
row "MP3 with a 5 MB cover" 20000 make_big_mp3 "<audio track:2> <artist> - <title>_<name>"
row "AIFF with an ID3 chunk" 20000 "$fixtures/a.aiff" "<title>_<name>"
row "WAVE with INFO texts" 20000 "$fixtures/wav_info.wav" "<title>_<name>"
row "AVI 320x240" 20000 "$fixtures/avi_320x240.avi" "<width>x<height>_<codec>_<name>"
row "AVI of 50 MB" 20 make_big_avi "<width>x<height>_<title>_<name>"
row "WebP with EXIF and XMP" 20000 "$fixtures/webp_xmp.webp" "<width>x<height>_<title>_<name>"
row "WMV with an album" 20000 "$fixtures/wmv_album.wmv" "<width>x<height>_<albumtitle>_<name>"
row "WMA with tags" 20000 "$fixtures/wma_tags.wma" "<albumtitle>_<name>"
row "XCF with parasites" 20000 "$fixtures/xcf_v003_tagged.xcf" "<width>x<height>_<title>_<name>"
row "SVG with RDF metadata" 20000 "$fixtures/svg_640x480.svg" "<width>x<height>_<title>_<name>"
row "WebM 1280x720" 20000 "$fixtures/a.webm" "<title>_<width>x<height>_<name>"
row "M2V 720x576" 20000 "$fixtures/a.m2v" "<width>x<height>_<framerate>_<name>"
row "MKV of 2 GB" 20 make_big_mkv "<width>x<height>_<title>_<artist>_<name>"
row "WAVE of 3 GB, header then zeros" 20 make_zeros_wav "<title>_<name>"
row "AVI of 3 GB, header then zeros" 20 make_zeros_avi "<width>x<height>_<title>_<name>"
row "MP4 of 3 GB, header then zeros" 20 make_zeros_mp4 "<video date:yyyymmdd_hhnnss>_<width>x<height>_<name>"
row "MP4 of 3 GB, cut in its header" 20 make_cut_mp4 "<video date:yyyymmdd_hhnnss>_<width>x<height>_<name>"
row "HEIC of 3 GB, header then zeros" 20 make_zeros_heic "<width>x<height>_<name>"
row "Ogg of 3 GB, header then zeros" 20 make_zeros_ogg "<title>_<name>"
row "Opus of 3 GB, header then zeros" 20 make_zeros_opus "<title>_<name>"
row "Ogg of 3 GB, only zeros" 20 make_only_zeros_ogg "<title>_<name>"
# Fonts and executables are of the kind "other", which no "dontanalyze"
# setting turns off, so they have no run without metadata to stand against.
# (Formats add their rows here.)

bench_build "$build"
bench_scratch

# The floor's home: the same program with no metadata read.
floor_data="$tmp/floor/.config/Tambolo/Brixley 4/Data"
mkdir -p "$floor_data"
echo '{"image.dontanalyze":true,"video.dontanalyze":true,"music.dontanalyze":true,"document.dontanalyze":true}' \
  >"$floor_data/config.json"
floor_env=(env "HOME=$tmp/floor" "XDG_CONFIG_HOME=$tmp/floor/.config")

# run_brixc <home> <list> <folder> <bytes file>: prints "seconds bytes".
run_brixc() {
  local home=$1
  shift
  local envs=("${brixc_env[@]}")
  [ "$home" = floor ] && envs=("${floor_env[@]}")
  rm -f "$tmp/stat" "$3"
  "$runstat" -b "$3" -o "$tmp/stat" -- "${envs[@]}" "$brixc" -v -e "$1" -p "$2" \
    >/dev/null 2>"$tmp/err" </dev/null || true
  local t rss status
  read -r t rss status <"$tmp/stat"
  if [ "$status" != 0 ]; then
    echo "brixc failed (exit code $status) on $2:" >&2
    tail -5 "$tmp/err" >&2
    exit 1
  fi
  echo "$t $(cat "$3")"
}

results=()
n_row=0
for spec in "${rows[@]}"; do
  IFS='|' read -r label files source pattern <<<"$spec"
  word=${label%% *}
  if [ ${#picked[@]} -gt 0 ] && [[ " ${picked[*]} " != *" ${word,,} "* ]]; then continue; fi
  [ "$quick" = 1 ] && files=$(((files + 9) / 10))
  n_row=$((n_row + 1))
  dir="$tmp/row$n_row"
  mkdir -p "$dir/files"
  if [[ "$source" == make_* ]]; then
    ext=${source##*_}
    sample="$tmp/sample.$ext"
    "$source" "$sample"
  else
    [ -f "$source" ] || { echo "missing fixture $source (tests/fixtures/make-fixtures.sh makes it)" >&2; exit 1; }
    ext=${source##*.}
    sample=$source
  fi
  size=$(stat -c %s "$sample")
  echo "$label: $(thousands "$files") files of $(thousands "$size") bytes" >&2
  for ((i = 1; i <= files; ++i)); do printf '%s/f%06d.%s\n' "$dir/files" "$i" "$ext"; done |
    xargs -n 1000 sh -c 'for f; do cp "$0" "$f"; done' "$sample"
  [[ "$source" == make_* ]] && rm -f "$sample"
  list="$dir/list.json"
  printf '{"methods":[{"methodname":"newname","mask":"%s","applyto":"name"}]}\n' "$pattern" >"$list"
  meta_t=() floor_t=() meta_b=() floor_b=()
  for round in 1 2 3; do
    echo "  round $round of 3" >&2
    read -r t b < <(run_brixc meta "$list" "$dir/files" "$tmp/bytes")
    meta_t+=("$t") meta_b+=("$b")
    read -r t b < <(run_brixc floor "$list" "$dir/files" "$tmp/bytes")
    floor_t+=("$t") floor_b+=("$b")
  done
  tm=$(median "${meta_t[@]}") tf=$(median "${floor_t[@]}")
  bm=$(median "${meta_b[@]}") bf=$(median "${floor_b[@]}")
  rate=$(awk -v n="$files" -v t="$tm" 'BEGIN { printf "%.0f", n / t }')
  floor_rate=$(awk -v n="$files" -v t="$tf" 'BEGIN { printf "%.0f", n / t }')
  per_file=$(awk -v a="$bm" -v b="$bf" -v n="$files" 'BEGIN { v = (a - b) / n; printf "%.0f", v < 0 ? 0 : v }')
  results+=("$(printf '%-32s %8s %12s %14s %14s %16s' "$label" "$(thousands "$files")" \
    "$(thousands "$size")" "$(thousands "$rate")" "$(thousands "$floor_rate")" "$(thousands "$per_file")")")
  rm -rf "$dir"
done
[ ${#results[@]} -gt 0 ] || { echo "no row matches: ${picked[*]}" >&2; exit 2; }

echo
bench_machine
echo
printf '%-32s %8s %12s %14s %14s %16s\n' row files "bytes/file" "files/s" "no-read files/s" "read per file"
printf '%s\n' "${results[@]}"
