#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan) into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs every target for SECONDS (default 20) from its saved inputs in
# tests/data/fuzz/NAME/, several side by side. Ends with an error when any target finds a fault;
# its log and the input that failed are kept in the work folder it names.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=${FUZZ_BUILD_DIR:-build-fuzz}
bash scripts/install-deps.sh
targets=()
for d in tests/data/fuzz/*/; do targets+=("$(basename "$d")"); done
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DVEMO_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

root=$PWD
work=$(mktemp -d /tmp/vemo_fuzz.XXXXXX)
run_one() { # NAME: one target in a corpus folder of its own, its seeds read only
  local name=$1
  mkdir -p "$work/$name/corpus" "$work/$name/found"
  local max_len=4096
  [ "$name" = module_import ] && max_len=70000
  [ "$name" = recovery_file ] && max_len=200000 # one pattern is 2880 bytes, all 64 about 190 KB
  [ "$name" = op2_bank ] && max_len=16384 # a whole GENMIDI bank, in a WAD
  if (cd "$work/$name" && "$root/$dir/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -timeout=10 -max_len=$max_len -print_final_stats=1 -artifact_prefix="$work/$name/found/" \
        "$work/$name/corpus" "$root/tests/data/fuzz/$name" >"$work/$name/log" 2>&1); then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
    cov=$(grep -oE 'cov: [0-9]+' "$work/$name/log" | tail -1)
    echo "fuzz $name: ${runs:-?} runs, ${cov:-cov: ?}, nothing found"
  else
    echo "fuzz $name: FAILED (log and input in $work/$name)"
    tail -n 40 "$work/$name/log"
    return 1
  fi
}
export -f run_one
export root work dir seconds
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}'
rm -rf "$work"
