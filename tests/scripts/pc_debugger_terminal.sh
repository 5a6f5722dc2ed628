#!/usr/bin/env bash
# The debugger on the PC of -x in a terminal (tmux, the terminal backend): the picture
# on every "g", F5 and F6 saying what they did and F6 refusing a snapshot of the machine
# without -x, a second Ctrl+C right after the one that stopped a run, Backspace starting
# the whole PC again, and the keys typed during "p" reaching the guest.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/hotkey_checks.bash"

: "${ZEMBO_BINARY:?}" "${ZEMBO_GUESTS:?}"
command -v tmux >/dev/null || fail "tmux is not installed (make deps installs it)"

work=$(mktemp -d)
socket="zembo-pc-debugger-test-$$"
source "$here/tmux_pane.bash"

for guest in pc_picture pc_tick_copy pc_key_wait; do
  cp "$ZEMBO_GUESTS/$guest.com" "$work/" || fail "no guest $guest.com"
done
start_pane "'pc_picture.com -x'" "'pc_tick_copy.com -x -c 20'" "'pc_key_wait.com -x -c 1000'"

at_prompt() {
  local prompts=$1
  wait_until 20 'the console' prompts_beyond "$prompts"
  wait_until 20 'the console in the terminal' eval 'screen | grep -q "Zembo :->"'
}
begin_session() {
  : >"$work/pane.log"
  t wait-for -S start-zembo
  wait_until 20 'the start-up report' transcript_has 'Press a key to continue'
  console_line ''
  wait_until 20 'the first prompt' prompts_beyond 0
}
# The word at a linear address of the snapshot file.
snapshot_word() { od -An -tu2 -j "$2" -N2 "$work/$1.zmb" | tr -d ' '; }
snapshot_byte() { od -An -tu1 -j "$2" -N1 "$work/$1.zmb" | tr -d ' '; }

# --- pc_picture: the picture on every "g", F5 and F6, Ctrl+C twice -------------------
begin_session
for round in 1 2 3; do
  prompts=$(prompt_count)
  console_line g
  wait_until 20 "the picture in half blocks on g number $round" picture_shown
  press F12
  at_prompt "$prompts"
done
echo "ok: every g shows the guest's picture"

prompts=$(prompt_count)
console_line g
wait_until 20 'the picture' picture_shown
press F5
wait_until 20 'F5 to say it saved' transcript_has 'Instantane enregistre : pc_picture.zmb'
press F6
wait_until 20 'F6 to say it loaded' transcript_has 'Instantane charge : pc_picture.zmb'
# A snapshot of the machine without -x: memory and registers only.
head -c 1048602 /dev/zero >"$work/pc_picture.zmb"
press F6
wait_until 20 'F6 to refuse a snapshot without the -x block' \
  transcript_has 'Instantane refuse (machine sans -x) : pc_picture.zmb'
echo "ok: F5 and F6 say what they did, F6 refuses a snapshot without the -x block"

t send-keys -t "$session" C-c
at_prompt "$prompts"
# The same Ctrl+C, pressed twice: the program stays at the prompt.
t send-keys -t "$session" C-c
sleep 0.3
prompts=$(prompt_count)
console_line t
wait_until 20 'a t after the second Ctrl+C' prompts_beyond "$prompts"
has_exit_status 1 && fail "a second Ctrl+C right after the first ended the program"
echo "ok: a Ctrl+C right after the one that stopped the run does not end the program"
sleep 1.2
t send-keys -t "$session" C-c
wait_until 20 'a later Ctrl+C to end the program' has_exit_status 1
echo "ok: a later Ctrl+C at the prompt ends the program"

# --- pc_tick_copy under -c 20: Backspace starts the whole PC again ------------------
begin_session
# A byte the console pokes at 0190:0200 (linear 1B00), where the guest has none.
console_line e
console_line 0200
console_line 55
prompts=$(prompt_count)
console_line g
sleep 3
rm -f "$work/pc_tick_copy.zmb"
press F5
wait_until 20 'F5 before Backspace' transcript_has 'Instantane enregistre : pc_tick_copy.zmb'
before_ticks=$(snapshot_word pc_tick_copy $((0x46C)))
before_byte=$(snapshot_byte pc_tick_copy $((0x1B00)))
[ "$before_byte" -eq 85 ] || fail "the poked byte is $before_byte before Backspace"
[ "$before_ticks" -gt 20 ] || fail "the BIOS tick count is only $before_ticks after 3 s"
: >"$work/pane.log"
press BackSpace
sleep 0.3
press F5
wait_until 20 'F5 after Backspace' transcript_has 'Instantane enregistre : pc_tick_copy.zmb'
after_ticks=$(snapshot_word pc_tick_copy $((0x46C)))
after_byte=$(snapshot_byte pc_tick_copy $((0x1B00)))
[ "$after_ticks" -lt "$before_ticks" ] ||
  fail "Backspace kept the BIOS tick count ($before_ticks, then $after_ticks)"
[ "$after_byte" -eq 0 ] || fail "Backspace kept the poked byte ($after_byte)"
echo "ok: Backspace starts the whole PC again (ticks $before_ticks, then $after_ticks; memory reloaded)"
press Escape
wait_until 20 'zembo to end' has_exit_status 2

# --- pc_key_wait under -c (no timer interrupt comes at the console): "p" over INT 16h
# AH=00h takes the next key typed
begin_session
prompts=$(prompt_count)
console_line t
wait_until 20 'XOR AH,AH traced' prompts_beyond "$prompts"
prompts=$(prompt_count)
console_line p
sleep 0.5
[ "$(prompt_count)" -eq "$prompts" ] || fail "p over the key wait came back without a key"
t send-keys -t "$session" k
wait_until 20 'p to come back with the key' prompts_beyond "$prompts"
# AH the scan code, AL the character: "k".
wait_until 20 'AL to hold the key' eval 'screen | grep -q "EAX=0000..6B"'
echo "ok: the key typed during p is the guest's"
console_line q
wait_until 20 'zembo to end' has_exit_status 3
