#!/bin/bash
# A long run of the real game in a window, played from the keyboard through its own menus: a
# classic game (climb with held keys, then let the character fall), the game-over panel, the
# after-game menu (every other game saves its replay), the replay browser and a replay watched to
# its end, back to the main menu, and again until the time is up. Every minute the game's memory
# (VmRSS, VmHWM), its open file descriptors and threads go into a CSV; at the end the game is
# quit through its menus and a summary is printed.
#
#   tools/soak.sh [options] DURATION          DURATION: 30m, 1h, 90s or plain seconds
#     --asan            play a game built with AddressSanitizer (configured and built in
#                       build-soak-asan); any sanitizer report on its stderr fails the soak
#     --build DIR       the build folder whose game/ is played (default: build)
#     --display :N      play on this X display (default: a private Xvfb)
#     --interval S      seconds between memory samples (default: 60)
#     --warmup S        samples before this are the warm-up (default: a sixth of the run, at most 300)
#     --max-growth KB   largest allowed VmRSS growth after the warm-up (default: 4096)
#     --out DIR         where the CSV, the game's log and stderr go (default: BUILD/soak-DATE)
#
# Exits non-zero when the game died, when memory grew beyond --max-growth after the warm-up (not
# checked under --asan: its quarantine holds freed memory on purpose), when file descriptors or
# threads grew, when no game or no replay completed, or when the sanitizer reported anything.
# The game's folder is a fresh copy in a temporary folder: the player's files are never touched.
set -u

usage() { sed -n '8,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
asan=0
build_dir=
display=
interval=60
warmup=
max_growth_kb=4096
out=
duration=
while [ $# -gt 0 ]; do
  case "$1" in
    --asan) asan=1 ;;
    --build) build_dir=$2; shift ;;
    --display) display=$2; shift ;;
    --interval) interval=$2; shift ;;
    --warmup) warmup=$2; shift ;;
    --max-growth) max_growth_kb=$2; shift ;;
    --out) out=$2; shift ;;
    -h|--help) usage ;;
    -*) echo "soak: unknown option $1" >&2; usage ;;
    *) duration=$1 ;;
  esac
  shift
done
[ -n "$duration" ] || usage
case "$duration" in
  *h) duration_s=$(( ${duration%h} * 3600 )) ;;
  *m) duration_s=$(( ${duration%m} * 60 )) ;;
  *s) duration_s=${duration%s} ;;
  *) duration_s=$duration ;;
esac
case "$duration_s" in ''|*[!0-9]*) echo "soak: bad duration '$duration'" >&2; exit 2 ;; esac
for n in "$interval" "$max_growth_kb" ${warmup:+"$warmup"}; do
  case "$n" in ''|*[!0-9]*) echo "soak: '$n' is not a whole number" >&2; exit 2 ;; esac
done
[ "$interval" -gt 0 ] || interval=1
if [ -z "$warmup" ]; then
  warmup=$(( duration_s / 6 ))
  [ "$warmup" -gt 300 ] && warmup=300
fi
for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "soak: $tool is missing (xdotool, imagemagick)" >&2; exit 2; }
done

# The game to play.
if [ "$asan" = 1 ]; then
  build_dir=${build_dir:-$root/build-soak-asan}
  echo "== building the game with AddressSanitizer in $build_dir"
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DSKYHOP_SANITIZE=ON >/dev/null || exit 2
  cmake --build "$build_dir" -j 2 --target game_folder >"$build_dir/soak-build.log" 2>&1 ||
    { tail -30 "$build_dir/soak-build.log"; exit 2; }
else
  build_dir=${build_dir:-$root/build}
fi
game_dir=$build_dir/game
[ -x "$game_dir/skyhop" ] && [ -d "$game_dir/data" ] ||
  { echo "soak: no game in $game_dir (cmake --build $build_dir --target game_folder)" >&2; exit 2; }
out=${out:-$build_dir/soak-$(date +%Y%m%d-%H%M%S)}
mkdir -p "$out" || exit 2
out=$(cd "$out" && pwd)

