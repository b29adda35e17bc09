#!/bin/sh
# Starts the quorb window under a real X server and plays it with a real pointer: holds Fire
# (a click, which types a space) and Left (with the right mouse button: no key), clicks 'N',
# Fire and Left, presses Right and lets go outside it (no key), and reads the effects off
# screenshots of the display.
# The firmware (echo_firmware in XServerSupport.sh) echoes the machine's inputs onto the
# display: mosaic cell 0 = the Fire latch, cell 1 = the Left latch, cell 2 = the Right latch,
# and every key read from port 0xFF as a character on row 1, from column 0.
# Exit 77 (skipped) when no X server, xdotool or ImageMagick is at hand.
set -u
quorb=$1
. "$(dirname "$0")/XServerSupport.sh"

if [ -z "${WINDOW_SMOKE_INNER:-}" ]; then
  need_tools xvfb-run xdotool import convert
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  under_xvfb "$folder" 1280x800x24 100 env WINDOW_SMOKE_INNER="$folder" sh "$0" "$quorb"
  exit $?
fi

folder=$WINDOW_SMOKE_INNER
x_started "$folder"
cd "$folder" || exit 1
echo_firmware
"$quorb" > quorb.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

window=$(wait_window 30 --name "1978 homebrew PC emulator")
[ -n "$window" ] || { echo "FAIL: the window did not open within 30 s"; cat quorb.log; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# Client positions: the display panel at (8, 8); the CPU page's panel, inside the page control
# at (8, 272), starts below the tab bar.
panelX=$((X + 8))
panelY=$((Y + 8))
pageX=$((X + 11))
pageY=$((Y + 298))

lit="192,255,192"
black="0,0,0"

# pixel DX DY: the colour of the display panel's pixel (DX, DY) in a fresh screenshot.
pixel() {
  import -window root -crop 1x1+$((panelX + $1))+$((panelY + $2)) shot.png 2>/dev/null
  convert shot.png -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' \
    info: 2>/dev/null
}

# expect WHAT DX DY COLOUR: waits up to 5 seconds for the pixel to take the colour.
expect() {
  tries=0
  while [ "$(pixel "$2" "$3")" != "$4" ]; do
    tries=$((tries + 1))
    if [ $tries -gt 50 ]; then
      echo "FAIL: $1: pixel ($2, $3) is $(pixel "$2" "$3"), expected $4"
      import -window root "$folder/failed.png" 2>/dev/null
      exit 1
    fi
    sleep 0.1
  done
  echo "ok: $1"
}

# press X Y, release, click: the pointer at a CPU-page position.
at() { xdotool mousemove $((pageX + $1)) $((pageY + $2)); }

expect "the Fire switch is idle at start" 5 5 "$lit"
expect "the Left switch is idle at start" 12 2 "$lit"

at 336 160 && xdotool mousedown 1   # Fire, pressed and held
expect "holding Fire clears bit 2 of its latch" 5 5 "$black"
expect "the other blocks stay lit" 1 1 "$lit"
xdotool mouseup 1
expect "releasing Fire sets it idle again" 5 5 "$lit"

at 293 196 && xdotool mousedown 3   # Left, held with the right mouse button
expect "holding Left with the right button clears its latch" 12 2 "$black"
xdotool mouseup 3
expect "releasing Left sets it idle again" 12 2 "$lit"

# The Fire press and release above was a click and typed a space into column 0; the
# right-button press on Left typed nothing, so 'N' lands in column 1.
at 293 236 && xdotool click 1       # 'N'
expect "'N' is typed after Fire's space, and the right button typed nothing" 9 16 "$lit"
expect "the space left column 0 blank" 1 16 "$black"
at 336 160 && xdotool click 1       # Fire types a space into column 2
at 293 196 && xdotool click 1       # Left types L into column 3
expect "Left types L after the second space" 25 16 "$lit"
expect "the second space left column 2 blank" 17 16 "$black"

at 381 196 && xdotool mousedown 1   # Right, pressed, then released away from the button
expect "holding Right clears its latch" 18 2 "$black"
at 150 100 && xdotool mouseup 1
expect "releasing outside Right sets it idle again" 18 2 "$lit"
at 293 236 && xdotool click 1       # 'N' again: column 4 proves no R came in between
expect "a release outside Right typed nothing" 33 16 "$lit"
echo "PASS"
