#!/usr/bin/env bash
# Every performance figure of the sound side by side, in one run, with the machine's load: the
# chip's throughput (bit-exact), the resamplers' cost (ours live, the offline renders', soxr's
# HQ), the offline filter's pass band and rejection, --stems against --wav on four cores, the
# memory of short and long renders, key to sound through PulseAudio at 64, 128 and 256 frames,
# the idle processor time and a held tone on the loaded machine.
#
#   scripts/perf_figures.sh [BUILD_DIR] [HOLD_SECONDS]   (default build, 60; 600 for ten minutes)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
hold=${2:-60}
vectors=${VEMO_OPL2_VECTORS_DIR:-../shared/opl2/vectors}
tmp=$(mktemp -d /tmp/vemo_perf_XXXXXX)
trap 'rm -rf "$tmp"' EXIT
load() { cut -d' ' -f1-3 /proc/loadavg; }
section() { printf '\n== %s (load %s)\n' "$1" "$(load)"; }

echo "$(nproc) cores, load average $(load), $(date -u '+%Y-%m-%d %H:%M UTC')"

section "Chip: oplrender --bench on song60, and its output against the reference"
"$build/tools/oplrender" --bench "$vectors/song60.txt" 3
"$build/tools/oplrender" "$vectors/song60.txt" "$tmp/song60.s16"
if zcat "$vectors/song60.s16.gz" | cmp -s - "$tmp/song60.s16"; then echo "bit-exact: yes"; else
  echo "bit-exact: NO"; fi

section "Resamplers: time per second of output (live, offline, soxr HQ)"
"$build/tests/platform/sound_bench" --benchmark_min_time=0.5 2>/dev/null |
  grep -E "^(live|offline|soxr)"

section "Offline filter on tones (gain, images, aliases)"
"$build/tests/platform/sound_tests" --gtest_filter='OfflineResampler.Flat*' |
  grep -E "Hz out|OK|FAILED"

section "--stems against --wav, 180 s of the demo song on cores 0-3, 10 runs interleaved"
"$build/tools/make_demo_song" "$tmp/demo.vm2" >/dev/null
player="$build/player/vemoplay"
shm=$(mktemp -d /dev/shm/vemo_perf_XXXXXX)
declare -A times
for run in $(seq 10); do
  # Into memory (the render's own cost) and onto the disk (with the files' syncs).
  for where in "$shm" "$tmp"; do
    for what in wav stems; do
      out="$where/out.wav"
      [ "$what" = stems ] && out="$where/stems"
      start=$EPOCHREALTIME
      taskset -c 0-3 "$player" "$tmp/demo.vm2" --seconds 180 --no-progress "--$what" "$out" \
        >/dev/null 2>&1
      times[$what $where]+="$(echo "$EPOCHREALTIME - $start" | bc) "
    done
  done
done
rm -rf "$shm"
for where in "$shm" "$tmp"; do
  for what in wav stems; do
    echo "${times[$what $where]}" | tr ' ' '\n' | grep -v '^$' | sort -n |
      awk -v w="$what" -v d="$([ "$where" = "$shm" ] && echo memory || echo disk)" \
        '{a[NR]=$1} END {printf "--%-6s into %-6s min %.3f s, median %.3f s\n", w, d, a[1], a[int((NR+1)/2)]}'
  done
done

section "Memory: largest resident size of a 60 s and a 1200 s render"
for seconds in 60 1200; do
  for what in wav stems; do
    out="$tmp/out.wav"
    [ "$what" = stems ] && out="$tmp/stems"
    kb=$(/usr/bin/time -f %M "$player" "$tmp/demo.vm2" --seconds "$seconds" --no-progress \
      "--$what" "$out" 2>&1 >/dev/null | tail -1)
    echo "--$what, $seconds s: $kb KB"
  done
done

section "Key to sound through PulseAudio (12 presses each; awake, then after the device parked)"
python3 scripts/key_to_sound.py --build "$build" --frames 64,128,256 --verbose
python3 scripts/key_to_sound.py --build "$build" --frames 0 --gap 1.5 --verbose
# The smaller server buffer that meets 8 ms, for comparison (it breaks more often under load).
python3 scripts/key_to_sound.py --build "$build" --frames 64 --pulse-ms 4 --verbose

section "Key and MIDI note to sound, taking turns (a private JACK server at three periods)"
python3 scripts/key_to_sound.py --build "$build" --frames 0 --midi --jack-period 32,64,256 --verbose

section "Idle with the audio device open"
python3 scripts/key_to_sound.py --build "$build" --frames 0 --idle 20

section "A held tone for $hold s at the default set-up, the machine loaded"
python3 scripts/key_to_sound.py --build "$build" --frames 0 --hold "$hold" --load |
  cut -c1-400