work=$(mktemp -d /tmp/skyhop-soak-XXXXXX) || exit 2
cp -r "$game_dir/." "$work/"
rm -f "$work/log.txt" "$work/skyhop.cfg"
rm -rf "$work/profiles" "$work/replays"
log=$work/log.txt
csv=$out/memory.csv
events=$out/events.txt
: >"$events"

game_pid=
xvfb_pid=
sampler_pid=
cleanup() {
  [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill -9 "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  fi
  [ -f "$log" ] && cp "$log" "$out/log.txt"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$display" ]; then
  n=91
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  display=:$n
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >"$out/xvfb.txt" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi
export DISPLAY=$display

note() { echo "$(date +%H:%M:%S) $*" | tee -a "$events"; }

# --- driving the game ------------------------------------------------------------------------

games=0 replays=0 saved=0 recoveries=0
menu_index=0  # where the main menu's cursor is: 0 "Graj" after a game, 4 "Powtorka" after a replay

alive() { kill -0 "$game_pid" 2>/dev/null; }
died() {
  note "the game died"
  wait "$game_pid" 2>/dev/null
  echo "game exit status: $?" >>"$events"
  game_pid=
  finish 1
}
count() {
  local n
  n=$(grep -cF -- "$1" "$log" 2>/dev/null)
  echo "${n:-0}"
}
keydown() { xdotool keydown "$1" 2>/dev/null; }
keyup() { xdotool keyup "$1" 2>/dev/null; }
# The game polls key[] every tick: a key is held long enough to be seen.
press() { keydown "$1"; sleep "${2:-0.15}"; keyup "$1"; }
tap() { press "$1"; sleep 0.3; }
release_all() { for k in space Left Right Up Down Return Escape; do keyup "$k"; done; }
counters() { echo "$games $replays $saved $recoveries" >"$out/.counters.tmp" && mv "$out/.counters.tmp" "$out/counters"; }

# wait_for LINE TIMES TIMEOUT_S [KEY RETRY_MS]: until LINE is in the log TIMES times, pressing KEY
# every RETRY_MS while it is not. False after the timeout.
wait_for() {
  local line=$1 times=$2 limit=$(( SECONDS + $3 )) key=${4:-} retry_ms=${5:-1000}
  local next_retry=$(( $(date +%s%N) / 1000000 + retry_ms ))
  while [ "$(count "$line")" -lt "$times" ]; do
    alive || died
    [ "$SECONDS" -ge "$limit" ] && return 1
    if [ -n "$key" ] && [ "$(( $(date +%s%N) / 1000000 ))" -ge "$next_retry" ]; then
      press "$key"
      next_retry=$(( $(date +%s%N) / 1000000 + retry_ms ))
    fi
    sleep 0.1
  done
  return 0
}

# Where the game is, read from its whole log: main (the main menu), live, again (a new game from
# the after-game menu), replay (one chosen in the browser), lastview (the last game watched from
# the after-game menu), panel_live, panel_replay, panel_lastview, aftergame, browser, hiscores,
# instructions or credits. A replay leaves the browser's state behind, and the browser left with
# Escape writes nothing: "browser" may be the main menu.
state() {
  awk '
    BEGIN { s = "main" }
    /MOJE MENU LOOP/ { s = "main" }
    / new game selected/ { s = "live" }
    /  play again selected/ { s = "again" }
    /Running replay\./ { s = "replay" }
    / load replay selected/ { s = "browser" }
    /  view replay selected/ { s = "lastview" }
    / play ended/ { if (s == "live" || s == "replay" || s == "lastview") s = "panel_" s }
    / replay_menu launched/ { s = "aftergame" }
    / freeing custom data/ {
      if (s == "lastview" || s == "panel_lastview") s = "aftergame"
      else if (s == "again") s = "live"
      else if (s == "replay" || s == "panel_replay") s = "main_after_replay"
      else s = "main"
    }
    / high scores selected/ { s = "hiscores" }
    / instructions selected/ { s = "instructions" }
    /Showing credits/ { s = "credits" }
    END { print s }' "$log" 2>/dev/null
}

# A step got stuck: back to the main menu from wherever the log says the game is, and count it.
# Escape never starts anything: it pauses and then quits a game, quits a replay, closes a panel
# and walks to the way back of a menu. Only the main menu is never sent an Escape.
recover() {
  recoveries=$((recoveries + 1))
  counters
  note "recovery $recoveries: $1 (in state $(state))"
  local pass ended freed
  for pass in 1 2 3 4 5 6; do
    release_all
    ended=$(count ' play ended') freed=$(count ' freeing custom data')
    case "$(state)" in
      main) menu_index=0; break ;;
      main_after_replay) menu_index=4; break ;;
      live|again|replay|lastview) wait_for ' play ended' $((ended + 1)) 15 Escape 1500 ;;
      panel_*|aftergame) wait_for ' freeing custom data' $((freed + 1)) 20 Escape 1500 ;;
      browser) press Escape; sleep 1.5; menu_index=4; break ;;
      hiscores) press Escape; sleep 1.5; menu_index=3; break ;;
      instructions) press Escape; sleep 1.5; menu_index=1; break ;;
      credits) note "the game is leaving through the credits: the menus were lost"; finish 1 ;;
    esac
  done
  note "recovered to the main menu (state $(state))"
  sleep 1.5
}

