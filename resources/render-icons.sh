#!/usr/bin/env bash
# Renders the program's pictures from korvane.svg: the window icons and the About box picture.
# Needs rsvg-convert (Debian package librsvg2-bin). The PNGs are committed; run this after
# changing the drawing.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons
for n in 16 32 48 64 128 256; do
    rsvg-convert -w "$n" -h "$n" korvane.svg -o "icons/korvane-$n.png"
done
# About box: 150 x 120, the drum 120 pixels high, centred across.
rsvg-convert -w 120 -h 120 --page-width 150 --page-height 120 --left 15 --top 0 korvane.svg -o about.png
