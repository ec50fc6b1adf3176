#!/bin/bash
# A refactor's safety net: what the program shows and says, recorded once before a change and
# compared byte for byte after every step of it.
#
#   tools/safety_net.sh record DIR [BUILD]    # writes DIR (outside the source tree)
#   tools/safety_net.sh compare DIR [BUILD]   # makes the same outputs afresh, fails on any difference
#
# BUILD (default build/) must hold the game, skyhop-check and the tools skr-record,
# skr-bot-script, skr-hashes and screen-pictures:
#   cmake --build build -j2 --target skyhop skyhop_check skr_record skr_bot_script skr_hashes screen_pictures_tool
#
# What it keeps:
#   pictures/   every picture of tools/screen_pictures
#   corpus/     bot games (classic, custom rules, cut short) recorded by skr-record, with the
#               replays kept in the source tree; compare records them again and compares the bytes
#   reports/    the -all report of every replay of corpus/ from `skyhop -check`, one file a call,
#               and from `skyhop-check` over the whole corpus in one call
#   hashes/     the state fingerprint after every tick of a few replays, checked and viewed
#   video.*     the decoded frames (and sound) of one exported video, one checksum a frame
set -euo pipefail

mode=${1:-}
dir=${2:-}
build=${3:-build}
if [ "$mode" != record ] && [ "$mode" != compare ] || [ -z "$dir" ]; then
  echo "usage: tools/safety_net.sh record|compare DIR [BUILD]" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
for tool in game/skyhop game/skyhop-check tools/skr-record tools/skr-bot-script tools/skr-hashes \
            tools/screen-pictures; do
  [ -x "$build/$tool" ] || { echo "safety_net: $build/$tool is not built" >&2; exit 2; }
done
command -v ffmpeg >/dev/null || { echo "safety_net: needs ffmpeg (apt-get install ffmpeg)" >&2; exit 2; }

if [ "$mode" = record ]; then
  [ -e "$dir" ] && { echo "safety_net: $dir exists; record into a new folder" >&2; exit 2; }
  out=$dir
else
  [ -d "$dir/corpus" ] || { echo "safety_net: $dir holds no recording" >&2; exit 2; }
  out=$(mktemp -d "${TMPDIR:-/tmp}/safety-net.XXXXXX")
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out/pictures" "$out/corpus" "$out/reports" "$out/hashes"
work=$(mktemp -d "${TMPDIR:-/tmp}/safety-net-work.XXXXXX")
trap 'rm -rf "$work"; [ "$mode" = compare ] && rm -rf "$out"; true' EXIT

# The game's files copied, so that nothing a player left in build/game/ counts.
game="$work/game"
mkdir -p "$game"
(cd "$build/game" && while read -r f; do
   [ -n "$f" ] && mkdir -p "$game/$(dirname "$f")" && cp -p "$f" "$game/$f"
 done < "$build/game_shipped_files.txt")
cp -p "$build/game/skyhop" "$game/skyhop"

echo "safety_net: pictures" >&2
SKYHOP_HEADLESS=1 "$build/tools/screen-pictures" "$game" "$out/pictures" >"$work/pictures.log" 2>&1 ||
  { cat "$work/pictures.log" >&2; exit 1; }

echo "safety_net: corpus" >&2
record() {  # NAME SEED SCRIPT [SETTINGS]
  if [ -n "${4:-}" ]; then
    "$build/tools/skr-record" --seed "$2" --settings "$4" "$3" "$out/corpus/$1.skr" >>"$work/record.log" 2>&1
  else
    "$build/tools/skr-record" --seed "$2" "$3" "$out/corpus/$1.skr" >>"$work/record.log" 2>&1
  fi
}
set -- "0,0,0,0,0,0" "1,2,1,1,2,0" "0,3,2,0,1,1" "1,4,3,1,0,0" "0,1,4,1,2,1" "1,0,5,0,0,1"
settings_count=$#
for seed in $(seq 1 30); do
  script="$work/bot-$seed.txt"
  "$build/tools/skr-bot-script" "$seed" >"$script" 2>>"$work/record.log"
  record "classic-$seed" "$seed" "$script"
  if [ $((seed % 2)) -eq 0 ]; then
    n=$(( (seed / 2) % settings_count + 1 ))
    eval "custom=\${$n}"
    record "custom-$seed" "$seed" "$script" "$custom"
  fi
  if [ $((seed % 10)) -eq 0 ]; then
    "$build/tools/skr-bot-script" "$seed" $((600 + seed * 20)) >"$script" 2>>"$work/record.log"
    record "cut-$seed" "$seed" "$script"
  fi
done
for f in "$src"/fuzz/seeds/*.skr "$src"/docs/replay_frames/*.skr; do
  cp "$f" "$out/corpus/kept-$(basename "$f")"
done
# The reports are made from the recording's corpus, so that they compare like with like even
# when a recording changed.
corpus="$dir/corpus"
[ "$mode" = record ] && corpus="$out/corpus"

echo "safety_net: reports" >&2
(cd "$corpus" && for f in *.skr; do
   "$build/game/skyhop" -check -all "$f" >"$out/reports/$f.xml" 2>/dev/null || echo "exit $?" >>"$out/reports/$f.xml"
 done
 "$build/game/skyhop-check" -all ./*.skr >"$out/reports/all-skyhop-check.xml" 2>&1 ||
   echo "exit $?" >>"$out/reports/all-skyhop-check.xml")

echo "safety_net: hashes" >&2
for f in kept-climb kept-custom_long kept-custom_short classic-7 custom-12 cut-20; do
  "$build/tools/skr-hashes" "$corpus/$f.skr" >"$out/hashes/$f.txt"
done

echo "safety_net: video" >&2
mkdir -p "$work/home"
(cd "$work" && SKYHOP_HOME="$work/home" SKYHOP_HEADLESS=1 \
   "$game/skyhop" -export "$corpus/classic-3.skr" "$work/video.webm" >"$work/export.log" 2>&1) ||
  { cat "$work/export.log" >&2; exit 1; }
ffmpeg -v error -i "$work/video.webm" -map 0:v -f framemd5 - >"$out/video.frames.md5"
ffmpeg -v error -i "$work/video.webm" -map 0:a -f framemd5 - >"$out/video.sound.md5"

if [ "$mode" = record ]; then
  echo "safety_net: recorded into $dir ($(find "$dir" -type f | wc -l) files)" >&2
  exit 0
fi
if diff -r -q "$dir" "$out" >"$work/diff.txt"; then
  echo "safety_net: no difference ($(find "$out" -type f | wc -l) files)" >&2
else
  cat "$work/diff.txt" >&2
  echo "safety_net: DIFFERENT" >&2
  exit 1
fi
