#!/usr/bin/env bash
# Draws every picture of the window from scratch with ImageMagick (Debian: imagemagick) and the
# DejaVu and Noto CJK fonts. The pictures are committed; run this only to change them:
#     bash resources/draw_pictures.sh
set -euo pipefail
cd "$(dirname "$0")"
CONVERT=${CONVERT:-convert}
BOLD=${BOLD_FONT:-DejaVu-Sans-Bold}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The pictures of the .qrc are drawn twice: NAME.png at their size in the window and NAME@2x.png at
# twice that, which Qt takes instead at scale factors above 1 (it rounds 1.25 and 1.5 up to 2 and
# scales down, which stays sharp). Each picture is described at 1x; AFFINE enlarges the drawing,
# stroke widths with it (text sizes are given through px).
px() { echo $(( $1 * S )); }
for S in 1 2; do
if [ "$S" -eq 1 ]; then at=""; else at="@${S}x"; fi
AFFINE=(-affine "$S,0,0,$S,0,0")

# Window buttons: three 30 x 30 frames side by side (normal, hover, pressed) with a white glyph.
frame() { # frame OUT BACKGROUND DRAW...
    local out=$1 background=$2
    shift 2
    "$CONVERT" -size "$(px 30)x$(px 30)" xc:none "${AFFINE[@]}" \
        -fill "$background" -stroke none -draw "roundrectangle 1,1 28,28 4,4" \
        -fill none -stroke white -strokewidth 2 "$@" "$out"
}
sprite() { # sprite NAME HOVER_COLOUR DRAW...
    local name=$1 hover=$2
    shift 2
    frame "$tmp/$name-0.png" none "$@"
    frame "$tmp/$name-1.png" "$hover" "$@"
    frame "$tmp/$name-2.png" "rgba(0,0,0,0.25)" "$@"
    "$CONVERT" "$tmp/$name-0.png" "$tmp/$name-1.png" "$tmp/$name-2.png" +append "$name$at.png"
}
sprite close "#e0443e" -draw "line 10,10 20,20" -draw "line 20,10 10,20"
sprite minimize "rgba(255,255,255,0.3)" -draw "line 9,19 21,19"
sprite maximize "rgba(255,255,255,0.3)" -draw "rectangle 9,9 21,21"
sprite restore "rgba(255,255,255,0.3)" -draw "rectangle 8,12 18,22" -draw "line 12,12 12,8" -draw "line 12,8 22,8" -draw "line 22,8 22,18" -draw "line 22,18 18,18"
sprite help "rgba(255,255,255,0.3)" -draw "circle 15,15 15,5" \
    -stroke none -fill white -font "$BOLD" -pointsize "$(px 14)" -gravity center -annotate +0+0 "?"

# Check-box indicators, 16 x 16.
box() { # box NAME FILL BORDER DRAW...
    local name=$1 fill=$2 border=$3
    shift 3
    "$CONVERT" -size "$(px 16)x$(px 16)" xc:none "${AFFINE[@]}" -fill "$fill" -stroke "$border" \
        -strokewidth 1 -draw "roundrectangle 0.5,0.5 15.5,15.5 3,3" "$@" "$name$at.png"
}
box uncheck white "#8c8c8c"
box check "#1C86EE" "#1C86EE" -fill none -stroke white -strokewidth 2 -draw "stroke-linejoin round polyline 3.5,8 6.5,11 12.5,4.5"
box indeterminate white "#1C86EE" -fill "#1C86EE" -stroke none -draw "rectangle 4,7 11,9"
box disable "#d3d3d3" "#a8a8a8"

# Arrows: the combo box's drop-down and the scroll bars'.
arrow() { # arrow NAME WIDTH HEIGHT POLYGON
    "$CONVERT" -size "$(px "$2")x$(px "$3")" xc:none "${AFFINE[@]}" -fill "$4" \
        -draw "polygon $5" "$1$at.png"
}
arrow arrow_down 10 6 "#666666" "0,0 9,0 4.5,5.5"
arrow up 8 8 "#8c8c8c" "0,6 7,6 3.5,1.5"
arrow down 8 8 "#8c8c8c" "0,1.5 7,1.5 3.5,6"
arrow left 8 8 "#8c8c8c" "6,0 6,7 1.5,3.5"
arrow right 8 8 "#8c8c8c" "1.5,0 1.5,7 6,3.5"

