#!/bin/sh
# Plays the quorb window from a real keyboard under real X servers (xdotool keydown/keyup,
# screenshots with ImageMagick's import), in two rounds:
#
# 1. A 1024 x 768 screen, the bundled demo named on the command line (from another folder):
#    the window's frame fits the screen, typing n n on the title starts the game, holding
#    Right and Space together moves the cannon and fires, the shortest taps (key down and
#    up with nothing between: held for one tick) move it exactly one column, and at the top of the
#    slider the speed label ends before the slider. Then, after a Reset, the full-screen
#    game view (Alt+Enter) shows the title at twice its size, pixel for pixel, and plays:
#    n n starts the game there and Right moves the cannon.
# 2. A 1280 x 1024 screen, a firmware that echoes the machine's inputs onto the display
#    (echo_firmware in XServerSupport.sh: mosaic cells 0, 1, 2 = the Fire, Left and Right
#    latches, and every key read from port 0xFF on row 1 from column 0): the window opens at
#    (654, 93); Right and Space held together hold both latches, and their key ups type " "
#    and "R" once however long the keys auto-repeated; a switch held while the focus goes
#    (Tab, another window) is let go and types nothing; Right held through a quick save
#    (F2, whose note appears beside the display and leaves its pixels alone), let go, and a
#    quick load (F3) reads let go; the game view in a window (Ctrl+F) shows the display at
#    twice its size and plays, and Esc leaves it.
#
# Usage: KeyboardSmoke.sh QUORB DEMO_FOLDER. Exit 77 (skipped) when no X server, xdotool or
# ImageMagick is at hand. Every wait is bounded. With QUORB_SMOKE_PICTURES set to a folder,
# the rounds' pictures are copied there.
set -u
# Both are used from a folder of the test's own.
quorb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$(cd "$2" && pwd)
. "$(dirname "$0")/XServerSupport.sh"

