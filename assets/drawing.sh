# Shapes shared by the program's own pictures and the demo textbook pages.
# Sourced by bash scripts. Each shape appends ImageMagick drawing options to
# the caller's array "draw", so a whole picture is one convert call.

FONT_SANS=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
FONT_BOLD=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

INK='#2b2b3c'
SKIN='#ffdcb8'
SKIN_LINE='#b07a55'

# chinese_font CONVERT: a font for Chinese lettering. Noto Sans CJK's bold
# face reads best on big friendly titles; any installed Chinese font will do.
chinese_font() {
    if [[ $("$1" -list font) == *"Font: Noto-Sans-CJK-SC-Bold"* ]]; then
        echo Noto-Sans-CJK-SC-Bold
        return
    fi
    local font
    font=$( (fc-list ':lang=zh' file || true) | sed 's/: *$//' | sort | head -n 1)
    if [ -z "$font" ]; then
        echo "No font with Chinese characters is installed (fonts-noto-cjk)." >&2
        return 1
    fi
    echo "$font"
}

# shape FILL STROKE STROKEWIDTH PRIMITIVE
shape() {
    draw+=(-fill "$1" -stroke "$2" -strokewidth "$3" -draw "$4")
}

# text FONT SIZE COLOUR X Y TEXT: X,Y is the left end of the baseline.
text() {
    draw+=(-font "$1" -pointsize "$2" -fill "$3" -stroke none -annotate "+$4+$5" "$6")
}

# centred_text FONT SIZE COLOUR CX CY TEXT: the text's box centred on CX,CY
# of a picture PICTURE_W x PICTURE_H.
centred_text() {
    local at
    at=$(printf '%+d%+d' $(($4 - PICTURE_W / 2)) $(($5 - PICTURE_H / 2)))
    draw+=(-gravity center -font "$1" -pointsize "$2" -fill "$3" -stroke none -annotate "$at" "$6" +gravity)
}

# star CX CY RADIUS COLOUR: a five-pointed star.
star() {
    local points
    points=$(awk -v cx="$1" -v cy="$2" -v r="$3" 'BEGIN {
        for (i = 0; i < 10; i++) {
            a = -1.5708 + i * 3.14159 / 5; d = (i % 2) ? r * 0.45 : r
            printf "%.1f,%.1f ", cx + d * cos(a), cy + d * sin(a)
        }
    }')
    shape "$4" "$INK" 1.5 "polygon $points"
}

# open_book CX CY HALFWIDTH HEIGHT COVER: a book lying open, pages up.
open_book() {
    local cx=$1 cy=$2 w=$3 h=$4 cover=$5
    shape "$cover" "$INK" 2 "roundrectangle $((cx - w - 6)),$((cy - h / 2 + 6)) $((cx + w + 6)),$((cy + h / 2 + 8)) 6,6"
    shape white "$INK" 2 "polygon $((cx - w)),$((cy - h / 2)) $cx,$((cy - h / 2 + 8)) $cx,$((cy + h / 2)) $((cx - w)),$((cy + h / 2 - 6))"
    shape white "$INK" 2 "polygon $((cx + w)),$((cy - h / 2)) $cx,$((cy - h / 2 + 8)) $cx,$((cy + h / 2)) $((cx + w)),$((cy + h / 2 - 6))"
    local y
    for ((y = cy - h / 2 + 16; y < cy + h / 2 - 10; y += 10)); do
        shape none '#9aa7c7' 1.5 "line $((cx - w + 8)),$((y + 2)) $((cx - 8)),$((y + 5))"
        shape none '#9aa7c7' 1.5 "line $((cx + 8)),$((y + 5)) $((cx + w - 8)),$((y + 2))"
    done
}

# letter_block X Y SIZE COLOUR LETTER: a toy block with a letter on its face.
letter_block() {
    local x=$1 y=$2 s=$3
    shape "$4" "$INK" 2.5 "roundrectangle $x,$y $((x + s)),$((y + s)) 8,8"
    shape white none 0 "roundrectangle $((x + 6)),$((y + 6)) $((x + s - 6)),$((y + s - 6)) 6,6"
    centred_text "$FONT_BOLD" $((s * 3 / 5)) "$4" $((x + s / 2)) $((y + s / 2)) "$5"
}

