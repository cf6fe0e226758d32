#!/usr/bin/env bash
# Inputs that once made a run quadratic, timed end to end in test mode (-v),
# each against a run of the same size without the costly part; the goal of
# each: linear, and within 2x of that run.
#  - A long one-line subject: one file whose single line (lower-case words,
#    digits and punctuation) is read whole by "<file content:0:B>" in a
#    new-name method ("<file line:N>" keeps only 4 KB of a line),
#    then a remove-pattern method removes the expression "[^a-z]". Timed at
#    70 KB and 1 MB (and on a 100-byte line, the start-up cost that is taken
#    off before comparing): the time per byte at 1 MB must stay within 1.5x
#    of that at 70 KB. For reference, the same lines with the new name alone.
#  - One name for every item: N files that a new-name method with the mask
#    "same" all sends to one name, once per collision rule, against the same
#    files renamed to "<name>_<inc nr>" (no collision): at the largest N
#    within 2x of it, and the time per item from the smallest N to the
#    largest growing at most 1.5x as much as the run without collisions.
# Each figure is the median of interleaved rounds; a run that takes longer
# than 30 s is not repeated, and one that reaches the time limit is stopped
# and counted as missing its goals.
#
#   bench/run-shape-bench.sh [--rounds R] [--limit S] [--subject B1,B2] [--group N1,N2] [build folder]
#
# Defaults: 3 rounds, a limit of 300 s per run, subjects of 70000 and 1000000
# bytes, groups of 10000 and 100000 items; the build folder is build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/bench-lib.sh
source "$root/bench/bench-lib.sh"

usage() {
  echo "usage: $0 [--rounds R] [--limit S] [--subject B1,B2] [--group N1,N2] [build folder]"
  echo "  defaults: 3 rounds, 300 s per run, subjects of 70000,1000000 bytes, groups of 10000,100000 items"
}
rounds=3
limit=300
subjects="70000,1000000"
groups="10000,100000"
build=""
while [ $# -gt 0 ]; do
  case $1 in
    --rounds | --limit | --subject | --group)
      [ $# -ge 2 ] || { usage >&2; exit 2; }
      case $1 in
        --rounds) rounds=$2 ;;
        --limit) limit=$2 ;;
        --subject) subjects=$2 ;;
        --group) groups=$2 ;;
      esac
      shift 2
      ;;
    -h | --help) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *)
      [ -z "$build" ] || { usage >&2; exit 2; }
      build=$1
      shift
      ;;
  esac
done
two_sizes() { [[ "$1" =~ ^[1-9][0-9]*,[1-9][0-9]*$ ]] && [ "${1%,*}" -lt "${1#*,}" ]; }
if ! [[ "$rounds" =~ ^[1-9][0-9]*$ && "$limit" =~ ^[1-9][0-9]*$ ]] || ! two_sizes "$subjects" || ! two_sizes "$groups"; then
  echo "--rounds and --limit want positive numbers, --subject and --group two sizes, the smaller first" >&2
  exit 2
