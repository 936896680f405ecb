#!/bin/bash
# Run under xvfb-run by audio_server_test: starts the tracker (VEMO) in its window with the audio
# settings of the environment, loads DIR/tone.vm2, and then either plays it with Alt+P (KEY
# "play") or plays its note with the lowest note key (KEY "note"); writes the wall time of that
# key to DIR/key_time, goes on until DIR/stop exists, then stops and quits.
set -u
vemo=$1 dir=$2 how=${3:-play}
cd "$dir"
"$vemo" --scale 1 >vemo.out 2>vemo.err &
pid=$!
win=$(timeout 60 xdotool search --sync --name "^vemo$" | head -1)
[ -n "$win" ] || { echo "the tracker window did not appear" >&2; kill $pid; exit 1; }
send() { xdotool key --window "$win" "$@"; sleep 0.3; }
sleep 0.5
send space   # past the title page
send alt+l   # load a song: the file requester
send Return
xdotool type --window "$win" tone.vm2
sleep 0.3
send Return
sleep 1
key=alt+p
[ "$how" = note ] && key=z
# Silent long enough that the audio device parks: the note key wakes it.
[ "$how" = note ] && sleep 1.5
date +%s.%N >key_time.new
xdotool key --window "$win" $key
date +%s.%N >>key_time.new
# The key went out between the two times: take the middle.
awk 'NR==1{a=$1} NR==2{printf "%.6f\n", (a+$1)/2}' key_time.new >key_time
# (At most a minute: the test writes it as soon as it has heard enough.)
for i in $(seq 600); do [ -e stop ] && break; sleep 0.1; done
[ "$how" = play ] && send x  # stop playing (in jam mode x would be a note)
send ctrl+q  # quit: the question, then yes
xdotool key --window "$win" y
wait $pid
