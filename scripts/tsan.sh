#!/usr/bin/env bash
# Builds the tests of the sound threads (the sound output, the player and vemoplay, the key
# latency) and of the MIDI input's queue between RtMidi's thread and the main thread with
# ThreadSanitizer into build-tsan/ (or $TSAN_BUILD_DIR) and runs them side by
# side. Any data race ends the run with an error.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${TSAN_BUILD_DIR:-build-tsan}
bash scripts/install-deps.sh
tests=(sound_tests player_tests vemoplay_tests cross_check_tests latency_tests midi_tests)
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEMO_TSAN=ON >/dev/null
# ThreadSanitizer's shadow memory does not fit beside the large address randomisation of some
# kernels (vm.mmap_rnd_bits 28 and up): the programs then die at start. They run without
# randomisation (setarch -R), in the build too, where the test discovery runs them.
norandom=(setarch "$(uname -m)" -R)
"${norandom[@]}" cmake --build "$dir" -j "$(nproc)" --target vemoplay "${tests[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
pids=()
for t in "${tests[@]}"; do
  # Found by name, wherever the tests' folders put it.
  exe=$(find "$dir/tests" -type f -name "$t" -perm -u+x | head -n 1)
  if [ -z "$exe" ]; then
    echo "tsan $t: not built" >&2
    exit 1
  fi
  "${norandom[@]}" "$exe" >"$dir/$t.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!tests[@]}"; do
  log="$dir/${tests[$i]}.log"
  if wait "${pids[$i]}"; then
    echo "tsan ${tests[$i]}: $(grep -E '^\[  PASSED  \]' "$log" || echo passed)"
  else
    echo "tsan ${tests[$i]}: FAILED"
    tail -n 60 "$log"
    failed=1
  fi
done
exit $failed
