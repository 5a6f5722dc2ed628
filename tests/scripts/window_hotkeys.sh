#!/usr/bin/env bash
# The window backend end to end: zembo runs guests/window_picture.com in a real SDL
# window on a virtual X server (Xvfb), and xdotool sends real key events to that window.
# Every hotkey is checked; skipped (77) only where Xvfb cannot start.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/hotkey_checks.bash"

: "${ZEMBO_BINARY:?}" "${ZEMBO_GUESTS:?}"
EXPECTED_BMP=$(dirname "$ZEMBO_BINARY")/tests/tools/window_picture_bmp

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed, so no window can be opened here"
  exit 77
fi
command -v xdotool >/dev/null || fail "xdotool is not installed (make deps installs it)"

work=$(mktemp -d)
xvfb_pid=''
zembo_pid=''
cleanup() {
  local status=$?
  exec 7>&- 2>/dev/null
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
timeout 150 "$ZEMBO_BINARY" "$GUEST.com" <console_input >transcript 2>&1 &
zembo_pid=$!
exec 7>console_input

transcript() { cat "$work/transcript"; }
console_line() { printf '%s\n' "$1" >&7; }

window=''
title() { xdotool getwindowname "$window" 2>/dev/null; }
find_window() {
  window=$(xdotool search --name "^Zembo - $GUEST\\.com - " 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
title_is() { [ "$(title)" = "Zembo - $GUEST.com - $1" ]; }
expect_state() {
  [ -n "$window" ] || wait_until 20 'the window to open' find_window
  wait_until 10 "the window title to say $1" title_is "$1"
}

# Real key events through the X server's test extension, to the focused window; the key
# is held briefly, as a person would.
press() {
  xdotool windowfocus --sync "$window" || fail "cannot focus the window"
  xdotool keydown "$1"
  sleep 0.05
  xdotool keyup "$1"
}

run_hotkey_checks
status=0
wait "$zembo_pid" || status=$?
zembo_pid=''
check_report "$status"
