#!/usr/bin/env bash
# Runs the built tests as on a loaded machine: twice as many tests at once as there are cores,
# while as many busy processes (at nice 10, or LOAD_NICE) compete for the cores. The suite must pass so:
# every test has its own folders, displays and servers and waits on events, not on times.
# BUILD_DIR (default build) names the build; the arguments go to ctest (-R NAME, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${BUILD_DIR:-build}
cores=$(nproc)
busy=()
stop_busy() { kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for ((i = 0; i < cores; i++)); do
  nice -n "${LOAD_NICE:-10}" bash -c 'while :; do :; done' &
  busy+=($!)
done
ctest --test-dir "$dir" --output-on-failure --timeout 300 -j $((2 * cores)) "$@"
