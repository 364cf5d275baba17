#!/usr/bin/env bash
# Draws one demo textbook page from the lines of lessons.txt that name it.
# Usage: draw_page.sh CONVERT LESSONS PICTURE OUT
# Every spoken text is fitted inside its rectangle (the hotspot that plays it),
# so a click on the printed text always lands on its hotspot.
set -euo pipefail

convert=$1 lessons=$2 picture=$3 out=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../assets/drawing.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

PAPER='#fffdf5'
BAND='#3c8dde'
TEXT_MARGIN=2

trim() {
    local s=$1
    s=${s#"${s%%[![:space:]]*}"}
    echo "${s%"${s##*[![:space:]]}"}"
}

# The lines of lessons.txt about this picture, one per row, fields split by "|".
page_lines() {
    local line kind name
    while IFS= read -r line; do
        [[ $line =~ ^[a-z] ]] || continue
        IFS='|' read -r kind name _ <<<"$line"
        [ "$(trim "$name")" = "$picture" ] && echo "$line"
    done <"$lessons"
}

# Splits one line into the array f, without the spaces around each field.
split_line() {
    local raw i
    IFS='|' read -r -a raw <<<"$1"
    f=()
    for i in "${!raw[@]}"; do f[i]=$(trim "${raw[i]}"); done
}

# fit_text FONT MAXSIZE COLOUR LEFT,TOP,WIDTH,HEIGHT TEXT: renders the text at the
# largest size that fits the rectangle, breaking lines only between words, and
# queues it to be laid centred in the rectangle.
texts=()
fit_text() {
    local font=$1 size=$2 colour=$3 text=$5 l t w h
    IFS=, read -r l t w h <<<"$4"
    local room_w=$((w - 2 * TEXT_MARGIN)) room_h=$((h - 2 * TEXT_MARGIN))
    local longest
    longest=$(tr ' ' '\n' <<<"$text" | awk '{ if (length($0) > length(m)) m = $0 } END { print m }')
    local file="$work/text${#texts[@]}.png" size_w size_h word_w
    for (( ; size >= 10; size--)); do
        word_w=$("$convert" -font "$font" -pointsize "$size" label:"$longest" -trim -format '%w' info:)
        ((word_w <= room_w)) || continue
        read -r size_w size_h < <("$convert" -background none -fill "$colour" -font "$font" -pointsize "$size" \
            -size "${room_w}x" -gravity center caption:"$text" -trim +repage -write "png:$file" -format '%w %h\n' info:)
        if ((size_w <= room_w && size_h <= room_h)); then
            texts+=("$file" "+$((l + (w - size_w) / 2))+$((t + (h - size_h) / 2))")
            return
        fi
    done
    echo "\"$text\" does not fit in $w x $h on $picture" >&2
    exit 1
}

# The strip across the top with the page's title and subtitle.
band() {
    local width=$1 title=$2 subtitle=$3
    shape "$BAND" none 0 "roundrectangle 8,4 $((width - 8)),38 10,10"
    text "$FONT_BOLD" 20 white 22 29 "$title"
    # Ends at x 730, inside the part of the page the screen shows.
    draw+=(-gravity northeast -font "$FONT_SANS" -pointsize 17 -fill white -stroke none
        -annotate "+$((width - 730))+11" "$subtitle" +gravity)
}

page_number() {
    local width=$1 height=$2 number=$3
    shape "$BAND" none 0 "circle $((width / 2)),$((height - 26)) $((width / 2 + 16)),$((height - 26))"
    centred_text "$FONT_BOLD" 16 white $((width / 2)) $((height - 26)) "$number"
}

# Four-line handwriting rows, as under a textbook's lessons.
writing_lines() {
    local width=$1 from=$2 to=$3 y
    for ((y = from; y + 40 <= to; y += 70)); do
        shape none '#f2a0a0' 1 "line 40,$y $((width - 40)),$y"
        shape none '#a0b8e0' 1 "line 40,$((y + 13)) $((width - 40)),$((y + 13))"
        shape none '#a0b8e0' 1 "line 40,$((y + 26)) $((width - 40)),$((y + 26))"
        shape none '#f2a0a0' 1 "line 40,$((y + 39)) $((width - 40)),$((y + 39))"
    done
}

heading() {
    local top=$1 colour=$2 title=$3
    local right=$((84 + ${#title} * 12))
    shape "$colour" none 0 "roundrectangle 30,$top $right,$((top + 32)) 16,16"
    star 50 $((top + 16)) 10 '#ffd93b'
    text "$FONT_BOLD" 18 white 68 $((top + 23)) "$title"
    shape none "$colour" 2 "line $right,$((top + 16)) 718,$((top + 16))"
}

# scene TOP BOTTOM: the picture area of a lesson, sky over a strip of grass.
scene() {
    local top=$1 bottom=$2
    shape '#e6f3ff' none 0 "roundrectangle 16,$top 732,$bottom 14,14"
    shape '#bfe6b0' none 0 "roundrectangle 16,$((bottom - 70)) 732,$bottom 14,14"
    shape '#bfe6b0' none 0 "rectangle 16,$((bottom - 70)) 732,$((bottom - 50))"
}

# prop KIND X,Y[,WIDTH,HEIGHT] [TEXT]: scenery around the pupils.
prop() {
    local kind=$1 x y w h
    IFS=, read -r x y w h <<<"$2"
    case $kind in
    sun) sun "$x" "$y" 30 ;;
    cloud) cloud "$x" "$y" ;;
    tree) tree "$x" "$y" ;;
    flower) flower "$x" "$y" "$3" ;;
    board) blackboard "$x" "$y" "$w" "$h" "$3" ;;
    blocks)
        local i letters=$3
        for ((i = 0; i < ${#letters}; i++)); do
            local colours=('#e53935' '#3c8dde' '#2fa84f' '#ffb300')
            letter_block $((x + i * 62)) "$y" 52 "${colours[i % 4]}" "${letters:i:1}"
        done
        ;;
    book) open_book "$x" "$y" 50 60 "$3" ;;
    *)
        echo "Unknown prop \"$kind\" on $picture" >&2
        exit 1
        ;;
    esac
}

