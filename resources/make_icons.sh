#!/bin/sh
# Draws the program's images with ImageMagick: a green rounded square with a
# white "K" whose upper arm sweeps up like a wing.
#   kvx_icon.png  256 x 256, the splash icon
#   icon.ico      16, 24, 32, 48, 64, 128 and 256 pixels, window and tray icon
#   hicolor/NxN.png  the frames of icon.ico at the desktop's icon sizes, the
#                 installed menu icon (icotool misreads the frames that
#                 follow icon.ico's PNG frame, so they are not made at build
#                 time)
# Run from this folder: ./make_icons.sh
set -eu
cd "$(dirname "$0")"

green='rgb(39,174,96)'
master=$(mktemp --suffix=.png)
trap 'rm -f "$master"' EXIT

convert -size 256x256 xc:none \
    -fill "$green" -draw 'roundrectangle 8,8 247,247 48,48' \
    -fill white -stroke none \
    -draw 'rectangle 70,52 110,204' \
    -draw 'polygon 110,116 176,52 222,52 222,62 144,150 110,150' \
    -draw 'polygon 122,130 156,108 220,204 170,204' \
    "$master"

convert "$master" -strip kvx_icon.png
convert "$master" -strip -define icon:auto-resize=256,128,64,48,32,24,16 icon.ico

# The installed menu icon, frame by frame from icon.ico so the two never
# differ.
mkdir -p hicolor
for size in 16 32 48 64 128 256; do
    frame=$(identify -format '%p %w\n' icon.ico | awk -v size="$size" '$2 == size { print $1 }')
    convert "icon.ico[$frame]" -strip "PNG32:hicolor/${size}x${size}.png"
done