# From the main menu's cursor to item TARGET.
menu_to() {
  local target=$1
  while [ "$menu_index" -lt "$target" ]; do tap Down; menu_index=$((menu_index + 1)); done
  while [ "$menu_index" -gt "$target" ]; do tap Up; menu_index=$((menu_index - 1)); done
}

first_run() {
  wait_for 'MOJE MENU LOOP' 1 120 || { note "the game did not reach its menu"; finish 1; }
  # The first-run dialog's white panel over the menu.
  local shot=$work/shot.png wid i
  for i in $(seq 1 100); do
    wid=$(xdotool search --name '^Skyhop v1.4$' 2>/dev/null | head -1)
    if [ -n "$wid" ] && import -window "$wid" "$shot" 2>/dev/null; then
      [ "$(convert "$shot" -crop 1x1+300+230 -depth 8 -format '%[fx:int(255*r)] %[fx:int(255*g)]' info: 2>/dev/null)" = "255 255" ] && break
    fi
    sleep 0.3
  done
  xdotool windowfocus --sync "$wid" 2>/dev/null
  for k in S o a k; do press "$k" 0.08; done
  press Return 0.08
  for i in $(seq 1 100); do [ -f "$work/profiles/Soak/Soak.skp" ] && break; alive || died; sleep 0.2; done
  [ -f "$work/profiles/Soak/Soak.skp" ] || { note "the first-run dialog made no profile"; finish 1; }
  sleep 0.8
  press Return  # the welcome notice
  sleep 1
}

# Climb: jump all the time and run across the shaft, turning every second, then let go and fall.
# A death while climbing lets go at once, so no held key answers the game-over panel.
climb_until_the_end() {
  local ended=$1 round turn slice side climb=$(( 6 + (games * 7) % 20 ))
  for round in 1 2 3 4; do
    keydown space
    for turn in $(seq 1 "$climb"); do
      [ $((turn % 2)) = 1 ] && side=Left || side=Right
      keydown "$side"
      for slice in 1 2 3 4 5 6 7 8 9 10; do
        sleep 0.1
        if [ "$(count ' play ended')" -ge "$ended" ]; then keyup "$side"; keyup space; return 0; fi
      done
      keyup "$side"
      alive || died
    done
    keyup space
    wait_for ' play ended' "$ended" 60 && return 0
    climb=16
  done
  return 1
}

play_a_game() {
  local started ended menus freed
  started=$(count ' play started') ended=$(count ' play ended')
  menus=$(count ' replay_menu launched') freed=$(count ' freeing custom data')
  menu_to 0
  # Return opens "Graj", the next one chooses "Klasyczna Gra".
  wait_for ' play started' $((started + 1)) 30 Return 1000 || { recover "no game started"; return; }
  climb_until_the_end $((ended + 1)) || { recover "the game did not end"; return; }
  # The panel slides in; Return closes it (and a start-floor notice).
  wait_for ' replay_menu launched' $((menus + 1)) 40 Return 2500 || { recover "no after-game menu"; return; }
  release_all
  sleep 0.8
  if [ $((games % 2)) = 0 ]; then save_the_replay || { recover "the replay was not saved"; return; }; fi
  # Escape walks to "Moje Menu", the next one chooses it.
  wait_for ' freeing custom data' $((freed + 1)) 20 Escape 1200 || { recover "the after-game menu did not close"; return; }
  menu_index=0
  games=$((games + 1))
  counters
  sleep 1.5  # the menu fades in
}

