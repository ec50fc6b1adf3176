#!/bin/sh
# Replays recorded on this machine must verify on an aarch64 machine, whose long double is not the
# x87 format: the rules there compute in the software extended type. This builds the headless
# check for aarch64 (static, from cross/), records a corpus of games with the native tools (the
# bot's classic games, the same inputs under custom rules, games cut short), checks each file with
# the native game and with the aarch64 build under qemu-user, and fails unless every report says
# "match" and the two sets of reports are identical.
#
#   scripts/cross_check.sh [NATIVE_BUILD_DIR]     (default build; needs skyhop and the skr tools)
set -eu
cd "$(dirname "$0")/.."
native=$(cd "${1:-build}" && pwd)
out=build-aarch64
JOBS=$(nproc 2>/dev/null || echo 2)

cmake -S cross -B "$out" -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ >/dev/null
cmake --build "$out" -j "$JOBS" >/dev/null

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
files=$(ls "$corpus"/*.skr)
count=$(echo "$files" | wc -l)

for f in $files; do
  echo "== $f"
  "$native/game/skyhop" -check -all "$f" || echo "not loaded"
  "$native/game/skyhop" -check -tiny "$f" || true
done >"$out/reports-x86_64.txt"
started=$(date +%s)
# shellcheck disable=SC2086
qemu-aarch64 "$out/skr-check" $files >"$out/reports-aarch64.txt"
emulated=$(( $(date +%s) - started ))

matches=$(grep -c "<result>match</result>" "$out/reports-aarch64.txt" || true)
if ! cmp -s "$out/reports-x86_64.txt" "$out/reports-aarch64.txt"; then
  diff "$out/reports-x86_64.txt" "$out/reports-aarch64.txt" | head -40
  echo "aarch64 reports differ from this machine's ($count replays)"
  exit 1
fi
if [ "$matches" -ne "$count" ]; then
  echo "only $matches of $count replays match"
  exit 1
fi
echo "aarch64: $count replays checked in ${emulated} s under qemu, every report identical to this machine's, every one a match"
