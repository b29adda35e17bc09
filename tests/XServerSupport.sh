# Sourced by the tests that drive the quorb window under a real X server (WindowSmoke.sh,
# KeyboardSmoke.sh, DebuggerSmoke.sh, RewindSmoke.sh, InstallCheck.sh's menu check). Such a script runs twice: once outside,
# where it checks its tools and starts itself again under Xvfb (under_xvfb), and once
# inside, where it first calls x_started and then plays the window.

# need_tools TOOL...: exits 77 (skipped) unless every tool is on PATH.
need_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
}

# begin_rounds: the outside run's start: skips the test unless xvfb-run, xdotool and
# ImageMagick are at hand, and sets folder to a scratch folder removed when the script exits.
begin_rounds() {
  need_tools xvfb-run xdotool import convert
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
}

# keep_pictures FOLDER NAME: copies a failed round's screenshots where they can be looked at,
# ${TMPDIR:-/tmp}/NAME, and says so.
keep_pictures() {
  kept="${TMPDIR:-/tmp}/$2"
  mkdir -p "$kept" && cp "$1"/*.png "$kept/" 2>/dev/null
  echo "pictures kept in $kept"
}

# under_xvfb FOLDER SCREEN SECONDS COMMAND...: runs COMMAND under an X server of its own
# with the one screen SCREEN (WIDTHxHEIGHTxDEPTH), stopped after SECONDS, and returns its
# status. The command calls x_started FOLDER first: where it never did, no X server could be
# started, and the test exits 77 (skipped).
under_xvfb() {
  xvfb_folder=$1
  xvfb_screen=$2
  xvfb_seconds=$3
  shift 3
  timeout "$xvfb_seconds" xvfb-run -a -s "-screen 0 $xvfb_screen" "$@"
  xvfb_status=$?
  [ -e "$xvfb_folder/started" ] || { echo "skipped: no X server could be started"; exit 77; }
  return $xvfb_status
}

# x_started FOLDER: marks the X server as started, for under_xvfb, and sends the window to
# it, whatever platform the rest of the suite runs on.
x_started() {
  : >"$1/started"
  unset QT_QPA_PLATFORM
}

# wait_window SECONDS SEARCH...: the first window `xdotool search SEARCH...` finds within
# SECONDS, or nothing. One search at a time, retried: a search that meets a window being
# destroyed as it looks (the toolkit makes and drops windows while it starts) fails with
# BadWindow, and --sync would give up there.
wait_window() {
  wait_tries=$(($1 * 5))
  shift
  while [ $wait_tries -gt 0 ]; do
    wait_found=$(xdotool search "$@" 2>/dev/null | head -n 1)
    [ -n "$wait_found" ] && { echo "$wait_found"; return 0; }
    wait_tries=$((wait_tries - 1))
    sleep 0.2
  done
  return 1
}

# start_quorb ARGS...: starts the window ($quorb) with ARGS, its output in quorb.log, to be
# killed when the script exits (with pid2, a second one, if the script started one), and
# waits up to 30 s for its main window: sets pid, window and the window's X, Y, WIDTH and
# HEIGHT, or calls the script's own fail.
start_quorb() {
  "$quorb" "$@" > quorb.log 2>&1 &
  pid=$!
  trap 'kill $pid ${pid2:-} 2>/dev/null' EXIT
  window=$(wait_window 30 --all --pid $pid --name "1978 homebrew")
  [ -n "$window" ] || { cat quorb.log; fail "the main window did not open within 30 s"; }
  sleep 0.5  # the window checks its place once more when shown
  eval "$(xdotool getwindowgeometry --shell "$window")"
}

# until_true WHAT SECONDS COMMAND...: retries the test command every 0.2 s for up to SECONDS;
# says "ok: WHAT" when it holds, else calls the script's own fail with WHAT.
until_true() {
  what=$1
  tries=$(($2 * 5))
  shift 2
  while ! "$@"; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || fail "$what"
    sleep 0.2
  done
  echo "ok: $what"
}

# echo_firmware: writes rom.bin and an empty code.bin into the current folder: a firmware
# that echoes the machine's inputs onto the display, mosaic cell 0 = the Fire latch, cell 1
# = the Left latch, cell 2 = the Right latch, and every key read from port 0xFF as a
# character on row 1, from column 0.
#
#         ld hl,0x0C40
# loop:   ld a,(0x1C00) / ld (0x1000),a
#         ld a,(0x1C01) / ld (0x1001),a
#         ld a,(0x1C1D) / ld (0x1002),a
#         ld a,0 / in a,(0xFF) / or a / jr z,loop
#         ld (hl),a / inc hl / jr loop
echo_firmware() {
  printf '\041\100\014\072\000\034\062\000\020\072\001\034\062\001\020\072' >rom.bin
  printf '\035\034\062\002\020\076\000\333\377\267\050\347\167\043\030\343' >>rom.bin
  : >code.bin
}