saved_files() { find "$work/profiles/Soak/replays" -name '*.skr' ! -name 'last_game.skr' ! -name '*_best_*' 2>/dev/null | wc -l; }

# "Zapisz pow.": the proposed file name gets the game's number, Return twice saves.
save_the_replay() {
  local selected before
  selected=$(count '  save replay selected') before=$(saved_files)
  tap Down
  tap Down
  wait_for '  save replay selected' $((selected + 1)) 10 Return 1000 || return 1
  sleep 0.5
  for k in s $(echo "$games" | sed 's/./& /g'); do press "$k" 0.08; done
  local limit=$(( SECONDS + 20 ))
  while [ "$(saved_files)" -le "$before" ]; do
    alive || died
    [ "$SECONDS" -ge "$limit" ] && return 1
    press Return
    sleep 1.5
  done
  saved=$((saved + 1))
  sleep 0.5
  press Return  # "Replay saved."
  sleep 0.8
}

watch_a_replay() {
  local selected running started deaths ended freed k
  selected=$(count ' load replay selected') running=$(count 'Running replay.') started=$(count ' play started')
  deaths=$(count '  replay ended after death') ended=$(count ' play ended') freed=$(count ' freeing custom data')
  menu_to 4
  wait_for ' load replay selected' $((selected + 1)) 10 Return 1500 || { recover "the browser did not open"; return; }
  sleep 1
  # The parent folder is listed first; the replays after it, a different one each time.
  for k in $(seq 1 $(( 1 + replays % 3 ))); do tap Down; done
  wait_for 'Running replay.' $((running + 1)) 10 Return 1500 || { recover "no replay chosen"; return; }
  menu_index=4
  wait_for ' play started' $((started + 1)) 30 || { recover "the replay did not start"; return; }
  if [ $((replays % 2)) = 1 ]; then
    # Fast-forward for a while.
    sleep 2
    keydown Right
    sleep 3
    keyup Right
  fi
  wait_for '  replay ended after death' $((deaths + 1)) 600 || { recover "the replay did not end"; return; }
  wait_for ' play ended' $((ended + 1)) 20 || { recover "no panel after the replay"; return; }
  wait_for ' freeing custom data' $((freed + 1)) 40 Return 2000 || { recover "the replay's panel did not close"; return; }
  replays=$((replays + 1))
  counters
  sleep 1.5
}

# The main menu's "Wyjdz": Escape walks there and the next Escape chooses it, wherever the cursor
# was; then Escape leaves the credits.
quit_through_the_menus() {
  wait_for 'Showing credits' 1 15 Escape 1500 || { note "the menu did not offer the credits"; return 1; }
  local i
  for i in $(seq 1 60); do
    alive || return 0
    press Escape
    sleep 1
  done
  return 1
}

# --- memory ----------------------------------------------------------------------------------

sample() {
  local status rss hwm threads fds c
  status=$(cat "/proc/$game_pid/status" 2>/dev/null) || return 1
  rss=$(echo "$status" | awk '/^VmRSS:/ {print $2}')
  hwm=$(echo "$status" | awk '/^VmHWM:/ {print $2}')
  threads=$(echo "$status" | awk '/^Threads:/ {print $2}')
  fds=$(ls "/proc/$game_pid/fd" 2>/dev/null | wc -l)
  c=$(cat "$out/counters" 2>/dev/null || echo "0 0 0 0")
  echo "$(( $(date +%s) - start_time )),$rss,$hwm,$fds,$threads,${c// /,}" >>"$csv"
}

sampler() {
  while kill -0 "$game_pid" 2>/dev/null; do
    sleep "$interval"
    sample
  done
}

