#!/usr/bin/env bash
# Builds the tests of the sound threads (the sound output, the player and vemoplay, the key
# latency) with ThreadSanitizer into build-tsan/ (or $TSAN_BUILD_DIR) and runs them side by
# side. Any data race ends the run with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TSAN_BUILD_DIR:-build-tsan}
bash scripts/install-deps.sh
tests=(sound/sound_tests player/player_tests player/vemoplay_tests player/cross_check_tests
       latency/latency_tests)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMO_TSAN=ON >/dev/null
targets=(vemoplay)
for t in "${tests[@]}"; do targets+=("$(basename "$t")"); done
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
pids=()
for t in "${tests[@]}"; do
  "$dir/tests/$t" >"$dir/$(basename "$t").log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!tests[@]}"; do
  log="$dir/$(basename "${tests[$i]}").log"
  if wait "${pids[$i]}"; then
    echo "tsan ${tests[$i]}: $(grep -E '^\[  PASSED  \]' "$log" || echo passed)"
  else
    echo "tsan ${tests[$i]}: FAILED"
    tail -n 60 "$log"
    failed=1
  fi
done
exit $failed
