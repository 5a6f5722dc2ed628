#!/usr/bin/env bash
# The terminal backend end to end: with no display, zembo runs guests/window_picture.com
# in a tmux pane; tmux types the keys as a terminal sends them (escape sequences for the
# function keys), the picture is drawn with half blocks, and every hotkey is checked,
# Ctrl+C too; the terminal is given back at the end and on a fatal signal.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/hotkey_checks.bash"

: "${ZEMBO_BINARY:?}" "${ZEMBO_GUESTS:?}"
EXPECTED_BMP=$(dirname "$ZEMBO_BINARY")/tests/tools/window_picture_bmp
command -v tmux >/dev/null || fail "tmux is not installed (make deps installs it)"

work=$(mktemp -d)
socket="zembo-terminal-test-$$"
source "$here/tmux_pane.bash"

cp "$ZEMBO_GUESTS/$GUEST.com" "$work/" || fail "no guest $GUEST.com"

# The pane runs zembo three times, each time once the test is ready for it; the third
# run is pc_frames on the PC of -x.
cp "$ZEMBO_GUESTS/pc_frames.com" "$work/" || fail "no guest pc_frames.com"
start_pane "$GUEST.com" "$GUEST.com" "'pc_frames.com -x'"
t wait-for -S start-zembo

pane_tty=$(t display-message -p -t "$session" '#{pane_tty}')
terminal_is() {
  local settings
  settings=$(stty -F "$pane_tty" -a 2>/dev/null) || return 1
  case $1 in
  raw) [[ $settings == *-icanon* && $settings == *-echo\ * && $settings == *-isig* ]] ;;
  cooked) [[ $settings != *-icanon* && $settings != *-echo\ * && $settings != *-isig* ]] ;;
  esac
}
# The guest sets its graphics mode once; the console's text mode is not the guest's, so
# every run shows the picture again.
picture_expected=1
expect_state() {
  case $1 in
  running)
    wait_until 20 'the terminal to go raw' terminal_is raw
    [ "$picture_expected" = 0 ] || wait_until 20 'the picture in half blocks' picture_shown
    ;;
  debugger)
    wait_until 20 'the terminal to be given back' terminal_is cooked
    wait_until 20 'the console in the terminal' eval 'screen | grep -q "Zembo :->"'
    picture_shown && fail "the picture is still on the terminal at the console"
    ;;
  paused) ;;  # the terminal shows no state
  esac
}

# Raw mode turns Ctrl+C into a byte: it stops the run like F12.
extra_run_checks() {
  local prompts
  prompts=$(prompt_count)
  console_line g
  expect_state running
  t send-keys -t "$session" C-c
  wait_until 20 'Ctrl+C to return to the console' prompts_beyond "$prompts"
  expect_state debugger
  echo "ok: Ctrl+C stops the run"
}

cursor_shown() { [ "$(t display-message -p -t "$session" '#{cursor_flag}')" = 1 ]; }

run_hotkey_checks
wait_until 20 'zembo to end' has_exit_status 1
check_report "$(cat "$work/exit_status_1")" Escape
terminal_is cooked || fail "the terminal is still raw after the program ended"
cursor_shown || fail "the cursor is still hidden after the program ended"

# A fatal signal during a free run: the terminal is given back, then the signal ends the
# program as it would have.
: >"$work/pane.log"
picture_expected=1
t wait-for -S start-zembo
start_free_run
cursor_shown && fail "the cursor shows over the picture"
shell_pid=$(t display-message -p -t "$session" '#{pane_pid}')
timeout_pid=$(pgrep -P "$shell_pid")
zembo_pid=$(pgrep -P "$timeout_pid")
[ -n "$zembo_pid" ] || fail "cannot find zembo's process"
kill -TERM "$zembo_pid"
wait_until 20 'zembo to end on SIGTERM' has_exit_status 2
[ "$(cat "$work/exit_status_2")" -eq $((128 + 15)) ] ||
  fail "zembo ended with status $(cat "$work/exit_status_2") on SIGTERM"
wait_until 5 'the terminal to be given back' terminal_is cooked
cursor_shown || fail "the cursor is still hidden after SIGTERM"
echo "ok: SIGTERM gives the terminal back, then ends the program"

# The PC of -x: a key that is not a hotkey reaches the guest through IRQ1 and INT 16h;
# pc_frames prints it with its count of retraces and ends.
: >"$work/pane.log"
picture_expected=1
t wait-for -S start-zembo
start_free_run
sleep 1  # a run of a second or more has a benchmark report
t send-keys -t "$session" a
wait_until 20 'zembo to end' has_exit_status 3
check_report "$(cat "$work/exit_status_3")" 'the guest'
transcript | grep -q 'a [0-9]\{5\} frames' || fail "the guest did not get the key a"
echo "ok: the guest got the key through INT 16h"
