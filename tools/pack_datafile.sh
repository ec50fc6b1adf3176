#!/bin/sh
# pack_datafile.sh DAT OGGENC STAGE_DIR OUT.dat [PASSWORD]
# STAGE_DIR/manifest lists one object per line, in index order: "TYPE FILE" with TYPE one of
# PAL, BMP, FONT, DATA, PNG, SAMP (a WAV kept as a sample), OGG (a WAV file encoded to Ogg
# Vorbis and stored as DATA).
# File names start with a zero-padded index (asset_gen names them so) because dat sorts objects by
# name on every write: the sorted order is then the index order. An empty or missing password
# writes a plain datafile (character datafiles are read without one).
set -eu
dat=$1; oggenc=$2; stage=$3; out=$4; pass=${5:-}
tmp="$out.tmp"
rm -f "$tmp"
cd "$stage"
pack() {
  if [ -n "$pass" ]; then "$dat" "$tmp" -007 "$pass" "$@" >/dev/null; else "$dat" "$tmp" "$@" >/dev/null; fi
}
# Ogg encoding is the slow part: run the encoders side by side, then add objects in order.
while read -r type name; do
  if [ "$type" = OGG ]; then "$oggenc" -Q -q 3 -o "${name%.*}.ogg" "$name" & fi
done < manifest
wait
# One dat call per object type; the names fix the order whatever the order of the calls.
for type in PAL BMP FONT PNG SAMP DATA; do
  files=$(while read -r t name; do
    if [ "$t" = OGG ]; then t=DATA; name="${name%.*}.ogg"; fi
    if [ "$t" = "$type" ]; then echo "$name"; fi
  done < manifest)
  # shellcheck disable=SC2086
  if [ -n "$files" ]; then pack -a -t "$type" $files; fi
done
# Strip the grabber's bookkeeping object so the loaded array holds exactly our objects.
pack -s1 -c1
mv "$tmp" "$out"