# figure KIND CX HEADY CLOTHES: a child ("boy", "girl") or a grown-up woman
# ("woman") standing, head centred on CX,HEADY; about 190 px tall for a child.
figure() {
    local kind=$1 cx=$2 hy=$3 clothes=$4
    local r=26 hair='#4a2f1b'
    [ "$kind" = woman ] && r=28
    local neck=$((hy + r)) body=72
    [ "$kind" = woman ] && body=96
    local waist=$((neck + body))
    shape '#00000024' none 0 "ellipse $cx,$((waist + 56)) 36,7 0,360"

    # Long hair and pigtails sit behind the head and body.
    case $kind in
    girl)
        shape "$hair" "$hair" 1 "circle $((cx - r - 6)),$((hy + 4)) $((cx - r + 4)),$((hy + 4))"
        shape "$hair" "$hair" 1 "circle $((cx + r + 6)),$((hy + 4)) $((cx + r + 16)),$((hy + 4))"
        shape '#ff5c8a' none 0 "circle $((cx - r - 2)),$((hy - 8)) $((cx - r + 3)),$((hy - 8))"
        shape '#ff5c8a' none 0 "circle $((cx + r + 2)),$((hy - 8)) $((cx + r + 7)),$((hy - 8))"
        ;;
    woman)
        shape "$hair" "$hair" 1 "roundrectangle $((cx - r - 6)),$((hy - r)) $((cx + r + 6)),$((hy + r + 18)) 14,14"
        ;;
    esac

    # Legs, then the clothes over their tops, then arms.
    local legs='#3d4f8a'
    [ "$kind" = boy ] || legs=$SKIN
    shape "$legs" "$INK" 1.5 "rectangle $((cx - 15)),$((waist - 4)) $((cx - 4)),$((waist + 50))"
    shape "$legs" "$INK" 1.5 "rectangle $((cx + 4)),$((waist - 4)) $((cx + 15)),$((waist + 50))"
    shape '#5b3a29' "$INK" 1.5 "ellipse $((cx - 12)),$((waist + 52)) 11,6 0,360"
    shape '#5b3a29' "$INK" 1.5 "ellipse $((cx + 12)),$((waist + 52)) 11,6 0,360"
    shape none "$SKIN_LINE" 9 "line $((cx - 20)),$((neck + 12)) $((cx - 40)),$((neck + 52))"
    shape none "$SKIN_LINE" 9 "line $((cx + 20)),$((neck + 12)) $((cx + 40)),$((neck + 52))"
    shape none "$SKIN" 6 "line $((cx - 20)),$((neck + 12)) $((cx - 40)),$((neck + 52))"
    shape none "$SKIN" 6 "line $((cx + 20)),$((neck + 12)) $((cx + 40)),$((neck + 52))"
    case $kind in
    boy)
        shape "$clothes" "$INK" 2 "roundrectangle $((cx - 22)),$((neck + 2)) $((cx + 22)),$waist 8,8"
        ;;
    *)
        shape "$clothes" "$INK" 2 "polygon $((cx - 18)),$((neck + 2)) $((cx + 18)),$((neck + 2)) $((cx + 32)),$waist $((cx - 32)),$waist"
        ;;
    esac
    shape none "$INK" 1.5 "line $((cx - 12)),$((neck + 2)) $cx,$((neck + 12))"
    shape none "$INK" 1.5 "line $((cx + 12)),$((neck + 2)) $cx,$((neck + 12))"

    # Head and face.
    shape "$SKIN" "$SKIN_LINE" 2 "circle $cx,$hy $((cx + r)),$hy"
    case $kind in
    boy) shape "$hair" "$hair" 1 "ellipse $cx,$((hy - 8)) $((r + 1)),$((r - 6)) 180,360" ;;
    *) shape "$hair" "$hair" 1 "ellipse $cx,$((hy - 6)) $((r + 2)),$((r - 4)) 180,360" ;;
    esac
    shape "$INK" none 0 "circle $((cx - 9)),$((hy + 2)) $((cx - 6)),$((hy + 2))"
    shape "$INK" none 0 "circle $((cx + 9)),$((hy + 2)) $((cx + 12)),$((hy + 2))"
    shape '#ffaaaa' none 0 "ellipse $((cx - 15)),$((hy + 11)) 5,3 0,360"
    shape '#ffaaaa' none 0 "ellipse $((cx + 15)),$((hy + 11)) 5,3 0,360"
    shape none '#b03a3a' 2 "arc $((cx - 8)),$((hy + 4)) $((cx + 8)),$((hy + 16)) 20,160"
}

