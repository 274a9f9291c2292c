#!/bin/sh
# Renders the program's images (128 px PNGs at the top of resources/) from
# their SVG sources: our own drawings in scripts/icons/own/ and the Tango
# drawings (Debian's tango-icon-theme, public domain) named in
# scripts/icons/tango-map.txt, some of them turned red first (tango-red.txt).
# Our larger pictures (scripts/icons/pictures/) are rendered at twice their
# drawn size, so that a display scale of 2 stays sharp. Needs rsvg-convert
# (Debian: librsvg2-bin).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../resources"
for source in "$here"/icons/own/*.svg; do
    name=$(basename "$source" .svg)
    rsvg-convert -w 128 -h 128 -o "$out/$name.png" "$source"
done
grep -v '^#' "$here/icons/tango-map.txt" | while read -r name drawing; do
    rsvg-convert -w 128 -h 128 -o "$out/$name.png" "$here/icons/tango/$drawing"
done
# Tango's yellow and its dark outline turned into Tango's red.
grep -v '^#' "$here/icons/tango-red.txt" | while read -r name drawing; do
    sed -e 's/#edd400/#ef2929/g' -e 's/#c4a000/#a40000/g' -e 's/#fce94f/#ef2929/g' "$here/icons/tango/$drawing" |
        rsvg-convert -w 128 -h 128 -o "$out/$name.png"
done
for source in "$here"/icons/pictures/*.svg; do
    name=$(basename "$source" .svg)
    rsvg-convert -z 2 -o "$out/$name.png" "$source"
done
