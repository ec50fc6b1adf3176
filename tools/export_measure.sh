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
# /usr/bin/time, ffprobe and ffmpeg. PSNR_EVERY (default 3000) spaces the ticks the PSNR is measured at.
set -eu
BUILD=${1:-build}
BOT_TICKS=${2:-6000}
IDLE_TICKS=${3:-26900}
work=$(mktemp -d /tmp/skyhop-export-measure.XXXXXX)
trap 'rm -rf "$work"' EXIT

{ [ "$IDLE_TICKS" -gt 0 ] && echo "0x00 $IDLE_TICKS"; "$BUILD/tools/skr-bot-script" 7 "$BOT_TICKS" 2>/dev/null; } >"$work/bot.txt"
"$BUILD/tools/skr-record" --seed 7 "$work/bot.txt" "$work/bot.skr" >/dev/null
ticks=$("$BUILD/game/skyhop" -check -tiny "$work/bot.skr" >/dev/null; "$BUILD/tools/skr-frames" "$work/bot.skr" "$work/frames" --every "${PSNR_EVERY:-3000}" | sed -n 's/^\([0-9]*\) ticks.*/\1/p')
seconds=$(echo "$ticks / 50 + 3" | bc -l)
echo "replay: $ticks ticks, video $(printf %.1f "$seconds") s; load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for scale in ${SCALES:-1 2}; do
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$BUILD/game/skyhop" -export "$work/bot.skr" "$work/v$scale.webm" -scale $scale
  read -r wall rss user sys <"$work/time"
  size=$(stat -c %s "$work/v$scale.webm")
  echo "scale $scale: $(printf %.1f "$wall") s wall, $(echo "$seconds / $wall" | bc -l | xargs printf %.2f)x real time," \
       "$(echo "$size / 1048576 / ($seconds / 60)" | bc -l | xargs printf %.2f) MB per minute," \
       "peak RSS $((rss / 1024)) MB, $(echo "$user + $sys" | bc) s of processor time; load after: $(cut -d' ' -f1-3 /proc/loadavg)"
done

# PSNR of the 1x video at the drawn ticks, measured as codecs measure it (both in YUV 4:2:0).
for picture in "$work"/frames/frame_*.png; do
  tick=$(basename "$picture" .png | sed 's/frame_0*//')
  psnr=$(ffmpeg -hide_banner -i "$work/v1.webm" -i "$picture" -lavfi \
    "[0:v]select=eq(n\,$((tick - 1))),setpts=PTS-STARTPTS[a];[1:v]format=yuv420p[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*average:\([0-9.inf]*\).*/\1/p')
  echo "tick $tick: PSNR $psnr dB"
done

# What a still stretch costs and how still it stays: the bytes of both streams' packets in the
# standing part and in the rest, and the pixels that change from one decoded picture to the next
# in the standing part (the game's pictures there differ only by the player's idle animation, so
# nearly every change is the codec's). Needs IDLE_TICKS of at least 200.
if [ "$IDLE_TICKS" -ge 200 ]; then
  still_end=$(echo "$IDLE_TICKS / 50" | bc -l)
  ffprobe -v error -show_entries packet=pts_time,size -of csv=p=0 "$work/v1.webm" |
    awk -F, -v end="$still_end" -v total="$seconds" '
      { w = int($1 / 5); window[w] += $2; if (w > last) last = w }
      $1 < end { still += $2; next } { rest += $2 }
      END { for (w = 0; w < last; w++) if (window[w] > most) most = window[w]
            printf "still part: %.2f MB per minute; the rest: %.2f MB per minute; the costliest 5 s: %.2f MB per minute\n",
                   still / 1048576 / (end / 60), rest / 1048576 / ((total - end) / 60), most / 1048576 * 12 }'
  # Every picture of the standing part after its first second, streamed from the decoder.
  ffmpeg -v error -i "$work/v1.webm" -vf "select=between(n\,50\,$((IDLE_TICKS - 1)))" -vsync 0 \
    -f rawvideo -pix_fmt rgb24 - |
  /usr/bin/python3 -c '
import sys
size = 640 * 480 * 3
source = sys.stdin.buffer
before = source.read(size)
changed = []
while True:
    picture = source.read(size)
    if len(picture) < size:
        break
    n = 0
    if picture != before:
        n = sum(1 for p in range(0, size, 3) if picture[p:p + 3] != before[p:p + 3])
    changed.append(n)
    before = picture
moved = sorted(changed)
print("still part: %d pictures; changed pixels from one to the next: most %d, mean %.0f, median %d;"
      " %d pictures differ from the one before" %
      (len(changed) + 1, moved[-1], sum(changed) / len(changed), moved[len(moved) // 2],
       sum(1 for n in changed if n)))
'
fi
