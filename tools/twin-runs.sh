#!/usr/bin/env bash
# Long runs of the randomised tests, for minutes rather than the seconds CI
# gives them: random batches run in test mode and for real must agree.
#
#   tools/twin-runs.sh [runs] [first seed]   (defaults: 20000 runs from seed 1000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-20000}
seed=${2:-1000}
[ -x "$root/build/tests/tests_engine" ] || "$root/tools/setup.sh" --tests
BRIXC_TWIN_RUNS=$runs BRIXC_TWIN_SEED=$seed \
  "$root/build/tests/tests_engine" --gtest_filter='TwinRun.RandomBatchesPredictTheirRealRun'