# cue KIND SIZE CX BOTTOM: a small drawing of what the word names.
cue() {
    local kind=$1 s=$2 cx=$3 bottom=$4
    local cy=$((bottom - s / 2)) h=$((s / 2))
    case $kind in
    pen)
        shape '#2f6fe0' "$INK" 2 "roundrectangle $((cx - h)),$((cy - 7)) $((cx + h / 2)),$((cy + 7)) 5,5"
        shape '#c8ccd6' "$INK" 2 "polygon $((cx + h / 2)),$((cy - 7)) $((cx + h)),$cy $((cx + h / 2)),$((cy + 7))"
        shape '#1b3f8f' "$INK" 2 "rectangle $((cx - h + 8)),$((cy - 11)) $((cx - 4)),$((cy - 7))"
        ;;
    pencil)
        shape '#ff9fb8' "$INK" 2 "roundrectangle $((cx - h)),$((cy - 8)) $((cx - h + 12)),$((cy + 8)) 3,3"
        shape '#ffd93b' "$INK" 2 "rectangle $((cx - h + 12)),$((cy - 8)) $((cx + h / 2)),$((cy + 8))"
        shape none '#e0a800' 2 "line $((cx - h + 14)),$cy $((cx + h / 2 - 2)),$cy"
        shape '#f3d2a2' "$INK" 2 "polygon $((cx + h / 2)),$((cy - 8)) $((cx + h)),$cy $((cx + h / 2)),$((cy + 8))"
        shape "$INK" "$INK" 1 "polygon $((cx + h - 8)),$((cy - 3)) $((cx + h)),$cy $((cx + h - 8)),$((cy + 3))"
        ;;
    book)
        shape '#e53935' "$INK" 2 "roundrectangle $((cx - h * 3 / 4)),$((cy - h)) $((cx + h * 3 / 4)),$((cy + h)) 5,5"
        shape '#b71c1c' none 0 "rectangle $((cx - h * 3 / 4 + 2)),$((cy - h + 2)) $((cx - h * 3 / 4 + 10)),$((cy + h - 2))"
        shape white "$INK" 1.5 "roundrectangle $((cx - h / 3)),$((cy - h / 2)) $((cx + h / 2)),$((cy - h / 6)) 4,4"
        centred_text "$FONT_BOLD" 11 '#e53935' $((cx + h / 12)) $((cy - h / 3)) ABC
        ;;
    ruler)
        shape '#ffe7a3' "$INK" 2 "rectangle $((cx - h)),$((cy - 10)) $((cx + h)),$((cy + 10))"
        local x i=0
        for ((x = cx - h + 6; x < cx + h - 2; x += 6, i++)); do
            shape none "$INK" 1.5 "line $x,$((cy - 10)) $x,$((cy - (i % 5 ? 4 : 0)))"
        done
        ;;
    paint:*)
        local colour=${kind#paint:}
        shape "$colour" "$INK" 2 "ellipse $cx,$cy $((h - 4)),$((h - 8)) 0,360"
        shape "$colour" "$INK" 1.5 "circle $((cx + h - 2)),$((cy + h - 8)) $((cx + h + 2)),$((cy + h - 8))"
        shape white none 0 "ellipse $((cx - h / 3)),$((cy - h / 4)) 5,3 0,360"
        ;;
    *)
        echo "Unknown cue \"$kind\" on $picture" >&2
        exit 1
        ;;
    esac
}