fi
subject_small=${subjects%,*}
subject_big=${subjects#*,}
group_small=${groups%,*}
group_big=${groups#*,}
subject_base=100
build=${build:-$root/build-bench}
build=$(mkdir -p "$build" && cd "$build" && pwd)

bench_build "$build"
bench_scratch

# --- method lists -----------------------------------------------------------------
new_name_method() { printf '{"methodname":"newname","mask":"%s","applyto":"name"}' "$1"; }
# subject_lists <bytes>: the two lists that read a subject of that many bytes.
subject_lists() {
  echo "{\"methods\":[$(new_name_method "<file content:0:$1>"),{\"methodname\":\"removepattern\",\"pattern\":\"[^a-z]\",\"regularexpressions\":true,\"applyto\":\"name\"}]}" >"$tmp/pattern$1.json"
  echo "{\"methods\":[$(new_name_method "<file content:0:$1>")]}" >"$tmp/line$1.json"
}
echo "{\"methods\":[$(new_name_method '<name>_<inc nr>')]}" >"$tmp/distinct.json"
rules=(fail ignore append_number append_imgsubsec append_pattern newname)
for rule in "${rules[@]}"; do
  pattern=""
  case $rule in append_pattern | newname) pattern=',"namecollision.pattern":"<name>"' ;; esac
  echo "{\"methods\":[$(new_name_method same)],\"namecollision.rule\":\"$rule\"$pattern}" >"$tmp/$rule.json"
done

# Every list must run (items that fail are fine: exit code 3) and give what
# it is meant to, checked on small inputs before anything is timed.
check() {
  local list=$1 dir=$2 expect=$3 out rc=0
  out=$("${brixc_env[@]}" "$brixc" -v -e "$list" -p "$dir" 2>&1) || rc=$?
  if [ "$rc" != 0 ] && [ "$rc" != 3 ] || ! grep -q -- "$expect" <<<"$out"; then
    echo "brixc did not run $list as expected (exit code $rc, looked for \"$expect\"):" >&2
    echo "$out" | grep -v '^$' | head -12 | cut -c1-200 >&2
    exit 1
  fi
}

# line <file> <bytes>: one line of that many bytes, then a line end.
line() {
  yes 'the quick brown fox, 1 jumps over 23 lazy dogs. ' | tr -d '\n' | head -c "$2" >"$1" || true
  echo >>"$1"
}
mkdir "$tmp/check"
line "$tmp/check/subject.txt" 60
subject_lists 60
check "$tmp/pattern60.json" "$tmp/check" '/thequickbrownfoxjumpsoverlazydogs'
check "$tmp/line60.json" "$tmp/check" '/the quick brown fox, 1 jumps'
rm -rf "$tmp/check"
bench_files "$tmp/check" 1 3 6
check "$tmp/distinct.json" "$tmp/check" 'IMG_000001_1\.jpg'
for rule in "${rules[@]}"; do check "$tmp/$rule.json" "$tmp/check" '/same[^"]*\.jpg"'; done

# --- the long subject ---------------------------------------------------------------
subject_keys=()
for bytes in "$subject_base" "$subject_small" "$subject_big"; do
  mkdir -p "$tmp/s$bytes"
  line "$tmp/s$bytes/subject.txt" "$bytes"
  subject_lists "$bytes"
  bench_command "s${bytes}_p" "$bytes bytes, pattern" "" "${brixc_env[@]}" "$brixc" -v -e "$tmp/pattern$bytes.json" -p "$tmp/s$bytes"
  bench_command "s${bytes}_l" "$bytes bytes, line only" "" "${brixc_env[@]}" "$brixc" -v -e "$tmp/line$bytes.json" -p "$tmp/s$bytes"
  subject_keys+=("s${bytes}_p" "s${bytes}_l")
done
echo "Timing the one-line subject: $(thousands "$subject_base"), $(thousands "$subject_small") and $(thousands "$subject_big") bytes"
bench_rounds "$rounds" "$limit" "0 3" 30 "${subject_keys[@]}"

# --- one name for every item ----------------------------------------------------------
group_keys=()
for n in "$group_small" "$group_big"; do
  echo "Creating $(thousands "$n") files in $tmp/g$n"
  bench_files "$tmp/g$n" 1 "$n" $((${#n} > 6 ? ${#n} : 6))
  bench_command "g${n}_distinct" "no collision" "" "${brixc_env[@]}" "$brixc" -v -e "$tmp/distinct.json" -p "$tmp/g$n"
  group_keys+=("g${n}_distinct")
  for rule in "${rules[@]}"; do
    bench_command "g${n}_$rule" "$rule" "" "${brixc_env[@]}" "$brixc" -v -e "$tmp/$rule.json" -p "$tmp/g$n"
    group_keys+=("g${n}_$rule")
  done
done
echo "Timing one name for $(thousands "$group_small") and $(thousands "$group_big") items, per collision rule"
bench_rounds "$rounds" "$limit" "0 3" 30 "${group_keys[@]}"

# --- report ----------------------------------------------------------------------------
# seconds <key>: the median, or ">limit" when a run was stopped.
seconds() {
  local timed_out="timedout_$1"
  if [ -n "${!timed_out}" ]; then echo ">$limit"; else printf "%.3f\n" "$(time_of "$1")"; fi
}
rounds_text() { local r; r=$(runs_of "$1"); [ "$r" = 0 ] && echo "stopped" || echo "$r"; }
goal() {
  case $1 in
    \>*) echo missed ;;
    *) awk -v v="$1" -v l="$2" 'BEGIN { print v <= l ? "met" : "missed" }' ;;
  esac
}

echo
bench_machine
echo "brixc -v; each figure the median of up to $rounds interleaved rounds (a run over 30 s is not repeated; the"
echo "limit is $limit s per run)."
echo
echo "A one-line subject read by <file content:0:B>, then remove pattern [^a-z]"
printf "  %-14s %12s %8s %16s\n" "line" "pattern, s" runs "line only, s"
for bytes in "$subject_base" "$subject_small" "$subject_big"; do
  printf "  %-14s %12s %8s %16s\n" "$(thousands "$bytes") B" "$(seconds "s${bytes}_p")" "$(rounds_text "s${bytes}_p")" \
    "$(seconds "s${bytes}_l")"
done
t_base=$(seconds "s${subject_base}_p")
t_small=$(seconds "s${subject_small}_p")
t_big=$(seconds "s${subject_big}_p")
if [[ "$t_big" == \>* ]]; then
  echo "  Time per byte at $(thousands "$subject_big") against $(thousands "$subject_small") bytes (start-up taken off), at most 1.5: stopped at the limit -> missed"
else
  # Differences under 50 ms are within a busy machine's noise: growth is only
  # judged on larger ones.
  awk -v b="$t_base" -v s="$t_small" -v l="$t_big" -v ns="$subject_small" -v nl="$subject_big" 'BEGIN {
    es = s - b; el = l - b
    if (el < 0.05) { print "met, the long line costs under 50 ms"; exit }
    if (es < 0.001) es = 0.001
    g = (el / nl) / (es / ns)
    printf "%.2f %s\n", g, g <= 1.5 ? "met" : "missed" }' |
    sed "s/^/  Time per byte at $(thousands "$subject_big") against $(thousands "$subject_small") bytes (start-up taken off), at most 1.5: /"
fi

echo
echo "One name (\"same\") for every item, per collision rule, against the same items without a collision"
printf "  %-18s" "rule"
for n in "$group_small" "$group_big"; do printf " %12s %6s %7s" "$(thousands "$n"), s" runs ratio; done
printf " %10s\n" "growth"
for rule in distinct "${rules[@]}"; do
  printf "  %-18s" "$([ "$rule" = distinct ] && echo "(no collision)" || echo "$rule")"
  for n in "$group_small" "$group_big"; do
    t=$(seconds "g${n}_$rule")
    r=$(awk -v t="$t" -v b="$(seconds "g${n}_distinct")" 'BEGIN { if (t ~ />/) print ">" ; else printf "%.2f", t / b }')
    [ "$r" = ">" ] && r=">$(awk -v l="$limit" -v b="$(seconds "g${n}_distinct")" 'BEGIN { printf "%.1f", l / b }')"
    printf " %12s %6s %7s" "$t" "$(rounds_text "g${n}_$rule")" "$r"
  done
  ts=$(seconds "g${group_small}_$rule")
  tb=$(seconds "g${group_big}_$rule")
  if [[ "$tb" == \>* || "$ts" == \>* ]]; then
    g=">"
  else
    g=$(awk -v ts="$ts" -v tb="$tb" -v ds="$(seconds "g${group_small}_distinct")" -v db="$(seconds "g${group_big}_distinct")" \
      'BEGIN { printf "%.2f", (tb / ts) / (db / ds) }')
  fi
  printf " %10s\n" "$g"
done
echo "  ratio: time over the run without collisions (goal at the largest size: at most 2);"
echo "  growth: time per item from $(thousands "$group_small") to $(thousands "$group_big") items over that of the run without collisions (goal: at most 1.5)."
echo "  Goals at $(thousands "$group_big") items:"
for rule in "${rules[@]}"; do
  tb=$(seconds "g${group_big}_$rule")
  ts=$(seconds "g${group_small}_$rule")
  if [[ "$tb" == \>* ]]; then
    ratio_goal=missed
    growth_goal=missed
  else
    ratio_goal=$(goal "$(awk -v t="$tb" -v b="$(seconds "g${group_big}_distinct")" 'BEGIN { print t / b }')" 2)
    growth_goal=$(goal "$(awk -v ts="$ts" -v tb="$tb" -v ds="$(seconds "g${group_small}_distinct")" \
      -v db="$(seconds "g${group_big}_distinct")" 'BEGIN { print (tb / ts) / (db / ds) }')" 1.5)
  fi
  printf "    %-18s within 2x: %-7s linear: %s\n" "$rule" "$ratio_goal" "$growth_goal"
done
