#!/bin/sh
# Starts the quorb window under a real X server on a firmware made of nothing but ED 77, an
# opcode the extended page does not know, so that every OK of the "Quorb" box brings the next
# box at once. With the real keyboard: Return shows the flood, F5 in the open box pauses the
# machine, and after its OK no box opens again; F5 in the window runs the machine again and
# the boxes come back, so the pause was the operator's and the window never stopped working.
# Exit 77 (skipped) when no X server or xdotool is at hand.
set -u
quorb=$1
. "$(dirname "$0")/XServerSupport.sh"

if [ -z "${OPCODE_SMOKE_INNER:-}" ]; then
  need_tools xvfb-run xdotool
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
  under_xvfb "$folder" 1280x800x24 100 env OPCODE_SMOKE_INNER="$folder" sh "$0" "$quorb"
  exit $?
fi

folder=$OPCODE_SMOKE_INNER
x_started "$folder"
cd "$folder" || exit 1
# 32,768 times ED 77: all 64 KiB of memory.
printf '\355\167%.0s' $(seq 32768) >rom.bin
: >code.bin
"$quorb" >quorb.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null' EXIT

fail() {
  echo "FAIL: $1"
  cat quorb.log
  exit 1
}

# box: the open "Quorb" box, waited for up to 10 s; "" when none opened.
box() {
  timeout 10 xdotool search --all --sync --onlyvisible --limit 1 --pid $pid --name '^Quorb$' \
    2>/dev/null | head -n 1
}
# in_box KEY: the key typed into the open box.
in_box() {
  b=$(box)
  [ -n "$b" ] || fail "no box is open for $1"
  xdotool windowfocus --sync "$b" && xdotool key "$1"
}

window=$(timeout 30 xdotool search --all --sync --limit 1 --pid $pid --name "1978 homebrew" 2>/dev/null |
  head -n 1)
[ -n "$window" ] || fail "the window did not open within 30 s"
[ -n "$(box)" ] || fail "no unknown-opcode box opened"
echo "ok: the first unknown opcode opens a box"
# closed BOX: waits up to 5 s for that box to go from the screen.
closed() {
  tries=0
  while xdotool search --all --onlyvisible --pid $pid --name '^Quorb$' 2>/dev/null | grep -qx "$1"; do
    tries=$((tries + 1))
    [ $tries -le 50 ] || fail "box $1 did not close"
    sleep 0.1
  done
}
for n in 1 2 3; do
  shown=$(box)
  in_box Return
  closed "$shown"
  [ -n "$(box)" ] || fail "OK number $n did not bring the next box"
done
echo "ok: every OK brings the next box"

shown=$(box)
in_box F5
in_box Return
closed "$shown"
sleep 2
[ -z "$(timeout 1 xdotool search --all --onlyvisible --pid $pid --name '^Quorb$' 2>/dev/null)" ] ||
  fail "a box opened again after F5 had paused the machine"
kill -0 $pid 2>/dev/null || fail "the window went away"
echo "ok: F5 in the box paused the machine and no box opened after its OK"

xdotool windowfocus --sync "$window" && xdotool key F5
[ -n "$(box)" ] || fail "F5 in the window did not run the machine again"
echo "ok: F5 in the window runs it again and the boxes come back"
in_box F5
in_box Return
echo "PASS"
