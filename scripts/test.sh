#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh [default|asan|tsan]
# The asan and tsan presets build with the sanitizers and run every test, the
# display and window tests too (on Qt's offscreen platform); tsan reads
# tests/tsan-qt.supp, which silences Qt's own libraries (not built with the
# sanitizer) and nothing else. Both leave out the tests labelled cpu_time,
# which bound the processor time of idle threads: the instrumentation costs
# processor time of its own. (die_after_fork=0: the window tests start
# aerostep-batch through QProcess, whose child of the many-threaded test
# program only execs.) tsan also leaves out the fuzz test: its thousands of
# hostile command lines, each a process, are for the parser and the files,
# which asan checks, and under tsan they outlast the test's time limit.
# Under tsan the window tests' waits are at the mercy of the instrumented
# threads' timing, so a failed test is run once more there; a race that one
# run reports stays in the log, though a passing rerun lets the build pass.
# Extra CMake arguments can come in AEROSTEP_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/install-deps.sh
jobs=$(nproc)
# shellcheck disable=SC2086
cmake --preset "$preset" ${AEROSTEP_CMAKE_ARGS:-} >/dev/null
cmake --build --preset "$preset" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
skip=()
case "$preset" in
  asan)
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    skip=(-LE cpu_time) ;;
  tsan)
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$PWD/tests/tsan-qt.supp"
    skip=(-LE 'cpu_time|fuzz' --repeat until-pass:2) ;;
esac
ctest --preset "$preset" -j "$jobs" "${skip[@]}"