# bubble LEFT,TOP,WIDTH,HEIGHT HEADX HEADY: a speech bubble around the
# rectangle, its tail pointing at the speaker's head. Outlines and fills are
# queued apart and laid outlines first: bubbles that touch merge into one
# shape, so no outline crosses the text of a neighbour.
bubble_outlines=()
bubble_fills=()
bubble() {
    local l t w h
    IFS=, read -r l t w h <<<"$1"
    local hx=$2 hy=$3 pad=6
    local x0=$((l - pad)) y0=$((t - pad)) x1=$((l + w + pad)) y1=$((t + h + pad))
    local tail
    if ((hy > y1)); then
        local bx=$(((hx < x0 + 30) ? x0 + 30 : (hx > x1 - 30) ? x1 - 30 : hx))
        local long=$(((hy - y1) / 3 < 24 ? 24 : (hy - y1) / 3 > 60 ? 60 : (hy - y1) / 3))
        tail="$((bx - 10)),$((y1 - 4)) $((bx + 10)),$((y1 - 4)) $((bx + (hx > bx ? 14 : -14))),$((y1 + long))"
    elif ((hy < y0)); then
        local bx=$(((hx < x0 + 30) ? x0 + 30 : (hx > x1 - 30) ? x1 - 30 : hx))
        tail="$((bx - 10)),$((y0 + 4)) $((bx + 10)),$((y0 + 4)) $((bx + (hx > bx ? 14 : -14))),$((y0 - 26))"
    else
        local by=$(((y0 + y1) / 2)) edge=$((hx < x0 ? x0 + 4 : x1 - 4)) tip=$((hx < x0 ? x0 - 26 : x1 + 26))
        tail="$edge,$((by - 8)) $edge,$((by + 8)) $tip,$((by + 10))"
    fi
    local shapes=("polygon $tail" "roundrectangle $x0,$y0 $x1,$y1 10,10")
    local s
    for s in "${shapes[@]}"; do
        bubble_outlines+=(-fill "$INK" -stroke "$INK" -strokewidth 4 -draw "$s")
        bubble_fills+=(-fill white -stroke none -draw "$s")
    done
}

declare -A heads
draw=()
width=0 height=0 number=
while IFS= read -r line; do
    split_line "$line"
    case ${f[0]} in
    page)
        IFS=x read -r width height <<<"${f[3]}"
        PICTURE_W=$width PICTURE_H=$height
        band "$width" "${f[4]}" "${f[5]}"
        number=${f[6]}
        ;;
    heading) heading "${f[2]}" "${f[3]}" "${f[4]}" ;;
    scene) scene "${f[2]%,*}" "${f[2]#*,}" ;;
    prop) prop "${f[2]}" "${f[3]}" "${f[4]:-}" ;;
    figure)
        figure "${f[3]}" "${f[5]%,*}" "${f[5]#*,}" "${f[4]}"
        heads[${f[2]}]=${f[5]}
        ;;
    word)
        IFS=, read -r l t w h <<<"${f[3]}"
        cue "${f[4]}" "${f[5]}" $((l + w / 2)) $((t + h / 2 - 24))
        fit_text "$FONT_BOLD" 28 "$INK" "${f[3]}" "${f[6]}"
        ;;
    say)
        head=${heads[${f[4]}]:?"say line names no figure ${f[4]} drawn before it on $picture"}
        bubble "${f[3]}" "${head%,*}" "${head#*,}"
        fit_text "$FONT_SANS" 24 '#1f2d5a' "${f[3]}" "${f[5]}"
        ;;
    esac
done < <(page_lines)

if ((width == 0)); then
    echo "lessons.txt has no page line for $picture" >&2
    exit 1
fi
page_number "$width" "$height" "$number"
# Lesson pages are longer than the screen: their lower part holds writing rows.
((height > 700)) && writing_lines "$width" 660 $((height - 70))

draw+=("${bubble_outlines[@]}" "${bubble_fills[@]}")
composites=()
for ((i = 0; i < ${#texts[@]}; i += 2)); do
    composites+=("${texts[i]}" -geometry "${texts[i + 1]}" -composite)
done
"$convert" -size "${width}x${height}" "xc:$PAPER" "${draw[@]}" "${composites[@]}" \
    -quality 90 -sampling-factor 2x2 "jpeg:$out"
