# Shared by window_hotkeys.sh and terminal_hotkeys.sh (sourced, not a test of its own):
# the hotkey checks on guests/window_picture.com, whatever sends the keys.
#
# The script that sources this file defines:
#   press KEY          one press and release of F2, F5, F6, F12, BackSpace, p or Escape
#   expect_state WORD  waits until the backend shows the state (running, paused, debugger),
#                      or does nothing where the backend shows none
#   transcript         prints what the program wrote to its console so far
#   console_line TEXT  types one line at the console
#   extra_run_checks   (optional) more checks, run at the console before the last run
# and sets work (the folder the guest runs in) before calling run_hotkey_checks.

GUEST=window_picture
SNAPSHOT_SIZE=1048602
SCREENSHOT_SIZE=65078
BP_OFFSET=$((0x10000A))  # BP in a snapshot's register block

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_until SECONDS WHAT COMMAND...: polls COMMAND every 0.1 s.
wait_until() {
  local seconds=$1 what=$2
  shift 2
  local tries=$((seconds * 10))
  while ! "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "timed out after ${seconds} s waiting for $what"
    sleep 0.1
  done
}

file_has_size() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ]; }

prompt_count() { transcript | grep -o 'Zembo :->' | wc -l; }

prompts_beyond() { [ "$(prompt_count)" -gt "$1" ]; }

transcript_has() { transcript | grep -q -- "$1"; }

# F5, then bp = BP of the snapshot it wrote: BP counts the guest's rounds of 65,536 loops.
take_snapshot() {
  rm -f "$work/$GUEST.zmb"
  press F5
  wait_until 20 "F5 to write $GUEST.zmb" file_has_size "$work/$GUEST.zmb" "$SNAPSHOT_SIZE"
  bp=$(od -An -tu2 -j "$BP_OFFSET" -N2 "$work/$GUEST.zmb" | tr -d ' ')
}

# F2 gives the guest's picture and palette, byte for byte.
check_screenshot() {
  rm -f "$work/$GUEST.bmp"
  press F2
  wait_until 20 "F2 to write $GUEST.bmp" file_has_size "$work/$GUEST.bmp" "$SCREENSHOT_SIZE"
  cmp "$work/expected.bmp" "$work/$GUEST.bmp" ||
    fail "$1: the screenshot differs from the picture the guest draws"
  echo "ok: $1"
}

# Enter at the start-up report, "g" at the first prompt: the guest runs.
start_free_run() {
  wait_until 20 'the start-up report' transcript_has 'Press a key to continue'
  console_line ''
  wait_until 20 'the first prompt' prompts_beyond 0
  console_line g
  expect_state running
}

run_hotkey_checks() {
  "$EXPECTED_BMP" "$work/expected.bmp" || fail "cannot build the expected screenshot"
  start_free_run
  sleep 1  # the guest draws at once; let it count a while before the first snapshot

  check_screenshot 'F2 writes the drawn picture'

  local bp bp0 bp1 bp2 bp3 paused_from paused_to
  take_snapshot
  bp0=$bp
  cp "$work/$GUEST.zmb" "$work/first.zmb"
  sleep 3
  take_snapshot
  bp1=$bp
  [ "$bp1" -gt "$bp0" ] || fail "the guest did not run on after F5 (BP $bp0 then $bp1)"
  local three_seconds=$((bp1 - bp0))
  echo "ok: F5 saves, the guest runs on (BP $bp0, 3 s later $bp1)"

  cp "$work/first.zmb" "$work/$GUEST.zmb"
  press F6
  sleep 0.3
  take_snapshot
  bp2=$bp
  [ "$bp2" -ge "$bp0" ] && [ $((bp2 - bp0)) -lt $((three_seconds / 2)) ] ||
    fail "F6 did not restore the first snapshot (BP $bp0 saved, $bp1 later, $bp2 after F6)"
  echo "ok: F6 restores the snapshot (BP back to $bp2)"

  press BackSpace
  sleep 0.3
  take_snapshot
  bp3=$bp
  [ "$bp3" -lt "$bp2" ] || fail "Backspace did not restart the guest (BP $bp2, then $bp3)"
  echo "ok: Backspace restarts the guest (BP $bp3)"
  check_screenshot 'the restarted guest draws its picture again'

  take_snapshot
  paused_from=$bp
  press p
  expect_state paused
  sleep 2
  press p
  expect_state running
  take_snapshot
  paused_to=$bp
  [ $((paused_to - paused_from)) -lt $((three_seconds / 3)) ] ||
    fail "P did not pause the guest (BP $paused_from, 2 s of pause later $paused_to)"
  echo "ok: P pauses and P resumes (BP $paused_from, then $paused_to)"

  local prompts
  prompts=$(prompt_count)
  press F12
  wait_until 20 'F12 to return to the console' prompts_beyond "$prompts"
  expect_state debugger
  # The listing starts where the guest was stopped: in its counting loop.
  transcript | grep -q 'INC BP' || fail "the listing after F12 does not show the guest's loop"
  echo "ok: F12 returns to the console, listing the guest's loop"

  # F12 was released while the console had the keyboard: in the next run, and the one
  # after, its first press stops the run.
  local round
  for round in 1 2; do
    prompts=$(prompt_count)
    console_line g
    expect_state running
    press F12
    wait_until 20 "the first F12 of run $round after the console to stop it" prompts_beyond "$prompts"
    expect_state debugger
  done
  echo "ok: in every next run the first F12 stops it"

  # P acts on every press: pause, resume, pause again, resume.
  prompts=$(prompt_count)
  console_line g
  expect_state running
  for round in 1 2; do
    press p
    expect_state paused
    sleep 0.3
    [ "$(prompt_count)" -eq "$prompts" ] || fail "P stopped the run"
    press p
    expect_state running
  done
  press F12
  wait_until 20 'F12 after two pauses' prompts_beyond "$prompts"
  expect_state debugger
  echo "ok: P pauses and resumes on every press"

  ! declare -F extra_run_checks >/dev/null || extra_run_checks

  console_line g
  expect_state running
  press Escape
}

# check_report STATUS WHAT: the program ended (through WHAT) by the end sequence, with
# the benchmark report.
check_report() {
  [ "$1" -eq 0 ] || fail "zembo ended with status $1"
  transcript | grep -q 'Zembo Benchmark' || fail "no benchmark report after $2"
  echo "ok: $2 ends the program with the report"
}