if [ -z "${KEYBOARD_SMOKE_INNER:-}" ]; then
  begin_rounds
  status=0
  for round in demo echo; do
    size=1024x768
    [ $round = echo ] && size=1280x1024
    mkdir -p "$folder/$round"
    under_xvfb "$folder/$round" "${size}x24" 100 env KEYBOARD_SMOKE_INNER="$folder/$round" \
      KEYBOARD_SMOKE_ROUND=$round sh "$0" "$quorb" "$demo"
    result=$?
    [ $result -eq 0 ] || status=1
    if [ -n "${QUORB_SMOKE_PICTURES:-}" ]; then
      mkdir -p "$QUORB_SMOKE_PICTURES/$round" && cp "$folder/$round"/*.png "$QUORB_SMOKE_PICTURES/$round/"
    fi
    # Keep the pictures of a failed round where they can be looked at.
    [ $result -eq 0 ] || keep_pictures "$folder/$round" "quorb-keyboard-smoke-$round"
  done
  exit $status
fi

folder=$KEYBOARD_SMOKE_INNER
x_started "$folder"
cd "$folder" || exit 1
# The quick save and the remembered folders stay in the round's own folder.
export XDG_DATA_HOME="$folder/data" XDG_CONFIG_HOME="$folder/config"

fail() {
  echo "FAIL: $1"
  import -window root "$folder/failed-$KEYBOARD_SMOKE_ROUND.png" 2>/dev/null
  exit 1
}

# open_window ARGS...: starts quorb, waits for its window and gives it the keyboard (there is
# no window manager to do it). Sets pid, window, X, Y, WIDTH, HEIGHT and the panel's corner.
open_window() {
  start_quorb "$@"
  xdotool windowfocus --sync "$window"
  panelX=$((X + 8))
  panelY=$((Y + 8))
  pageX=$((X + 11))  # the CPU page's panel, below the tab bar
  pageY=$((Y + 298))
}

# grab NAME: the display panel's 512 x 256 pixels as NAME.png; dump NAME: their text dump
# NAME.txt, one "x y lit" line a pixel; shot NAME: both.
grab() { import -window root -crop 512x256+$panelX+$panelY +repage "$1.png" 2>/dev/null; }
dump() {
  convert "$1.png" txt:- 2>/dev/null |
    awk -F"[,:() ]+" 'NR > 1 { print $1, $2, ($3 > 100) ? 1 : 0 }' > "$1.txt"
}
shot() { grab "$1" && dump "$1"; }

# find_view: waits for the game view and sets viewX, viewY, viewW, viewH, and the corner of
# its picture (centred, at twice the display's size).
find_view() {
  view=$(wait_window 10 --onlyvisible --name "Quorb game view")
  [ -n "$view" ] || fail "the game view did not open"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$view" | sed 's/^/view/')"
  pictureX=$((viewX + (viewWIDTH - 1024) / 2))
  pictureY=$((viewY + (viewHEIGHT - 512) / 2))
}
# viewshot NAME: the view's picture as NAME-view.png, and halved, as a shot of the display
# (NAME.png, NAME.txt) for the tests below.
viewshot() {
  import -window root -crop 1024x512+$pictureX+$pictureY +repage "$1-view.png" 2>/dev/null &&
    convert "$1-view.png" -sample 50% "$1.png" && dump "$1"
}
# doubled NAME: NAME.png at twice its size, pixel for pixel.
doubled() { convert "$1.png" -sample 200% "$1-doubled.png"; }
# same A B: the two pictures are equal.
same() { [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]; }

# lit NAME X Y: 1 if the display pixel (X, Y) is lit in shot NAME.
lit() { awk -v x="$2" -v y="$3" '$1 == x && $2 == y { print $3; exit }' "$1.txt"; }

# barrel NAME: the column of the cannon's barrel (the only cell of row 15 lit at its top).
barrel() {
  awk '$2 == 241 && $3 == 1 { print int($1 / 8); found = 1; exit }
       END { if (!found) print -1 }' "$1.txt"
}

# shots NAME: cells of the sky (rows 2..14) showing the shot: the left half lit on pixel
# rows 4..11 only (a rock or the ceiling has other blocks lit).
shots() {
  awk '{ p[$1 "," $2] = $3 }
       END {
         n = 0
         for (c = 0; c < 64; c++) for (r = 2; r <= 14; r++) {
           x = 8 * c; y = 16 * r
           if (p[x+1 "," y+6] && !p[x+5 "," y+6] && !p[x+1 "," y+1] && !p[x+1 "," y+14]) n++
         }
         print n
       }' "$1.txt"
}

# typed NAME: row 1's first 8 cells as characters: _ blank, N, R, L, ? anything else.
typed() {
  awk '{ p[$1 "," $2] = $3 }
       END {
         s = ""
         for (c = 0; c < 8; c++) {
           x = 8 * c; y = 16
           if (!p[x+1 "," y] && !p[x+1 "," y+6] && !p[x+2 "," y+12]) s = s "_"
           else if (p[x+2 "," y] && p[x+4 "," y]) s = s "R"
           else if (p[x+1 "," y] && p[x+5 "," y] && p[x+2 "," y+4]) s = s "N"
           else if (p[x+1 "," y] && !p[x+5 "," y] && p[x+2 "," y+12]) s = s "L"
           else s = s "?"
         }
         print s
       }' "$1.txt"
}

if [ "$KEYBOARD_SMOKE_ROUND" = demo ]; then
  open_window "$demo/rom.bin" "$demo/code.bin"
  [ $((X + WIDTH)) -le 1024 ] && [ $((Y + HEIGHT)) -le 768 ] ||
    fail "the frame ($X, $Y) ${WIDTH}x$HEIGHT does not fit 1024 x 768"
  [ "$X,$Y" = "$((1024 - WIDTH)),93" ] || fail "moved further than needed: ($X, $Y)"
  echo "ok: the frame fits 1024 x 768 at ($X, $Y), moved left only"

  # The title: ceiling lines on rows 3 and 13.
  title() { shot title && [ "$(lit title 100 61)" = 1 ] && [ "$(lit title 100 221)" = 1 ]; }
  until_true "the demo's title shows" 15 title

  xdotool key n
  sleep 0.3
  xdotool key n
  started() { shot game && [ "$(barrel game)" = 32 ]; }
  until_true "typing n n on the title starts the game, the cannon at column 32" 5 started

  # The shortest taps, each looked at once the cannon has long stopped (the game is short:
  # an unplayed one ends in five seconds).
  tapped() { sleep 0.3; shot tap && [ "$(barrel tap)" = "$1" ]; }
  xdotool keydown Left keyup Left
  tapped 31 || fail "a tap with nothing between key down and up: column $(barrel tap), not 31"
  echo "ok: a key down and up with nothing between moves the cannon one column"
  xdotool keydown Right keyup Right
  tapped 32 || fail "a tap of Right: column $(barrel tap), not 32"
  echo "ok: and one of Right moves it back, one column"

  # Right and Space held together: the cannon moves right and shots fly while it moves. The
  # pictures are only taken while the keys are down (a rock needs seconds to land), and
  # looked at afterwards.
  xdotool keydown Right keydown space
  for i in 1 2 3 4 5; do
    sleep 0.1
    grab held$i
  done
  xdotool keyup space keyup Right
  seen=0
  for i in 1 2 3 4 5; do
    dump held$i
    seen=$((seen + $(shots held$i)))
  done
  column=$(barrel held5)
  [ "$column" -gt 33 ] || fail "holding Right did not move the cannon (column $column)"
  echo "ok: holding Right moved the cannon to column $column"
  [ $seen -gt 0 ] || fail "holding Space with Right fired no shot"
  echo "ok: holding Space with Right fired ($seen shot cells in 5 pictures)"
  sleep 0.2
  shot released1
  sleep 0.4
  shot released2
  after=$(barrel released1)
  [ "$after" -ge "$column" ] && [ "$after" = "$(barrel released2)" ] ||
    fail "the cannon did not stop at key up: $column, $after, $(barrel released2)"
  echo "ok: after key up the cannon stays at column $after"


  # The slider to its top: a middle-button press jumps the handle there, dragged beyond it.
  xdotool mousemove $((pageX + 484)) $((pageY + 26)) mousedown 2
  xdotool mousemove $((pageX + 484)) $((pageY - 60))
  xdotool mouseup 2
  sleep 2.5  # a whole second at the new speed
  import -window root -crop 60x16+$((pageX + 414))+$((pageY + 16)) +repage label.png 2>/dev/null
  right=$(convert label.png txt:- | awk -F'[,:() ]+' 'NR > 1 && $3 + $4 + $5 < 384 {
    if ($1 > m) m = $1 } END { print m + 0 }')
  # Column 0 of the crop is x = 414: the slider starts at crop column 58.
  [ "$right" -gt 40 ] || fail "no speed label found"
  [ "$right" -le 55 ] || fail "the speed label runs into the slider (ink to crop column $right)"
  echo "ok: at the top of the slider the label's ink ends at $((414 + right)), the slider at 472"

  # The full-screen game view, on the title again after a Reset.
  xdotool mousemove $((panelX + 256)) $((panelY + 128)) click 1
  xdotool key ctrl+r
  until_true "Reset shows the title again" 15 title
  xdotool key alt+Return
  find_view
  [ "$viewWIDTH,$viewHEIGHT" = "1024,768" ] || fail "full screen is ${viewWIDTH}x$viewHEIGHT, not 1024x768"
  doubled title
  view_title() { viewshot big && same title-doubled.png big-view.png; }
  until_true "the full-screen game view shows the title at twice its size, pixel for pixel" 5 view_title
  xdotool windowfocus --sync "$view"
  xdotool key n
  sleep 0.3
  xdotool key n
  in_view() { viewshot viewgame && [ "$(barrel viewgame)" = 32 ]; }
  until_true "n n in the game view starts the game" 5 in_view
  xdotool keydown Right
  sleep 0.3
  xdotool keyup Right
  moved() { viewshot viewmoved && [ "$(barrel viewmoved)" -gt 33 ]; }
  until_true "Right in the game view moves the cannon" 5 moved
  xdotool key Escape
  gone() { [ -z "$(xdotool search --onlyvisible --name 'Quorb game view' 2>/dev/null)" ]; }
  until_true "Esc leaves the game view" 5 gone
  echo "PASS"
  exit 0
fi

# Round 2: the echo firmware, and no program.
echo_firmware
open_window --rom rom.bin --program code.bin
[ "$X,$Y" = "654,93" ] || fail "on 1280 x 1024 the window opened at ($X, $Y), not (654, 93)"
echo "ok: on 1280 x 1024 the window opens at (654, 93)"

# latches NAME: Fire's bit 2, Left, Right as 1 (idle) or 0 (held).
latches() { echo "$(lit "$1" 5 5)$(lit "$1" 12 2)$(lit "$1" 18 2)"; }
is() { shot now && [ "$(latches now)" = "$1" ] && [ "$(typed now)" = "$2" ]; }

until_true "all switches idle at start, nothing typed" 10 is 111 ________
xdotool keydown Right keydown space
until_true "Right and Space held together hold Right and Fire" 5 is 010 ________
cp now.png held-right-fire.png
sleep 1.5  # long past the X server's auto-repeat delay: Space repeats all that time
is 010 ________ || fail "auto-repeat changed the latches: $(latches now)"
# N, typed while both are still held, lands in column 0 unless a repeat typed a space.
xdotool key N
until_true "1.5 s of auto-repeat typed nothing and kept both held" 5 is 010 N_______
xdotool keyup space keyup Right
xdotool key N
until_true "the key ups typed one space and one R" 5 is 111 N_RN____

xdotool keydown Left
until_true "Left held" 5 is 101 N_RN____
xdotool key Tab
until_true "Tab takes the focus away and lets Left go" 5 is 111 N_RN____
xdotool keyup Left
xdotool mousemove $((panelX + 256)) $((panelY + 128)) click 1  # a click brings the focus back
xdotool key N
until_true "the focus loss typed nothing, the click gave the panel the keyboard again" 5 \
  is 111 N_RNN___

xdotool keydown Up
until_true "Up holds Fire" 5 is 011 N_RNN___
"$quorb" --rom rom.bin --program code.bin > other.log 2>&1 &
pid2=$!
other=$(wait_window 30 --all --pid $pid2 --name "1978 homebrew")
[ -n "$other" ] || fail "the second window did not open"
xdotool windowmove --sync "$other" 0 440  # beside the first: the pictures stay the first's
xdotool windowfocus --sync "$other"
until_true "another window taking the focus lets Fire go" 5 is 111 N_RNN___
xdotool keyup Up
kill $pid2
xdotool windowfocus --sync "$window"
xdotool key N
until_true "and typed nothing" 5 is 111 N_RNNN__

# Right held through a quick save, let go, then a quick load: the restored latch reads let
# go, not held. The save's note appears beside the display and leaves its pixels alone.
note() { import -window root -crop 240x26+$((X + 521 - 240))+$((Y + 266)) +repage "$1.png" 2>/dev/null; }
xdotool keydown Right
until_true "Right held" 5 is 110 N_RNNN__
note before-save
cp now.png display-before-save.png
xdotool key F2
sleep 0.3
note after-save
shot display-after-save
same before-save.png after-save.png && fail "no note appeared beside the display after F2"
same display-before-save.png display-after-save.png || fail "the quick save's note changed the display"
echo "ok: F2 shows a note beside the display and leaves the display's pixels as they are"
import -window root quick-save-note.png 2>/dev/null
xdotool keyup Right
until_true "Right let go types R" 5 is 111 N_RNNNR_
xdotool key F3
until_true "after F2, letting go and F3, Right reads let go (the saved moment's N_RNNN__ back)" 5 \
  is 111 N_RNNN__

# The game view in a window: the display at twice its size, and the same keys there.
shot main-before-view
xdotool key ctrl+f
find_view
[ "$viewWIDTH,$viewHEIGHT" = "1024,512" ] || fail "the windowed game view is ${viewWIDTH}x$viewHEIGHT"
doubled main-before-view
viewshot echo
same main-before-view-doubled.png echo-view.png ||
  fail "the game view does not show the display at twice its size, pixel for pixel"
echo "ok: the game view (Ctrl+F) shows the display at twice its size, pixel for pixel"
xdotool windowfocus --sync "$view"
in_view_is() { viewshot now && [ "$(latches now)" = "$1" ] && [ "$(typed now)" = "$2" ]; }
xdotool keydown Left
until_true "Left held in the game view" 5 in_view_is 101 N_RNNN__
xdotool keyup Left
xdotool key N
until_true "its key up typed L, and N typed there" 5 in_view_is 111 N_RNNNLN
xdotool key Escape
gone() { [ -z "$(xdotool search --onlyvisible --name 'Quorb game view' 2>/dev/null)" ]; }
until_true "Esc leaves the game view" 5 gone
echo "PASS"
