#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh [default|asan|tsan]
# The asan and tsan presets build with the sanitizers; tsan runs the solver
# tests only. Extra CMake arguments can come in AEROSTEP_CMAKE_ARGS.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/install-deps.sh
jobs=$(nproc)
# shellcheck disable=SC2086
cmake --preset "$preset" ${AEROSTEP_CMAKE_ARGS:-} >/dev/null
cmake --build --preset "$preset" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
case "$preset" in
  asan) export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ;;
  tsan) export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ;;
esac
ctest --preset "$preset" -j "$jobs"
