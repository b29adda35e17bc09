#!/bin/sh
# Starts the quorb window under a real X server and plays it with a real pointer: holds Fire
# (a click, which types a space) and Left (with the right mouse button: no key), clicks 'N',
# Fire and Left, presses Right and lets go outside it (no key), and reads the effects off
# screenshots of the display.
# The firmware echoes the machine's inputs onto the display:
#   mosaic cell 0 = the Fire latch, cell 1 = the Left latch, cell 2 = the Right latch,
#   and every key read from port 0xFF as a character on row 1, from column 0.
# Exit 77 (skipped) when no X server, xdotool or ImageMagick is at hand.
#
#         ld hl,0x0C40
# loop:   ld a,(0x1C00) / ld (0x1000),a
#         ld a,(0x1C01) / ld (0x1001),a
#         ld a,(0x1C1D) / ld (0x1002),a
#         ld a,0 / in a,(0xFF) / or a / jr z,loop
#         ld (hl),a / inc hl / jr loop
set -u
quorb=$1

if [ -z "${WINDOW_SMOKE_INNER:-}" ]; then
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  WINDOW_SMOKE_INNER=$folder xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$quorb"
  status=$?
  if [ ! -e "$folder/started" ]; then
    echo "skipped: no X server could be started"
    exit 77
  fi
  exit $status
fi

folder=$WINDOW_SMOKE_INNER
: > "$folder/started"
cd "$folder" || exit 1
printf '\041\100\014\072\000\034\062\000\020\072\001\034\062\001\020\072' > rom.bin
printf '\035\034\062\002\020\076\000\333\377\267\050\347\167\043\030\343' >> rom.bin
: > code.bin

# The window must go to the X server, whatever platform the rest of the suite runs on.
unset QT_QPA_PLATFORM
"$quorb" > quorb.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

window=$(timeout 30 xdotool search --sync --limit 1 --name "1978 homebrew PC emulator" 2>/dev/null |
  head -n 1)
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
