#!/bin/sh
# pack_datafile.sh DAT OGGENC STAGE_DIR OUT.dat PASSWORD
# STAGE_DIR/manifest lists one object per line, in index order: "TYPE FILE" with TYPE one of
# PAL, BMP, FONT, DATA, PNG, OGG (a WAV file encoded to Ogg Vorbis and stored as DATA).
# File names start with a zero-padded index (asset_gen names them so) because dat sorts objects by
# name on every write: the sorted order is then the index order.
set -eu
dat=$1; oggenc=$2; stage=$3; out=$4; pass=$5
tmp="$out.tmp"
rm -f "$tmp"
cd "$stage"
while read -r type name; do
  [ -n "$type" ] || continue
  if [ "$type" = OGG ]; then
    "$oggenc" -Q -q 3 -o "${name%.*}.ogg" "$name"
    name="${name%.*}.ogg"; type=DATA
  fi
  "$dat" "$tmp" -007 "$pass" -a -t "$type" "$name" >/dev/null
done < manifest
# Strip the grabber's bookkeeping object so the loaded array holds exactly our objects.
"$dat" "$tmp" -007 "$pass" -s1 -c1 >/dev/null
mv "$tmp" "$out"
