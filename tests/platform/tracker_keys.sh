#!/bin/bash
# Run by audio_server_test on an X server of the test's own (DISPLAY): starts the tracker (VEMO)
# in its window with the audio settings of the environment and DIR/tone.vm2 named on its command
# line, and then either plays it with Alt+P (KEY "play") or plays its note with the lowest note
# key (KEY "note"); writes the wall time of that key to DIR/key_time, goes on until DIR/stop
# exists, then ends the tracker. Each step waits for what the tracker shows (its window, then the
# song's name in the window's title once the song is loaded), never for a guessed time: the
# keys of one window reach the tracker in the order they were sent.
set -u
vemo=$1 dir=$2 how=${3:-play}
cd "$dir"
"$vemo" --scale 1 tone.vm2 >vemo.out 2>vemo.err &
pid=$!
fail() { echo "$1" >&2; kill $pid 2>/dev/null; exit 1; }
win=$(timeout 60 xdotool search --sync --name "^vemo$" | head -1)
[ -n "$win" ] || fail "the tracker window did not appear"
xdotool key --window "$win" space # past the title page
timeout 60 xdotool search --sync --name "^vemo - tone" >/dev/null || fail "the song was not loaded"
key=alt+p
[ "$how" = note ] && key=z
# Silent long enough that the audio device parks: the note key wakes it (only the latency that
# the test prints depends on this).
[ "$how" = note ] && sleep 1.5
date +%s.%N >key_time.new
xdotool key --window "$win" $key
date +%s.%N >>key_time.new
# The key went out between the two times: take the middle.
awk 'NR==1{a=$1} NR==2{printf "%.6f\n", (a+$1)/2}' key_time.new >key_time
# The test writes the file as soon as it has heard enough (at most a few minutes).
for i in $(seq 3000); do [ -e stop ] && break; sleep 0.1; done
# The stop signal ends the tracker through its exit chain (code 128 + 15): no key has to wait
# for a question to be on the screen.
kill -TERM $pid
wait $pid
code=$?
[ $code -eq 143 ] || fail "the tracker ended with $code"
