#!/bin/sh
# Replays recorded on this machine must verify on every processor: on aarch64, whose long double
# is not the x87 format (the rules there compute in the software extended type), and on s390x,
# which stores its numbers big-endian and so would catch a byte-order slip in a stored field. This
# builds the verifier skyhop-check for both (static, from cross/), records a corpus of games with
# the native tools (the bot's classic games, the same inputs under custom rules, games cut short),
# checks each file with the native game (`skyhop -check`, one file a call) and the whole corpus in
# one call with the native skyhop-check and with both builds under qemu-user, and fails unless
# every report says "match" and all four outputs are the same bytes.
#
#   scripts/cross_check.sh [NATIVE_BUILD_DIR]     (default build; needs skyhop, skyhop-check and the skr tools)
set -eu
cd "$(dirname "$0")/.."
native=$(cd "${1:-build}" && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)
out=build-aarch64  # the corpus and the reports live here

for arch in aarch64 s390x; do
  cmake -S cross -B "build-$arch" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=$arch \
    -DCMAKE_CXX_COMPILER=$arch-linux-gnu-g++ >/dev/null
  cmake --build "build-$arch" -j "$JOBS" >/dev/null
done

corpus=$(pwd)/$out/corpus
rm -rf "$corpus"
mkdir -p "$corpus"
record() {  # NAME SEED SCRIPT [SETTINGS]
  if [ -n "${4:-}" ]; then
    "$native/tools/skr-record" --seed "$2" --settings "$4" "$3" "$corpus/$1.skr" >>"$corpus/record.log" 2>&1
  else
    "$native/tools/skr-record" --seed "$2" "$3" "$corpus/$1.skr" >>"$corpus/record.log" 2>&1
  fi
}
# Custom rules cycle through every value of each setting: FS,FZ,SS,SI,G,RJ.
set -- "0,0,0,0,0,0" "1,2,1,1,2,0" "0,3,2,0,1,1" "1,4,3,1,0,0" "0,1,4,1,2,1" "1,0,5,0,0,1" \
  "0,4,0,1,1,0" "1,3,5,1,2,1"
settings_count=$#
seed=1
while [ "$seed" -le 150 ]; do
  script="$corpus/bot-$seed.txt"
  "$native/tools/skr-bot-script" "$seed" >"$script" 2>>"$corpus/record.log"
  record "classic-$seed" "$seed" "$script"
  if [ $((seed % 2)) -eq 0 ]; then
    # The same inputs under custom rules: a different game, often a shorter one.
    n=$(( (seed / 2) % settings_count + 1 ))
    eval "custom=\${$n}"
    record "custom-$seed" "$seed" "$script" "$custom"
  fi
  if [ $((seed % 10)) -eq 0 ]; then
    # The bot stops after some hundreds of ticks and the shaft takes the idle player.
    "$native/tools/skr-bot-script" "$seed" $((600 + seed * 20)) >"$script" 2>>"$corpus/record.log"
    record "cut-$seed" "$seed" "$script"
  fi
  rm -f "$script"
  seed=$((seed + 1))
done
cd "$corpus"  # the file lines name the files as given: short names, the same on every side
files=$(ls ./*.skr | sed 's|^\./||')
count=$(echo "$files" | wc -l)

# The game, one file a call, and the file lines of the many-files form around its reports.
for f in $files; do
  printf '<skrcheck_file>%s</skrcheck_file>\n' "$f"
  "$native/game/skyhop" -check -all "$f" || echo "skyhop -check: exit $? for $f"
done >../reports-game.txt
matches=0
for f in $files; do
  if "$native/game/skyhop" -check -tiny "$f" | grep -q "<result>match</result>"; then matches=$((matches + 1)); fi
done

# shellcheck disable=SC2086
"$native/game/skyhop-check" -all $files >../reports-x86_64.txt || echo "skyhop-check: exit $?" >>../reports-x86_64.txt
# Both emulated runs at once, a processor each.
started=$(date +%s)
for arch in aarch64 s390x; do
  # shellcheck disable=SC2086
  { "qemu-$arch" "../../build-$arch/skyhop-check" -all $files >"../reports-$arch.txt" || echo "exit $?" >>"../reports-$arch.txt"; } &
done
wait
summary="both $(( $(date +%s) - started )) s"

failed=0
for side in x86_64 aarch64 s390x; do
  if ! cmp -s ../reports-game.txt "../reports-$side.txt"; then
    diff ../reports-game.txt "../reports-$side.txt" | head -40
    echo "skyhop-check on $side differs from skyhop -check ($count replays)"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
if [ "$matches" -ne "$count" ]; then
  echo "only $matches of $count replays match"
  exit 1
fi
echo "skyhop-check: $count replays in one call, here and under qemu ($summary), every report identical to skyhop -check's, every one a match"
