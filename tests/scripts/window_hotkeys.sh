#!/usr/bin/env bash
# The window backend end to end: zembo runs guests/window_picture.com in a real SDL
# window on a virtual X server (Xvfb), and xdotool sends real key events to that window.
# Every hotkey is checked, then a click on the picture at the console; skipped (77) only
# where Xvfb cannot start.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/hotkey_checks.bash"

: "${ZEMBO_BINARY:?}" "${ZEMBO_GUESTS:?}"
EXPECTED_BMP=$(dirname "$ZEMBO_BINARY")/tests/tools/window_picture_bmp
X11_WINDOW=$(dirname "$ZEMBO_BINARY")/tests/tools/x11_window

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, so no window can be opened here"
  exit 77
fi
command -v xdotool >/dev/null || fail "xdotool is not installed (make deps installs it)"
[ -x "$X11_WINDOW" ] || fail "x11_window was not built (the X11 development files are missing)"

work=$(mktemp -d)
xvfb_pid=''
zembo_pid=''
cleanup() {
  local status=$?
  exec 7>&-
  [ -n "$zembo_pid" ] && kill "$zembo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  if [ "$status" -ne 0 ] && [ -f "$work/transcript" ]; then
    echo "--- zembo's console (last lines) ---" >&2
    tail -n 40 "$work/transcript" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A free display number, chosen by the server itself.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "SKIP: Xvfb cannot start here: $(tail -n 3 "$work/xvfb.log" | tr '\n' ' ')"
  exit 77
fi
export DISPLAY=":$(tr -d '\n' <"$work/display")"
unset WAYLAND_DISPLAY

cp "$ZEMBO_GUESTS/$GUEST.com" "$work/" || fail "no guest $GUEST.com"
cd "$work" || fail "cannot enter the work folder"
mkfifo console_input

# start_zembo: a new run of the guest, its console on the fifo and in the transcript.
start_zembo() {
  : >transcript
  timeout 150 "$ZEMBO_BINARY" "$GUEST.com" <console_input >transcript 2>&1 &
  zembo_pid=$!
  exec 7>console_input
  window=''
}
# end_of_zembo WHAT: the run ends (through WHAT) with the report.
end_of_zembo() {
  local status=0
  wait "$zembo_pid" || status=$?
  zembo_pid=''
  exec 7>&-
  check_report "$status" "$1"
}

transcript() { cat "$work/transcript"; }
# xdotool's --sync waits for the X server's answer: never for ever.
xdo() { timeout 10 xdotool "$@"; }
console_line() { printf '%s\n' "$1" >&7; }

window=''
title() { xdo getwindowname "$window" 2>/dev/null; }
find_window() {
  window=$(xdo search --name "^Zembo - $GUEST\\.com - " 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
expect_state() {
  [ -n "$window" ] || wait_until 20 'the window to open' find_window
  local tries=100
  until [ "$(title)" = "Zembo - $GUEST.com - $1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "the window's title is \"$(title)\", not the state $1"
    sleep 0.1
  done
}

# Real key events through the X server's test extension, to the focused window; the key
# is held briefly, as a person would.
press() {
  xdo windowfocus --sync "$window" || fail "cannot focus the window"
  xdo keydown "$1"
  sleep 0.05
  xdo keyup "$1"
}

shows_picture() { timeout 10 "$X11_WINDOW" picture "$window" expected.bmp 2>picture_check; }
expect_picture() {
  local tries=50
  until shows_picture; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "$1: $(cat picture_check)"
    sleep 0.1
  done
  echo "ok: $1"
}

# At the console the window is a second screen that still shows the graphics window,
# through the DAC colours, and keeps 4:3 in any shape.
extra_run_checks() {
  expect_picture 'the window shows the picture at the console'
  xdo windowmove --sync "$window" 0 0  # whole on the screen, where its pixels can be read
  xdo windowsize --sync "$window" 900 400
  expect_picture 'a wide window shows the picture with bars left and right'
  xdo windowsize --sync "$window" 500 700
  expect_picture 'a tall window shows the picture with bars above and below'
}

start_zembo
run_hotkey_checks
end_of_zembo Escape

# The mouse driver's pointer shows over the window from the guest's first graphics mode
# on; a later mode entry (the guest restarted by Backspace) resets the driver, which
# hides it, and does not show it again.
pointer_is() { [ "$(timeout 10 "$X11_WINDOW" pointer "$window")" = "$1" ]; }
start_zembo
start_free_run
wait_until 10 'the pointer to show over the window' pointer_is shown
press BackSpace
wait_until 10 'the pointer to be hidden after the restart' pointer_is hidden
echo "ok: the pointer shows at the first graphics mode, not after a later one"

# The window's close button ends the program through the end sequence too.
sleep 1  # a run of a second or more has a benchmark report
timeout 10 "$X11_WINDOW" close "$window" || fail "cannot ask the window to close"
end_of_zembo 'the close button'

# The PC of -x in the window: the retrace follows real time, and a key that is not a
# hotkey reaches the guest through IRQ1 and INT 16h. pc_frames counts the retraces it
# sees until a key comes, then prints the key and the count and ends: ten seconds of
# 70 Hz frames are 700, within 2 %. Guest time comes from the instruction count, paced to
# real time (-c): a retrace the guest misses is missed, as on a VGA, and under host time
# a loaded host would make it miss some.
GUEST=pc_frames
cp "$ZEMBO_GUESTS/$GUEST.com" . || fail "no guest $GUEST.com"
: >transcript
timeout 150 "$ZEMBO_BINARY" "$GUEST.com" -x -c 20000 <console_input >transcript 2>&1 &
zembo_pid=$!
exec 7>console_input
window=''
wait_until 20 'the start-up report' transcript_has 'Press a key to continue'
console_line ''
wait_until 20 'the first prompt' prompts_beyond 0
console_line g
started=$(date +%s%N)
expect_state running
# With -x F5 says what it did, in the title and on the console.
press F5
wait_until 20 "the title to tell of F5 (\"$(title)\")" \
  eval '[ "$(title)" = "Zembo - $GUEST.com - running - Instantane enregistre : $GUEST.zmb" ]'
transcript_has "Instantane enregistre : $GUEST.zmb" || fail "no line on the console after F5"
echo "ok: with -x F5 tells in the window's title and on the console"
sleep "$(awk -v s="$started" -v n="$(date +%s%N)" 'BEGIN { printf "%.3f", 10 - (n - s) / 1e9 }')"
press a
end_of_zembo 'the guest'
frames=$(transcript | sed -n 's/.*a \([0-9]\{5\}\) frames.*/\1/p')
[ -n "$frames" ] || fail "the guest did not get the key a: $(transcript | tail -n 3)"
frames=$((10#$frames))
[ "$frames" -ge 686 ] && [ "$frames" -le 714 ] || fail "$frames frames in ten seconds, not 700 within 2 %"
echo "ok: the guest got the key through INT 16h after $frames frames in ten seconds"

# A click on the picture at the console reports the pixel under it. pc_pixel_13 draws
# pixel (160, 100) with the MOV at 0190:011D; the window opens at 640 x 480, two window
# pixels a picture pixel across and 2.4 down, so window point (321, 241) is that pixel.
GUEST=pc_pixel_13
cp "$ZEMBO_GUESTS/$GUEST.com" . || fail "no guest $GUEST.com"
: >transcript
timeout 150 "$ZEMBO_BINARY" "$GUEST.com" -x -c 1000 <console_input >transcript 2>&1 &
zembo_pid=$!
exec 7>console_input
window=''
wait_until 20 'the start-up report' transcript_has 'Press a key to continue'
console_line ''
wait_until 20 'the first prompt' prompts_beyond 0
console_line c
console_line 20000  # 131 ms of guest time: frames the beam has finished, the pixel in them
wait_until 20 'the prompt after c' prompts_beyond 1
expect_state debugger
xdo windowmove --sync "$window" 0 0
xdo mousemove --window "$window" --sync 321 241 || fail "cannot move the pointer over the window"
xdo click 1
wait_until 20 "the pixel's report after the click" \
  transcript_has 'Pixel 00A0,0064 (160,100) de l.image 320 x 200 : couleur 2A'
wait_until 20 "the pixel's writer" transcript_has ' : 00 -> 2A par 0190:011D 26C6052A  MOV BYTE \[ES:DI\],2A'
transcript_has ' : bleu 00 -> 10 par 0190:0114 EE        OUT DX,AL' || fail "the DAC entry's writer is not named"
echo "ok: a click on the picture at the console names the pixel's writers"
console_line q
status=0
wait "$zembo_pid" || status=$?
zembo_pid=''
exec 7>&-
[ "$status" -eq 0 ] || fail "zembo ended with status $status after q"