summary() {
  [ -s "$csv" ] || { echo "no memory samples"; return 1; }
  awk -F, -v warmup="$warmup" -v limit="$max_growth_kb" -v asan="$asan" '
    NR == 1 { next }
    {
      n++; t = $1; rss = $2; hwm = $3; fds = $4; thr = $5
      if (n == 1) { rss0 = rss; fds0 = fds; thr0 = thr; t0 = t }
      if (!w && t >= warmup) { w = 1; rssw = rss; fdsw = fds; thrw = thr; tw = t }
      if (rss > rssmax) rssmax = rss
      if (fds > fdsmax) fdsmax = fds
      last_rss = rss; last_fds = fds; last_thr = thr; last_hwm = hwm; tl = t
      games = $6; replays = $7; saved = $8; rec = $9
    }
    END {
      if (!w) { rssw = rss0; fdsw = fds0; thrw = thr0; tw = t0 }
      printf "samples %d over %d s (warm-up %d s)\n", n, tl, tw
      printf "VmRSS kB: first %d, after warm-up %d, last %d, max %d; growth after warm-up %+d (limit %d)\n", rss0, rssw, last_rss, rssmax, last_rss - rssw, limit
      printf "VmHWM kB: last %d\n", last_hwm
      printf "open fds: first %d, after warm-up %d, last %d, max %d\n", fds0, fdsw, last_fds, fdsmax
      printf "threads: first %d, last %d\n", thr0, last_thr
      printf "games %d, replays saved %d, replays watched %d, recoveries %d\n", games, saved, replays, rec
      bad = 0
      if (!asan && last_rss - rssw > limit) { print "FAIL: memory grew after the warm-up"; bad = 1 }
      if (last_fds > fdsw) { print "FAIL: open file descriptors grew"; bad = 1 }
      if (last_thr > thrw) { print "FAIL: threads grew"; bad = 1 }
      if (games < 1 || replays < 1) { print "FAIL: the loop did not complete a game and a replay"; bad = 1 }
      exit bad
    }' "$csv"
}

finished=0
finish() {
  [ "$finished" = 1 ] && exit "${1:-1}"
  finished=1
  local failed=${1:-0} code=
  if [ -n "$sampler_pid" ]; then kill "$sampler_pid" 2>/dev/null; wait "$sampler_pid" 2>/dev/null; sampler_pid=; fi
  if [ -n "$game_pid" ] && alive; then
    sample
    counters
    if quit_through_the_menus; then
      wait "$game_pid"
      code=$?
      note "the game quit through its menus, exit status $code"
      [ "$code" = 0 ] || failed=1
      game_pid=
    else
      note "the game did not quit through its menus"
      failed=1
    fi
  fi
  echo
  echo "== soak summary ($out)"
  summary || failed=1
  if [ "$asan" = 1 ]; then
    if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|Leak|Undefined)' "$out/stderr.txt"; then
      echo "FAIL: sanitizer report in $out/stderr.txt:"
      grep -E 'ERROR: |SUMMARY: |runtime error:' "$out/stderr.txt" | head -20
      failed=1
    else
      echo "sanitizer: no report on the game's stderr"
    fi
  fi
  [ -s "$events" ] && { echo "events:"; sed 's/^/  /' "$events"; }
  [ "$failed" = 0 ] && echo "soak passed" || echo "soak FAILED"
  exit "$failed"
}

# --- the run ---------------------------------------------------------------------------------

if [ "$asan" = 1 ]; then
  # Options already set by the caller come after ours and win.
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
  export UBSAN_OPTIONS=print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
fi
start_time=$(date +%s)
(cd "$work" && exec env SKYHOP_HEADLESS=1 ./skyhop) 2>"$out/stderr.txt" >"$out/stdout.txt" &
game_pid=$!
note "the game runs as pid $game_pid in $work on display $DISPLAY, for $duration_s s"
first_run
echo "elapsed_s,vmrss_kb,vmhwm_kb,fds,threads,games,replays,saved,recoveries" >"$csv"
start_time=$(date +%s)
counters
sample
sampler &
sampler_pid=$!
end_time=$(( start_time + duration_s ))
while [ "$(date +%s)" -lt "$end_time" ]; do
  play_a_game
  [ "$(date +%s)" -lt "$end_time" ] || break
  watch_a_replay
  note "games $games, replays watched $replays, saved $saved, recoveries $recoveries"
done
finish 0
