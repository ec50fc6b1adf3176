#!/bin/sh
# The video export's figures: speed against real time, size per minute and peak memory at 1x and
# 2x, and the PSNR of decoded frames against the game's own pictures. Not a test: the figures
# depend on the machine and its load, so they are printed for the README's closing note.
#
#   tools/export_measure.sh [BUILD_DIR] [BOT_TICKS] [IDLE_TICKS]
#
# BOT_TICKS (default 6000) is how long the bot climbs before it stands and falls; IDLE_TICKS
# (default 26900) of standing first, while nothing moves yet, make a replay of about 33,000 ticks
# (11 minutes) for the memory figure. SCALES (default "1 2") names the scales measured. Needs
# /usr/bin/time, ffprobe and ffmpeg.
set -eu
BUILD=${1:-build}
BOT_TICKS=${2:-6000}
IDLE_TICKS=${3:-26900}
work=$(mktemp -d /tmp/skyhop-export-measure.XXXXXX)
trap 'rm -rf "$work"' EXIT

{ [ "$IDLE_TICKS" -gt 0 ] && echo "0x00 $IDLE_TICKS"; "$BUILD/tools/skr-bot-script" 7 "$BOT_TICKS" 2>/dev/null; } >"$work/bot.txt"
"$BUILD/tools/skr-record" --seed 7 "$work/bot.txt" "$work/bot.skr" >/dev/null
ticks=$("$BUILD/game/skyhop" -check -tiny "$work/bot.skr" >/dev/null; "$BUILD/tools/skr-frames" "$work/bot.skr" "$work/frames" --every 3000 | sed -n 's/^\([0-9]*\) ticks.*/\1/p')
seconds=$(echo "$ticks / 50 + 3" | bc -l)
echo "replay: $ticks ticks, video $(printf %.1f "$seconds") s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for scale in ${SCALES:-1 2}; do
  /usr/bin/time -f "%e %M" -o "$work/time" "$BUILD/game/skyhop" -export "$work/bot.skr" "$work/v$scale.webm" -scale $scale
  read -r wall rss <"$work/time"
  size=$(stat -c %s "$work/v$scale.webm")
  echo "scale $scale: $(printf %.1f "$wall") s wall, $(echo "$seconds / $wall" | bc -l | xargs printf %.2f)x real time," \
       "$(echo "$size / 1048576 / ($seconds / 60)" | bc -l | xargs printf %.2f) MB per minute," \
       "peak RSS $((rss / 1024)) MB; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

# PSNR of the 1x video at the drawn ticks, measured as codecs measure it (both in YUV 4:2:0).
for picture in "$work"/frames/frame_*.png; do
  tick=$(basename "$picture" .png | sed 's/frame_0*//')
  psnr=$(ffmpeg -hide_banner -i "$work/v1.webm" -i "$picture" -lavfi \
    "[0:v]select=eq(n\,$((tick - 1))),setpts=PTS-STARTPTS[a];[1:v]format=yuv420p[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
  echo "tick $tick: PSNR $psnr dB"
done
