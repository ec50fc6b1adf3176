#!/bin/bash
# What the game costs while it waits: CPU share of one core and wakeups per second of the game's
# main thread, over a window of seconds in each of six places, in a 1x window under its own Xvfb.
#
#   tools/pacing_measure.sh GAME_DIR [DISPLAY] [SECONDS]
#     GAME_DIR  a built game folder (build/game); it is copied, never written
#     DISPLAY   an X display number that is free, default :110 (the script starts and stops it)
#     SECONDS   length of each measurement, default 10
#
# CPU is utime+stime of /proc/PID/task/PID/stat; wakeups are voluntary+nonvoluntary context
# switches of /proc/PID/task/PID/status. The game is driven with xdotool and synchronised on its
# log. At the end the last game's timing samples are shown through the replay check (qpc and tme
# near 50.00 mean the game ran at real speed).
set -u

GAME_DIR=${1:?usage: pacing_measure.sh GAME_DIR [DISPLAY] [SECONDS]}
DISP=${2:-:110}
SECONDS_EACH=${3:-10}
HZ=$(getconf CLK_TCK)

WORK=$(mktemp -d /tmp/skyhop-pacing-XXXXXX)
cp -r "$GAME_DIR"/. "$WORK"/
XVFB_PID=
GAME_PID=
KEYS_PID=
cleanup() {
  [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

Xvfb "$DISP" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=$DISP
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

log_count() { local n; n=$(grep -c -F -- "$1" "$WORK/log.txt" 2>/dev/null); echo "${n:-0}"; }
# Waits until the log holds the line at least n times (default 1); false after 30 s.
wait_log() {
  local line=$1 n=${2:-1}
  for _ in $(seq 300); do
    [ "$(log_count "$line")" -ge "$n" ] && return 0
    sleep 0.1
  done
  echo "timed out waiting for: $line; the log ends:" >&2
  tail -8 "$WORK/log.txt" >&2
  return 1
}
# Each key is held long enough for the game, which looks at the keys once a tick, to see it.
key() {
  local k
  for k in "$@"; do
    xdotool keydown "$k"
    sleep 0.12
    xdotool keyup "$k"
    sleep 0.15
  done
}

(cd "$WORK" && SKYHOP_SCALE=1 exec ./skyhop >/dev/null 2>"$WORK/stderr.txt") &
GAME_PID=$!
wait_log "MOJE MENU LOOP" || exit 1
# Without a window manager nothing gives the window the keyboard focus.
WINDOW=$(xdotool search --name "^Skyhop v" | head -1)
xdotool windowfocus --sync "$WINDOW"
sleep 1
# The first start asks for a profile name, then welcomes the player.
xdotool type --delay 80 Pacer
key Return
for _ in $(seq 100); do [ -e "$WORK/profiles/Pacer/Pacer.skp" ] && break; sleep 0.1; done
sleep 0.5
key Return
sleep 1

RESULTS=()
measure() {
  local what=$1
  local stat status u0 s0 v0 n0 u1 s1 v1 n1
  stat=($(sed 's/.*) //' "/proc/$GAME_PID/task/$GAME_PID/stat"))
  u0=${stat[11]}; s0=${stat[12]}
  v0=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$GAME_PID/task/$GAME_PID/status")
  n0=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "/proc/$GAME_PID/task/$GAME_PID/status")
  sleep "$SECONDS_EACH"
  stat=($(sed 's/.*) //' "/proc/$GAME_PID/task/$GAME_PID/stat"))
  u1=${stat[11]}; s1=${stat[12]}
  v1=$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$GAME_PID/task/$GAME_PID/status")
  n1=$(awk '/^nonvoluntary_ctxt_switches/ {print $2}' "/proc/$GAME_PID/task/$GAME_PID/status")
  local cpu wake
  cpu=$(awk -v d=$((u1 + s1 - u0 - s0)) -v hz="$HZ" -v t="$SECONDS_EACH" 'BEGIN {printf "%.1f", 100 * d / hz / t}')
  wake=$(awk -v d=$((v1 + n1 - v0 - n0)) -v t="$SECONDS_EACH" 'BEGIN {printf "%.0f", d / t}')
  RESULTS+=("| $what | $cpu | $wake |")
  echo "| $what | $cpu | $wake |" >&2
}

measure "main menu"

key Down Return
wait_log " instructions selected" || exit 1
sleep 1
measure "\"Instrukcje\" (static page)"
key Escape
sleep 1.5

# Graj, Klasyczna Gra.
key Up Return
sleep 0.5
key Return
wait_log " play started" || exit 1
# A scripted player running to and fro on the ground floor: the shaft stands still until the
# player climbs, so the game goes on for the whole measurement.
(
  end=$((SECONDS + SECONDS_EACH + 1))
  while [ $SECONDS -lt $end ]; do
    for k in Right Left; do
      xdotool keydown "$k"
      sleep 0.7
      xdotool keyup "$k"
    done
  done
) &
KEYS_PID=$!
measure "a game, played"
wait "$KEYS_PID"
KEYS_PID=
if [ "$(log_count " play ended")" -ge 1 ]; then
  echo "the game ended while it was measured" >&2
  tail -20 "$WORK/log.txt" >&2
  exit 1
fi

key p
wait_log "  game paused with pause key" || exit 1
sleep 0.5
measure "the P pause"
key a
wait_log " gra unpaused" || exit 1
# Running from wall to wall and jumping all the time climbs: the shaft starts moving and soon
# takes the player. The panel, then the after-game menu.
# Every key is let go as soon as the game has ended, so none of them closes the panel.
xdotool keydown space
for i in $(seq 400); do
  [ "$(log_count " play ended")" -ge 1 ] && break
  case $((i % 30)) in
    0) xdotool keyup Left keydown Right ;;
    15) xdotool keyup Right keydown Left ;;
  esac
  sleep 0.1
done
xdotool keyup space keyup Left keyup Right
wait_log " play ended" || exit 1
sleep 4
key Return
wait_log " replay_menu launched" || exit 1
sleep 2
key Down Return
wait_log "  view replay selected" || exit 1
measure "a watched replay"
wait_log "  replay ended after death" 1 || exit 1
sleep 4
# The replay's panel, then "Powtorka" again.
key Return
sleep 2
key Return
wait_log "  view replay selected" 2 || exit 1
sleep 1
key space
wait_log "  replay paused" || exit 1
measure "a watched replay, paused with Space"
key space

kill "$GAME_PID" 2>/dev/null
wait "$GAME_PID" 2>/dev/null
GAME_PID=

echo
echo "| where | CPU, % of one core | wakeups of the main thread per second |"
echo "|---|---|---|"
printf '%s\n' "${RESULTS[@]}"
echo
echo "Timing samples of the live game (qpc and tme per sample):"
SAMPLES=$( (cd "$WORK" && ./skyhop -check -all profiles/Pacer/replays/last_game.skr 2>/dev/null) |
  grep -o 'qpc="[0-9.]*" tme="[0-9.]*"' | sort | uniq -c)
# A sample is taken after 1000 ticks of a moving shaft without a pause; a short game has none.
echo "${SAMPLES:-none: the scripted game did not last 20 s with the shaft moving}"
