#!/bin/bash
# What the game costs while it waits: CPU share of one core and wakeups per second of the whole
# game process, over a window of seconds in each of six places, in a window under its own Xvfb,
# once at each window scale (1x, then 2x, the default on a large desktop).
#
#   tools/pacing_measure.sh GAME_DIR [DISPLAY] [SECONDS]
#     GAME_DIR  a built game folder (build/game); it is copied, never written
#     DISPLAY   an X display number that is free, default :110 (the script starts and stops it)
#     SECONDS   length of each measurement, default 10
#   SCALES="1 2" (the default) names the window scales to measure.
#
# CPU is utime+stime of every thread (/proc/PID/task/*/stat): a battery pays for the whole
# process. Beside it the main thread's share and the busiest other thread's (the library's
# background thread, which reads the X input and mixes the sound), by name. Wakeups are
# voluntary+nonvoluntary context switches of every thread. The game is driven with xdotool and
# synchronised on its log. At the end the last game's timing samples are shown through the replay
# check (qpc and tme near 50.00 mean the game ran at real speed).
set -u

GAME_DIR=${1:?usage: pacing_measure.sh GAME_DIR [DISPLAY] [SECONDS]}
DISP=${2:-:110}
SECONDS_EACH=${3:-10}
HZ=$(getconf CLK_TCK)

WORK=
XVFB_PID=
GAME_PID=
KEYS_PID=
cleanup() {
  [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  [ -n "$WORK" ] && rm -rf "$WORK"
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

ALL_RESULTS=()
measure_at_scale() {
SCALE=$1
WORK=$(mktemp -d /tmp/skyhop-pacing-XXXXXX)
cp -r "$GAME_DIR"/. "$WORK"/
(cd "$WORK" && SKYHOP_SCALE=$SCALE exec ./skyhop >/dev/null 2>"$WORK/stderr.txt") &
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

# One line per thread: id, name, ticks of CPU (utime+stime), context switches.
threads() {
  local t
  for t in /proc/"$GAME_PID"/task/*; do
    printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
      "$(sed 's/.*) //' "$t/stat" | awk '{print $12 + $13}')" \
      "$(awk '/ctxt_switches/ {n += $2} END {print n}' "$t/status")"
  done 2>/dev/null
}
RESULTS=()
measure() {
  local what=$1 before after
  before=$(threads)
  sleep "$SECONDS_EACH"
  after=$(threads)
  local line
  line=$(awk -v hz="$HZ" -v t="$SECONDS_EACH" -v main="$GAME_PID" '
    NR == FNR { cpu[$1] = $3; sw[$1] = $4; next }
    { d = $3 - cpu[$1]; total += d; wake += $4 - sw[$1]
      if ($1 == main) own = d; else if (d >= top) { top = d; name = $2 } }
    END { printf "%.1f | %.1f | %.1f (%s) | %.0f", 100 * total / hz / t, 100 * own / hz / t,
            100 * top / hz / t, name, wake / t }' <(echo "$before") <(echo "$after"))
  RESULTS+=("| ${SCALE}x | $what | $line |")
  echo "| ${SCALE}x | $what | $line |" >&2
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

ALL_RESULTS+=("${RESULTS[@]}")
echo "Timing samples of the live game at ${SCALE}x (qpc and tme per sample):"
SAMPLES=$( (cd "$WORK" && ./skyhop -check -all profiles/Pacer/replays/last_game.skr 2>/dev/null) |
  grep -o 'qpc="[0-9.]*" tme="[0-9.]*"' | sort | uniq -c)
# A sample is taken after 1000 ticks of a moving shaft without a pause; a short game has none.
echo "${SAMPLES:-none: the scripted game did not last 20 s with the shaft moving}"
rm -rf "$WORK"
WORK=
}

for scale in ${SCALES:-1 2}; do
  measure_at_scale "$scale" || exit 1
done
echo
echo "| scale | where | CPU of the process, % of one core | main thread | busiest other thread | wakeups of the process per second |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${ALL_RESULTS[@]}"
