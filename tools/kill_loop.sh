#!/usr/bin/env bash
# The kill -9 loop, run by hand for its figures (not a test: it depends on the machine's timing).
# vemo runs headless on a session that saves its song (Alt+S), autosaves (60 s of machine time
# with a change) and writes VEMO.cfg (Alt+C, Save Config) over and over, and is killed with
# SIGKILL at a random moment. After every kill:
#   - the song file loads whole, VEMO.cfg holds exactly what was written, and every recovery
#     file is offered and comes back (each checked by a vemo of its own);
#   - the next start leaves nothing of the killed one: no temporary of its saves, no recovery
#     file or lock (its recovery file is offered and taken back with y).
# Usage: tools/kill_loop.sh [KILLS]   (default 200; VEMO=path of the vemo binary)
set -euo pipefail
kills=${1:-200}
root=$(cd "$(dirname "$0")/.." && pwd)
vemo=${VEMO:-$root/build/editor/vemo}
work=$(mktemp -d /tmp/vemo_kill_loop.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p state check
# Nothing outside the work folder: the state folder (recovery files) and the configuration
# folder (VEMO.cfg, written there when the start folder holds none) are its own.
export XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
config=$work/config/vemo/VEMO.cfg
cp "$root/examples/arpeggio_street.vm2" street.vm2

# The session: the offer of the last one's file answered (y; a note when nothing is offered),
# then saves, autosaves and configuration saves in turn.
{
  echo "key y"
  echo "screen started.txt"
  echo "load street.vm2"
  echo "key alt+s"
  for i in $(seq 1 10); do echo "key backspace"; done # the offered street.VM2
  echo "type song.vm2"
  echo "key enter"
  for i in $(seq 1 40); do
    echo "key q"
    echo "key alt+s"
    echo "key enter"
    echo "key w"
    echo "wait 61000"
    echo "key alt+c"
    echo "key down"
    echo "key down"
    echo "key down"
    echo "key enter"
    echo "key esc"
    echo "key esc"
  done
} >session.txt
config_text=$(printf '\r\n\r\n\r\n' | od -An -tx1 | tr -d ' \n')

# How long a whole session takes here: the kills fall anywhere within it.
start_ns=$(date +%s%N)
"$vemo" --headless --script session.txt >/dev/null 2>&1 || true
session_ms=$(( ($(date +%s%N) - start_ns) / 1000000 + 1 ))
rm -rf state/* config song.vm2 started.txt

damaged=0 leftovers=0 left_by_kill=0 songs=0 configs=0 recoveries=0
check_song() { # FILE: loads whole
  local err
  err=$(cd check && printf 'load %s\n' "$1" >s.txt &&
        XDG_STATE_HOME=$work/check/state XDG_CONFIG_HOME=$work/check/config "$vemo" --headless --script s.txt 2>&1 >/dev/null || true)
  rm -rf check/state
  if grep -q "^load " <<<"$err"; then echo "damaged song $1: $err"; damaged=$((damaged + 1)); fi
}
check_recovery() { # FILE: offered and brought back
  mkdir -p check/state/vemo
  cp "$1" check/state/vemo/recovery-999999999.vmr
  (cd check && printf 'screen offer.txt\nkey y\nscreen after.txt\n' >s.txt &&
   XDG_STATE_HOME=$work/check/state XDG_CONFIG_HOME=$work/check/config "$vemo" --headless --script s.txt >/dev/null 2>&1 || true)
  if ! sed -n 4p check/offer.txt | grep -q "^Recover unsaved song" ||
     sed -n 4p check/after.txt | grep -q "Error"; then
    echo "damaged recovery file $1"
    damaged=$((damaged + 1))
  fi
  rm -rf check/state check/offer.txt check/after.txt
}

previous=""
for k in $(seq 1 "$kills"); do
  rm -f started.txt
  "$vemo" --headless --script session.txt >/dev/null 2>&1 &
  pid=$!
  # The next start has taken back or cleared everything the last killed one left.
  if [ -n "$previous" ]; then
    for _ in $(seq 1 2000); do [ -e started.txt ] && break; sleep 0.005; done
    left=$(find . -name ".vemo-save-$previous-*" -o -name "recovery-$previous.*" | wc -l)
    if [ "$left" -ne 0 ]; then
      echo "after kill $((k - 1)): $left files of process $previous left after the next start"
      leftovers=$((leftovers + left))
    fi
  fi
  sleep "$(awk -v r="$RANDOM" -v ms="$session_ms" 'BEGIN { printf "%.3f", r / 32768 * ms / 1000 }')"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -n "$(find . -name ".vemo-save-$pid-*")" ]; then left_by_kill=$((left_by_kill + 1)); fi
  if [ -e song.vm2 ]; then check_song "$work/song.vm2"; songs=$((songs + 1)); fi
  if [ -e "$config" ]; then
    configs=$((configs + 1))
    if [ "$(od -An -tx1 "$config" | tr -d ' \n')" != "$config_text" ]; then
      echo "damaged VEMO.cfg after kill $k"
      damaged=$((damaged + 1))
    fi
  fi
  for r in state/vemo/recovery-*.vmr; do
    [ -e "$r" ] || continue
    check_recovery "$r"
    recoveries=$((recoveries + 1))
  done
  previous=$pid
done

# One more start clears what the last kill left.
printf 'key n\nscreen started.txt\n' >last.txt
"$vemo" --headless --script last.txt >/dev/null 2>&1 || true
remaining=$(find . -name ".vemo-save-*" -o -name "recovery-*.lock" | wc -l)

echo "kills: $kills (session of about $session_ms ms, killed at a random moment in it)"
echo "kills that left a temporary file behind: $left_by_kill"
echo "files checked after the kills: $songs song files, $configs VEMO.cfg, $recoveries recovery files"
echo "damaged files: $damaged"
echo "files of a killed tracker left after the next start: $leftovers (at the very end: $remaining)"
[ "$damaged" -eq 0 ] && [ "$leftovers" -eq 0 ] && [ "$remaining" -eq 0 ]
