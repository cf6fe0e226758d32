#!/usr/bin/env bash
# End-to-end speed and memory of brixc against brixc_floor, the least work a
# safe numbered rename needs. For each size it creates that many empty files
# (IMG_000001.jpg ...) in one folder and times, side by side in interleaved
# rounds: (a) brixc in test mode, (b) brixc renaming, (c) the floor renaming,
# (d) the floor in test mode, (e) the floor's one-call-per-file form
# renaming (brixc_floor -1: list, then one renameat2 per file), each renaming
# every file to "<name>_<inc nr>". The tree (files spread over sub-folders,
# brixc and the floor with -s) is timed in the same rounds as the flat folder
# of its size. Real runs get a fresh copy, prepared outside the timing. Each
# figure is given as the fastest and the median of the rounds, and ratios are
# ratios of medians; memory is the peak (max RSS) of each run, and bytes per
# item its growth over a one-file run. The goals of the speed work are marked
# met or missed at the end.
#
#   bench/run-rename-bench.sh [--tree N:F | --tree none] [--rounds R] [sizes...] [build folder]
#
# sizes: flat-folder file counts, default 10000 100000 1000000; a size is
# skipped (and said so) when the disk lacks the room for it and two copies.
# --tree N:F: N files in F folders, default 100000:1000; N joins the sizes.
# --rounds R: default 5, and 3 for sizes above 300,000.
# The build folder defaults to build-bench/. BRIXC_BENCH_LIST=<method list>
# runs brixc with another method list (the names are then not compared with
# the floor's).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() {
  echo "usage: $0 [--tree N:F | --tree none] [--rounds R] [sizes...] [build folder]"
  echo "  sizes default to 10000 100000 1000000, the tree to 100000:1000 (N files in F folders)"
}
sizes=()
build=""
tree="100000:1000"
rounds=""
while [ $# -gt 0 ]; do
  case $1 in
    --tree) [ $# -ge 2 ] || { usage >&2; exit 2; }; tree=$2; shift 2 ;;
    --tree=*) tree=${1#--tree=}; shift ;;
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
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
tree_files=0
tree_folders=0
if [ "$tree" != none ]; then
  if ! [[ "$tree" =~ ^([1-9][0-9]*):([1-9][0-9]*)$ ]] || [ "${BASH_REMATCH[2]}" -gt "${BASH_REMATCH[1]}" ]; then
    echo "--tree wants N:F, N files in F folders (F at most N), or none" >&2
    exit 2
  fi
  tree_files=${BASH_REMATCH[1]}
  tree_folders=${BASH_REMATCH[2]}
  sizes+=("$tree_files")
fi
if [ -n "$rounds" ] && ! [[ "$rounds" =~ ^[1-9][0-9]*$ ]]; then
  echo "--rounds wants a positive number" >&2
  exit 2
fi
mapfile -t sizes < <(printf '%s\n' "${sizes[@]}" | sort -n -u)
build=${build:-$root/build-bench}
build=$(mkdir -p "$build" && cd "$build" && pwd)

bench_build "$build"
bench_scratch

list="$tmp/newname.json"
echo '{"methods":[{"methodname":"newname","mask":"<name>_<inc nr>","applyto":"name"}]}' >"$list"
compare_names=1
if [ -n "${BRIXC_BENCH_LIST:-}" ]; then
  list=$(cd "$(dirname "$BRIXC_BENCH_LIST")" && pwd)/$(basename "$BRIXC_BENCH_LIST")
  compare_names=0
fi

# brixc must take the method list before anything is timed.
mkdir "$tmp/check" && touch "$tmp/check/IMG_000001.jpg"
if ! out=$("${brixc_env[@]}" "$brixc" -v -e "$list" -p "$tmp/check" 2>&1); then
  echo "brixc cannot run the method list $list:" >&2
  echo "$out" | grep -v '^$' | tail -5 >&2
  exit 1
fi

# The rename runs' undo lists are removed between runs, outside the timing.
clear_undo="find $(quote "$tmp/home") -path '*/UndoLists/*' -type f -delete"
# fresh <copy> <source>: the shell command that prepares a real run.
fresh() { echo "rm -rf $(quote "$1") && cp -a $(quote "$2") $(quote "$1") && $clear_undo && sync -f $(quote "$tmp")"; }

# register <key prefix> <folder> <work prefix> [-s]: the five runs of a folder.
register() {
  local p=$1 dir=$2 work=$3
  shift 3
  bench_command "${p}a" "(a) brixc, test mode" "" "${brixc_env[@]}" "$brixc" -v "$@" -e "$list" -p "$dir"
  bench_command "${p}b" "(b) brixc, rename" "$(fresh "$work-b" "$dir")" \
    "${brixc_env[@]}" "$brixc" "$@" -e "$list" -p "$work-b"
  bench_command "${p}c" "(c) floor, rename" "$(fresh "$work-c" "$dir")" "$floor" "$@" "$work-c"
  bench_command "${p}d" "(d) floor, test mode" "" "$floor" -v "$@" "$dir"
  bench_command "${p}e" "(e) one-call floor" "$(fresh "$work-e" "$dir")" "$floor" -1 "$@" "$work-e"
}
all=(a b c d e)

# same_names <brixc's copy> <floor's copy>: both renamed every file alike.
same_names() {
  if ! cmp -s <(cd "$1" && find . -type f | sort) <(cd "$2" && find . -type f | sort); then
    echo "brixc and the floor gave different names, e.g.:" >&2
    diff <(cd "$1" && find . -type f | sort) <(cd "$2" && find . -type f | sort) | head -6 >&2
    exit 1
  fi
}

# --- one-file runs: the memory every run starts from ---------------------------
echo "Timing one-file runs (the memory baseline)"
bench_files "$tmp/one/files" 1 1 6
register o "$tmp/one/files" "$tmp/one/work"
bench_rounds 3 0 "0" 0 oa ob oc od oe

# --- the sizes ------------------------------------------------------------------
declare -A T TMIN RSS N
done_sizes=()
skipped=()
for n in "${sizes[@]}"; do
  digits=$((${#n} > 6 ? ${#n} : 6))
  in_tree=$([ "$n" = "$tree_files" ] && echo 1 || echo 0)
  files=$((n * (1 + in_tree)))
  if ! bench_room $((3 * files + 1000)) $((3 * files)); then
    skipped+=("$(thousands "$n") files skipped: $room_text at $(dirname "$tmp"), a run needs $(awk -v k=$((3 * files)) 'BEGIN { printf "%.1f GB", k / 1048576 }') and $((3 * files)) inodes for its copies")
    echo "${skipped[-1]}" >&2
    [ "$in_tree" = 1 ] && tree_files=0
    continue
  fi
  r=${rounds:-$([ "$n" -gt 300000 ] && echo 3 || echo 5)}
  dir="$tmp/s$n"
  echo "Creating $(thousands "$n") files in $dir/files"
  bench_files "$dir/files" 1 "$n" "$digits"
  register "f${n}_" "$dir/files" "$dir/work"
  keys=("${all[@]/#/f${n}_}")
  if [ "$in_tree" = 1 ]; then
    echo "Creating $(thousands "$n") files in $(thousands "$tree_folders") folders in $dir/tree"
    width=${#tree_folders}
    for ((f = 0; f < tree_folders; ++f)); do
      bench_files "$(printf "%s/tree/d%0${width}d" "$dir" "$f")" $((f * n / tree_folders + 1)) $(((f + 1) * n / tree_folders)) "$digits"
    done
    register "t${n}_" "$dir/tree" "$dir/twork" -s
    keys+=("${all[@]/#/t${n}_}")
  fi
  echo "Timing $(thousands "$n") files, $r rounds"
  bench_rounds "$r" 0 "0" 0 "${keys[@]}"

  # Both real runs must have renamed every file, to the same names.
  first_new=$(printf "IMG_%0${digits}d_%0${#n}d.jpg" 1 1)
  [ -e "$dir/work-c/$first_new" ] || { echo "The floor did not rename the files" >&2; exit 1; }
  same_names "$dir/work-e" "$dir/work-c"
  [ "$in_tree" = 1 ] && same_names "$dir/twork-e" "$dir/twork-c"
  if [ "$compare_names" = 1 ]; then
    same_names "$dir/work-b" "$dir/work-c"
    [ "$in_tree" = 1 ] && same_names "$dir/twork-b" "$dir/twork-c"
  fi
  for key in "${keys[@]}"; do
    T[$key]=$(time_of "$key")
    TMIN[$key]=$(min_time_of "$key")
    RSS[$key]=$(rss_of "$key")
    N[$key]=$r
  done
  done_sizes+=("$n")
  rm -rf "$dir"
done

# --- report -------------------------------------------------------------------
for key in "${all[@]/#/o}"; do RSS[$key]=$(rss_of "$key"); done
echo
bench_machine
echo "The runs' order interleaved in each round; min: the fastest round, median: the median of the rounds"
echo "(us per item from the median); memory: max RSS of the run (median); bytes per item:"
echo "(max RSS - max RSS of the same run on one file) / files. Ratios are ratios of medians."
awk -v a="${RSS[oa]}" -v b="${RSS[ob]}" -v c="${RSS[oc]}" -v d="${RSS[od]}" -v e="${RSS[oe]}" 'BEGIN {
  printf "One-file runs, max RSS: brixc test %.1f MB, rename %.1f MB; floor rename %.1f MB, test %.1f MB, one-call %.1f MB\n",
    a / 1024, b / 1024, c / 1024, d / 1024, e / 1024 }'
for line in "${skipped[@]}"; do echo "$line"; done

# block <key prefix> <files> <title>
block() {
  local p=$1 n=$2 x
  echo
  echo "$3"
  printf "  %-22s %9s %9s %9s %11s %11s\n" "" "min s" "median s" "us/item" "max RSS MB" "bytes/item"
  for x in "${all[@]}"; do
    local key="$p$x" one="o$x" name="name_$p$x"
    awk -v name="${!name}" -v lo="${TMIN[$key]}" -v t="${T[$key]}" -v m="${RSS[$key]}" -v o="${RSS[$one]}" -v n="$n" 'BEGIN {
      printf "  %-22s %9.3f %9.3f %9.2f %11.1f %11.0f\n", name, lo, t, t / n * 1e6, m / 1024, (m - o) * 1024 / n }'
  done
}
for n in "${done_sizes[@]}"; do
  block "f${n}_" "$n" "$(thousands "$n") files in one folder (${N[f${n}_a]} round$([ "${N[f${n}_a]}" = 1 ] || echo s))"
  if [ "$n" = "$tree_files" ]; then
    block "t${n}_" "$n" "$(thousands "$n") files in $(thousands "$tree_folders") folders, -s (same rounds)"
  fi
done

# --- goals ----------------------------------------------------------------------
# goal <value> <op> <limit>: "met" or "missed".
goal() { awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = op == "<" ? v < l : v <= l; print ok ? "met" : "missed" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Goals"
row() { printf "  %-54s" "$1"; }
row ""
for n in "${done_sizes[@]}"; do printf " %16s" "$(thousands "$n")"; done
echo
goal_row() {
  local title=$1 top=$2 bottom=$3 op=$4 limit=$5 n v
  row "$title"
  for n in "${done_sizes[@]}"; do
    v=$(ratio "${T[f${n}_$top]}" "${T[f${n}_$bottom]}")
    printf " %16s" "$v $(goal "$v" "$op" "$limit")"
  done
  echo
}
goal_row "(b)/(e) brixc rename / one-call floor, at most 1.2" b e "<=" 1.2
goal_row "(b)/(c) brixc rename / floor with checks, at most 1.2" b c "<=" 1.2
goal_row "(a)/(c) brixc test / floor rename, below 1" a c "<" 1
goal_row "(a)/(d) brixc test / floor test, at most 2" a d "<=" 2
bytes_row() {
  local title=$1 x=$2 with_goal=$3 n v
  row "$title"
  for n in "${done_sizes[@]}"; do
    v=$(awk -v m="${RSS[f${n}_$x]}" -v o="${RSS[o$x]}" -v n="$n" 'BEGIN { printf "%.0f", (m - o) * 1024 / n }')
    printf " %16s" "$v$([ "$with_goal" = 1 ] && echo " $(goal "$v" "<=" 512)")"
  done
  echo
}
bytes_row "bytes per item, brixc test mode, at most 512" a 1
bytes_row "bytes per item, brixc rename, at most 512" b 1

if [ ${#done_sizes[@]} -ge 2 ]; then
  small=${done_sizes[0]}
  big=${done_sizes[-1]}
  echo "  Time per item at $(thousands "$big") against $(thousands "$small") files, over the floor's own growth; at most 1.5:"
  growth() {
    awk -v bb="${T[f${big}_$1]}" -v bs="${T[f${small}_$1]}" -v fb="${T[f${big}_$2]}" -v fs="${T[f${small}_$2]}" \
      -v nb="$big" -v ns="$small" 'BEGIN {
      gb = (bb / nb) / (bs / ns); gf = (fb / nb) / (fs / ns)
      printf "%.2f %.2f %.2f\n", gb, gf, gb / gf }'
  }
  read -r gb gf g < <(growth a d)
  echo "    test mode: brixc ${gb}x, floor test ${gf}x -> $g $(goal "$g" "<=" 1.5)"
  read -r gb gf g < <(growth b c)
  echo "    rename:    brixc ${gb}x, floor rename ${gf}x -> $g $(goal "$g" "<=" 1.5)"
fi
if [ "$tree_files" != 0 ]; then
  n=$tree_files
  echo "  The tree ($(thousands "$n") files in $(thousands "$tree_folders") folders, -s) against the flat folder; at most 1.2:"
  for x in a b; do
    v=$(ratio "${T[t${n}_$x]}" "${T[f${n}_$x]}")
    fv=$(ratio "${T[t${n}_$([ $x = a ] && echo d || echo c)]}" "${T[f${n}_$([ $x = a ] && echo d || echo c)]}")
    printf "    %-10s brixc %s %s (the floor: %s)\n" "$([ $x = a ] && echo "test mode:" || echo "rename:")" "$v" \
      "$(goal "$v" "<=" 1.2)" "$fv"
  done
  v=$(ratio "${T[t${n}_b]}" "${T[t${n}_e]}")
  echo "  The tree's rename against the one-call floor's, (b)/(e), at most 1.2: $v $(goal "$v" "<=" 1.2)" \
    "(against the floor with checks, (b)/(c): $(ratio "${T[t${n}_b]}" "${T[t${n}_c]}"))"
elif [ "$tree" != none ]; then
  echo "  The tree was skipped (no room on the disk)."
fi
