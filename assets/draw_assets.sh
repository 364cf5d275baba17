#!/usr/bin/env bash
# Draws one of the pictures stored with the program.
# Usage: draw_assets.sh CONVERT menu.jpg|word_start.bmp|text_start.jpg OUT
# The screens show only the top-left 748 x 615 of a picture: everything a
# pupil must see stays there.
set -euo pipefail

convert=$1 name=$2 out=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/drawing.sh"
FONT_CHINESE=$(chinese_font "$convert")

draw=()

grass() {
    local top=$1
    shape '#9fd98f' none 0 "rectangle 0,$top $PICTURE_W,$PICTURE_H"
    shape '#8acb7a' none 0 "ellipse 160,$top 260,26 180,360"
    shape '#8acb7a' none 0 "ellipse 620,$top 300,22 180,360"
}

# outlined_text FONT SIZE FILL CX CY TEXT: big friendly lettering with a
# white rim and a soft shadow, readable over any background.
outlined_text() {
    local at shadow
    at=$(printf '%+d%+d' $(($4 - PICTURE_W / 2)) $(($5 - PICTURE_H / 2)))
    shadow=$(printf '%+d%+d' $(($4 - PICTURE_W / 2 + 4)) $(($5 - PICTURE_H / 2 + 4)))
    draw+=(-gravity center -font "$1" -pointsize "$2"
        -fill '#00000040' -stroke none -annotate "$shadow" "$6"
        -fill white -stroke white -strokewidth 6 -annotate "$at" "$6"
        -fill "$3" -stroke none -annotate "$at" "$6" +gravity)
}

menu() {
    PICTURE_W=800 PICTURE_H=600
    base=(-size 800x600 'gradient:#bfe3ff-#fff6dc')
    sun 680 90 38
    cloud 120 80
    cloud 470 120
    grass 470
    outlined_text "$FONT_BOLD" 96 '#ff7a3d' 300 190 Pelomi
    outlined_text "$FONT_CHINESE" 40 '#2f6fe0' 300 285 "快乐学英语"
    centred_text "$FONT_SANS" 22 "$INK" 300 335 "Learn English with your textbook"
    letter_block 60 380 64 '#e53935' A
    letter_block 134 380 64 '#3c8dde' B
    letter_block 208 380 64 '#2fa84f' C
    open_book 370 425 56 70 '#ffb300'
    figure boy 520 355 '#3c8dde'
    figure girl 620 355 '#ff7aa8'
    star 470 260 14 '#ffd93b'
    star 560 230 10 '#ffd93b'
    star 40 260 12 '#ffd93b'
}

word_start() {
    PICTURE_W=800 PICTURE_H=600
    base=(-size 800x600 'xc:#fffdf5')
    shape '#e6f3ff' '#9ec5f0' 3 "roundrectangle 20,20 728,580 24,24"
    letter_block 60 60 70 '#e53935' A
    letter_block 140 60 70 '#3c8dde' B
    letter_block 220 60 70 '#2fa84f' C
    sun 640 110 36
    outlined_text "$FONT_CHINESE" 64 '#e8663d' 374 250 "请选择单元"
    outlined_text "$FONT_BOLD" 40 '#2f6fe0' 374 330 "Let's learn words!"
    centred_text "$FONT_CHINESE" 26 "$INK" 374 385 "点一点单词，听一听，说一说。"
    open_book 200 480 64 80 '#2fa84f'
    figure girl 620 420 '#ffb23b'
    star 380 460 16 '#ffd93b'
    star 430 510 10 '#ff8fc0'
    star 330 520 12 '#8e6bd6'
}

text_start() {
    PICTURE_W=800 PICTURE_H=1133
    base=(-size 800x1133 'gradient:#fff6dc-#ffe3c2')
    shape '#e6f3ff' '#9ec5f0' 3 "roundrectangle 20,20 728,595 24,24"
    cloud 110 90
    cloud 420 70
    sun 640 100 36
    outlined_text "$FONT_CHINESE" 60 '#e8663d' 374 220 "请选择课文"
    outlined_text "$FONT_BOLD" 40 '#2f6fe0' 374 300 "Let's read!"
    centred_text "$FONT_CHINESE" 26 "$INK" 374 355 "点一点句子，听一听，读一读。"
    shape '#bfe6b0' none 0 "roundrectangle 22,500 726,593 20,20"
    figure boy 130 390 '#3c8dde'
    open_book 374 470 80 90 '#e53935'
    figure girl 620 390 '#ff7aa8'
    # The page goes on below the screen's view, as a textbook page does.
    local y
    for ((y = 700; y <= 1020; y += 160)); do
        star 120 "$y" 22 '#ffd93b'
        star 400 $((y + 60)) 18 '#ff8fc0'
        star 660 "$y" 22 '#8fd0ff'
    done
}

case $name in
menu.jpg) menu ;;
word_start.bmp) word_start ;;
text_start.jpg) text_start ;;
*)
    echo "No drawing for $name" >&2
    exit 1
    ;;
esac

case $name in
*.jpg) "$convert" "${base[@]}" "${draw[@]}" -quality 90 "jpeg:$out" ;;
# The program's bitmap pictures are 24 bits per pixel, uncompressed.
*.bmp) "$convert" "${base[@]}" "${draw[@]}" -type TrueColor "BMP3:$out" ;;
esac
