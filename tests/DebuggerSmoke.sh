#!/bin/sh
# The debugger window under real X servers of three sizes, on the bundled demo, opened with
# Ctrl+D from the main window as placed at start:
#   1024 x 768  the debugger's frame lies whole on the screen, as wide as the screen, over the
#               main window;
#   800 x 600   the debugger's frame lies whole on the screen;
#   1280 x 1024 it opens beside the main window, which it does not cover, and the game's
#               picture stays in view; Esc closes it and Ctrl+D brings it back where it was,
#               Ctrl+W closes it too.
# Where it covers the main window, its Screen pane shows the machine's picture (a black field
# of its own among the light panes), so the game stays in view.
# Each round keeps its screenshots in debugger-smoke/ under the folder the test runs in.
#
# Usage: DebuggerSmoke.sh QUORB DEMO_FOLDER. Exit 77 (skipped) when no X server, xdotool or
# ImageMagick is at hand. Every wait is bounded.
set -u
quorb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
demo=$(cd "$2" && pwd)
. "$(dirname "$0")/XServerSupport.sh"

if [ -z "${DEBUGGER_SMOKE_INNER:-}" ]; then
  need_tools xvfb-run xdotool import convert
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  pictures="$(pwd)/debugger-smoke"
  rm -rf "$pictures"
  mkdir -p "$pictures"
  status=0
  for size in 1024x768 800x600 1280x1024; do
    mkdir -p "$folder/$size"
    under_xvfb "$folder/$size" "${size}x24" 100 env DEBUGGER_SMOKE_INNER="$folder/$size" \
      DEBUGGER_SMOKE_SIZE=$size sh "$0" "$quorb" "$demo"
    [ $? -eq 0 ] || status=1
    cp "$folder/$size"/debugger-*.png "$folder/$size"/failed-*.png "$pictures/" 2>/dev/null
  done
  echo "pictures in $pictures"
  exit $status
fi

folder=$DEBUGGER_SMOKE_INNER
size=$DEBUGGER_SMOKE_SIZE
screenW=${size%x*}
screenH=${size#*x}
x_started "$folder"
cd "$folder" || exit 1
export XDG_CONFIG_HOME="$folder/config"  # no layout remembered from elsewhere

fail() {
  echo "FAIL ($size): $1"
  import -window root "$folder/failed-$size.png" 2>/dev/null
  exit 1
}

"$quorb" "$demo/rom.bin" "$demo/code.bin" > quorb.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT
main=$(wait_window 30 --all --pid $pid --name "1978 homebrew")
[ -n "$main" ] || { cat quorb.log; fail "the main window did not open within 30 s"; }
sleep 0.5  # the window checks its place once more when shown
eval "$(xdotool getwindowgeometry --shell "$main")"
mainX=$X mainY=$Y mainW=$WIDTH mainH=$HEIGHT
# The game's picture: the display panel at the client's (8, 8).
picX=$((mainX + 8)) picY=$((mainY + 8))

# within SECONDS WHAT COMMAND...: retries the command every 0.2 s until it succeeds; fails
# with WHAT when SECONDS have gone by.
within() {
  tries=$(($1 * 5))
  what=$2
  shift 2
  until "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || fail "$what"
    sleep 0.2
  done
}

# The title's ceiling lines, lit on rows 3 and 13, tell that the picture is in view.
title_shown() {
  import -window root -crop 512x256+$picX+$picY +repage picture.png 2>/dev/null &&
    [ "$(convert picture.png -format '%[fx:p{100,61}.g > 0.4 && p{100,221}.g > 0.4]' info:)" = 1 ]
}
within 15 "the demo's title did not show" title_shown

# open_debugger: Ctrl+D in the main window; sets dbg, dbgX, dbgY, dbgW, dbgH.
open_debugger() {
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+d
  dbg=$(wait_window 20 --onlyvisible --name "Quorb debugger")
  [ -n "$dbg" ] || fail "Ctrl+D opened no debugger"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$dbg")"
  dbgX=$X dbgY=$Y dbgW=$WIDTH dbgH=$HEIGHT
}

# overlaps X Y W H X2 Y2 W2 H2: whether the two rectangles share a pixel.
overlaps() {
  [ "$1" -lt $(($5 + $7)) ] && [ "$5" -lt $(($1 + $3)) ] &&
    [ "$2" -lt $(($6 + $8)) ] && [ "$6" -lt $(($2 + $4)) ]
}

# The Screen pane: somewhere in the debugger a black field of at least 25 x 25 pixels, which
# no other pane has (a thin line of text never makes one).
screen_pane_shown() {
  import -window root -crop ${dbgW}x$dbgH+$dbgX+$dbgY +repage pane.png 2>/dev/null &&
    [ "$(convert pane.png -fuzz 6% -fill red +opaque black -fill white -opaque black \
      -fill black -opaque red -morphology Erode Square:12 -format '%[fx:mean > 0]' info:)" = 1 ]
}

closed() { ! xdotool search --onlyvisible --name "Quorb debugger" >/dev/null 2>&1; }

# close_with KEY: the key typed into the debugger closes it within 5 s.
close_with() {
  xdotool windowfocus --sync "$dbg"
  xdotool key "$1"
  within 5 "$1 did not close the debugger" closed
  echo "ok: $1 closes the debugger"
}

open_debugger
import -window root "debugger-$size.png" 2>/dev/null
echo "debugger at ($dbgX, $dbgY) ${dbgW}x$dbgH, main window at ($mainX, $mainY) ${mainW}x$mainH"
[ $dbgX -ge 0 ] && [ $dbgY -ge 0 ] && [ $((dbgX + dbgW)) -le $screenW ] &&
  [ $((dbgY + dbgH)) -le $screenH ] || fail "the debugger does not fit the screen"
echo "ok: the debugger fits $size whole"

if [ "$size" != 1280x1024 ]; then
  within 5 "the debugger's Screen pane shows no picture" screen_pane_shown
  echo "ok: the Screen pane shows the machine's picture"
fi

if [ "$size" = 1024x768 ]; then
  [ $((dbgW * 10)) -ge $((screenW * 9)) ] || fail "the debugger leaves the screen's width unused"
  echo "ok: the debugger takes the screen's width, the game in its Screen pane"
fi

if [ "$size" = 1280x1024 ]; then
  overlaps $dbgX $dbgY $dbgW $dbgH $picX $picY 512 256 && fail "the debugger covers the picture"
  title_shown || fail "the game's picture is not in view beside the debugger"
  echo "ok: the game's picture stays in view"
fi

if [ "$size" = 1280x1024 ]; then
  overlaps $dbgX $dbgY $dbgW $dbgH $mainX $mainY $mainW $mainH &&
    fail "the debugger covers the main window"
  echo "ok: the debugger opens beside the main window"
  close_with Escape
  wasX=$dbgX wasY=$dbgY
  open_debugger
  [ "$dbgX,$dbgY" = "$wasX,$wasY" ] || fail "Ctrl+D brought it back at ($dbgX, $dbgY)"
  echo "ok: Ctrl+D brings it back where it was"
  close_with ctrl+w
fi
echo "PASS"
