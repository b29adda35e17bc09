#!/bin/sh
# Rewinds the demo game from a real keyboard under a real X server (xdotool keydown/keyup,
# screenshots with ImageMagick's import): the game is started with n n and left alone until
# a rock lands and the status line's lives go from 3 to 2; holding Backspace on the display
# then runs the game backwards until the lives read 3 again; let go, the game plays on from
# there (the sky changes from picture to picture) and, still left alone, loses that life
# once more.
#
# Usage: RewindSmoke.sh QUORB DEMO_FOLDER. Exit 77 (skipped) when no X server, xdotool or
# ImageMagick is at hand. Every wait is bounded.
set -u
quorb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$(cd "$2" && pwd)
. "$(dirname "$0")/XServerSupport.sh"

if [ -z "${REWIND_SMOKE_INNER:-}" ]; then
  begin_rounds
  under_xvfb "$folder" 1280x1024x24 100 env REWIND_SMOKE_INNER="$folder" sh "$0" "$quorb" "$demo"
  result=$?
  [ $result -eq 0 ] || keep_pictures "$folder" quorb-rewind-smoke
  exit $result
fi

folder=$REWIND_SMOKE_INNER
x_started "$folder"
cd "$folder" || exit 1
# The settings (time travel is on unless they say otherwise) stay in the test's folder.
export XDG_DATA_HOME="$folder/data" XDG_CONFIG_HOME="$folder/config"

fail() {
  echo "FAIL: $1"
  import -window root "$folder/failed.png" 2>/dev/null
  exit 1
}

start_quorb "$demo/rom.bin" "$demo/code.bin"
xdotool windowfocus --sync "$window"
panelX=$((X + 8))
panelY=$((Y + 8))

# grab NAME: the display's 512 x 256 pixels; cell NAME COLUMN ROW: that cell's 8 x 16 pixels
# as a string of 0 and 1, for comparing glyphs.
grab() { import -window root -crop 512x256+$panelX+$panelY +repage "$1.png" 2>/dev/null; }
cell() {
  convert "$1.png" -crop 8x16+$(($2 * 8))+$(($3 * 16)) +repage txt:- 2>/dev/null |
    awk -F'[,:() ]+' 'NR > 1 { printf "%d", ($3 > 100) ? 1 : 0 }'
}
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# The status line's digit of lives: column 19 of row 0 ("SCORE 00000  LIVES 3").
title() { grab title && [ "$(cell title 10 3)" != "$(cell title 10 2)" ]; }
until_true "the demo's title shows" 15 title
xdotool key n
sleep 0.3
xdotool key n
playing() { grab three && cell three 19 0 > three.txt && [ -n "$(tr -d 0 < three.txt)" ] &&
  grab three-again && [ "$(cell three-again 19 0)" = "$(cat three.txt)" ] &&
  [ "$(cell three 0 0)" != "$(cell three 1 0)" ]; }
until_true "n n starts the game, three lives on the status line" 5 playing
lost() { grab two && [ "$(cell two 19 0)" != "$(cat three.txt)" ] && [ -n "$(cell two 19 0 | tr -d 0)" ]; }
until_true "a rock lands and a life is lost" 20 lost

xdotool keydown BackSpace
back() { grab rewound && [ "$(cell rewound 19 0)" = "$(cat three.txt)" ]; }
until_true "holding Backspace takes the game back to before the life was lost" 10 back
sleep 1.5  # further back still, well before the rock lands
xdotool keyup BackSpace
sleep 0.3
grab released1
sleep 0.5
grab released2
same released1.png released2.png && fail "the game stood still after Backspace was let go"
[ "$(cell released2 19 0)" = "$(cat three.txt)" ] || fail "let go, the game did not go on from before the loss"
echo "ok: let go, the game plays on from there with three lives"
until_true "left alone again, the rock lands once more" 20 lost
echo "PASS"
exit 0