# sun CX CY RADIUS
sun() {
    local cx=$1 cy=$2 r=$3 rays
    rays=$(awk -v cx="$cx" -v cy="$cy" -v r="$r" 'BEGIN {
        for (i = 0; i < 12; i++) {
            a = i * 3.14159 / 6
            printf "line %.0f,%.0f %.0f,%.0f ", cx + (r + 6) * cos(a), cy + (r + 6) * sin(a), \
                cx + (r + 18) * cos(a), cy + (r + 18) * sin(a)
        }
    }')
    shape none '#ffb300' 4 "$rays"
    shape '#ffd93b' '#ffb300' 3 "circle $cx,$cy $((cx + r)),$cy"
    shape none "$INK" 2 "arc $((cx - r / 2)),$((cy - r / 5)) $((cx + r / 2)),$((cy + r / 2)) 20,160"
    shape "$INK" none 0 "circle $((cx - r / 3)),$((cy - r / 4)) $((cx - r / 3 + 3)),$((cy - r / 4))"
    shape "$INK" none 0 "circle $((cx + r / 3)),$((cy - r / 4)) $((cx + r / 3 + 3)),$((cy - r / 4))"
}

# cloud CX CY
cloud() {
    local cx=$1 cy=$2
    shape white '#b8cde8' 2 "circle $((cx - 26)),$((cy + 4)) $((cx - 6)),$((cy + 4))"
    shape white '#b8cde8' 2 "circle $((cx + 26)),$((cy + 4)) $((cx + 46)),$((cy + 4))"
    shape white '#b8cde8' 2 "circle $cx,$((cy - 8)) $((cx + 28)),$((cy - 8))"
    shape white none 0 "roundrectangle $((cx - 40)),$cy $((cx + 40)),$((cy + 22)) 10,10"
}

# tree CX GROUNDY
tree() {
    local cx=$1 gy=$2
    shape '#9b6b43' "$INK" 2 "rectangle $((cx - 10)),$((gy - 90)) $((cx + 10)),$gy"
    shape '#58b85c' "$INK" 2 "circle $cx,$((gy - 120)) $((cx + 48)),$((gy - 120))"
    shape '#6fcf73' none 0 "circle $((cx - 14)),$((gy - 134)) $((cx + 6)),$((gy - 134))"
    shape '#e53935' none 0 "circle $((cx + 20)),$((gy - 110)) $((cx + 26)),$((gy - 110))"
    shape '#e53935' none 0 "circle $((cx - 22)),$((gy - 100)) $((cx - 16)),$((gy - 100))"
}

# flower CX GROUNDY COLOUR
flower() {
    local cx=$1 gy=$2 c=$3 top=$(($2 - 34))
    shape none '#3f9b45' 3 "line $cx,$gy $cx,$top"
    shape "$c" "$INK" 1 "circle $((cx - 7)),$top $((cx - 1)),$top"
    shape "$c" "$INK" 1 "circle $((cx + 7)),$top $((cx + 13)),$top"
    shape "$c" "$INK" 1 "circle $cx,$((top - 7)) $((cx + 6)),$((top - 7))"
    shape "$c" "$INK" 1 "circle $cx,$((top + 7)) $((cx + 6)),$((top + 7))"
    shape '#ffd93b' "$INK" 1 "circle $cx,$top $((cx + 4)),$top"
}

# blackboard LEFT TOP WIDTH HEIGHT CHALK: a classroom board with chalk writing.
blackboard() {
    local l=$1 t=$2 w=$3 h=$4
    shape '#9b6b43' "$INK" 2 "roundrectangle $l,$t $((l + w)),$((t + h)) 6,6"
    shape '#2f5d50' none 0 "rectangle $((l + 8)),$((t + 8)) $((l + w - 8)),$((t + h - 8))"
    centred_text "$FONT_BOLD" $((h / 3)) '#f4f4e8' $((l + w / 2)) $((t + h / 2)) "$5"
}