# The wait animation: twelve dots around a circle, the bright one going round.
frames=()
for i in $(seq 0 11); do
    args=()
    for j in $(seq 0 11); do
        age=$(( (i - j + 12) % 12 ))
        shade=$(( 40 + age * 16 ))
        if [ $shade -gt 220 ]; then shade=220; fi
        read -r x y < <(awk -v j="$j" 'BEGIN { a = j * 3.14159265 / 6; printf "%.1f %.1f\n", 29.5 + 21 * sin(a), 29.5 - 21 * cos(a) }')
        r=$(awk -v age="$age" 'BEGIN { printf "%.1f", 5.5 - age * 0.25 }')
        args+=(-fill "rgb($shade,$((shade + 20 > 255 ? 255 : shade + 20)),255)" -draw "circle $x,$y $x,$(awk -v y="$y" -v r="$r" 'BEGIN { printf "%.1f", y + r }')")
    done
    "$CONVERT" -size "$(px 60)x$(px 60)" xc:none "${AFFINE[@]}" -stroke none "${args[@]}" \
        -channel A -threshold 50% +channel "$tmp/wait-$i.png"
    frames+=("$tmp/wait-$i.png")
done
"$CONVERT" -delay 8 -dispose Background -loop 0 "${frames[@]}" "wait$at.gif"
done

# An open arc as round-capped line pieces (ImageMagick's arcs and polylines close themselves):
# centre, radius, angles in degrees clockwise from the x axis.
arc() {
    awk -v cx="$1" -v cy="$2" -v r="$3" -v a0="$4" -v a1="$5" 'BEGIN {
        printf "stroke-linecap round"
        px = cx + r * cos(a0 * 3.14159265 / 180); py = cy + r * sin(a0 * 3.14159265 / 180)
        for (a = a0 + 5; a <= a1 + 0.01; a += 5) {
            t = a * 3.14159265 / 180
            x = cx + r * cos(t); y = cy + r * sin(t)
            printf " line %.2f,%.2f %.2f,%.2f", px, py, x, y
            px = x; py = y
        }
    }'
}

# The product logo on the blue top bars (192 x 56, shown at half size) and the company logo under
# the settings panel.
"$CONVERT" -size 192x56 xc:none \
    -fill white -stroke none -draw "roundrectangle 4,6 48,50 10,10" \
    -fill none -stroke "#1C86EE" -strokewidth 4 \
    -draw "$(arc 26 38 18 225 315)" -draw "$(arc 26 38 10 225 315)" \
    -stroke none -fill "#1C86EE" -draw "circle 26,38 26,41.5" \
    -fill white -font "$BOLD" -pointsize 30 -annotate +58+39 "Halvard" \
    resource/logo.png
"$CONVERT" -size 400x96 xc:none \
    -fill "#1C86EE" -stroke none -draw "polygon 12,76 40,16 68,76" \
    -fill "#63B8FF" -draw "polygon 40,76 62,30 84,76" \
    -fill "#1C86EE" -font "$BOLD" -pointsize 40 -annotate +98+62 "Pellwick" \
    -fill "#5a6470" -font DejaVu-Sans -pointsize 15 -annotate +100+84 "network equipment" \
    resource/logo_company.png

# The window icon: a blue tile with the radio mark, several sizes in one file; the same picture in
# the sizes desktop environments look for (installed under share/icons/hicolor).
"$CONVERT" -size 256x256 xc:none \
    -fill "#1C86EE" -stroke none -draw "roundrectangle 8,8 248,248 48,48" \
    -fill none -stroke white -strokewidth 22 \
    -draw "$(arc 128 180 104 225 315)" -draw "$(arc 128 180 56 225 315)" \
    -stroke none -fill white -draw "circle 128,180 128,200" \
    "$tmp/icon.png"
"$CONVERT" "$tmp/icon.png" -define icon:auto-resize=48,32,16 register.ico
mkdir -p ../packaging/icons
for size in 16 24 32 48 64 128 256; do
    "$CONVERT" "$tmp/icon.png" -resize "${size}x${size}" -strip ../packaging/icons/halvard-$size.png
done
