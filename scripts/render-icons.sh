#!/bin/sh
# Renders the program's images (128 px PNGs at the top of resources/) from
# their SVG sources: our own drawings in scripts/icons/own/ and the Tango
# drawings (Debian's tango-icon-theme, public domain) named in
# scripts/icons/tango-map.txt. Needs rsvg-convert (Debian: librsvg2-bin).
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
