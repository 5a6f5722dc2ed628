# Shared by the scripts that drive zembo in a tmux pane (sourced, not a test of its own):
# a tmux server of the script's own, the pane that runs zembo once per argument list
# (each when the script signals start-zembo, each exit status kept in exit_status_N),
# and the pane's transcript, screen and keys. The sourcing script sets work and socket
# first; the server and work go at the end, the pane shown on a failure.

session=zembo
# A server of its own, without the user's configuration.
t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "--- the pane at the end ---" >&2
    t capture-pane -p -t "$session" >&2 2>/dev/null
  fi
  t kill-server 2>/dev/null
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# start_pane ARGUMENTS...: one zembo run per argument list, with no display, so that the
# terminal backend is chosen.
start_pane() {
  : >"$work/pane.log"
  t new-session -d -s "$session" -x 100 -y 40 -c "$work" \
    "run=0; for arguments in $*; do
       run=\$((run + 1));
       tmux -L '$socket' wait-for start-zembo;
       env -u DISPLAY -u WAYLAND_DISPLAY TERM=xterm-256color timeout --foreground 150 '$ZEMBO_BINARY' \$arguments;
       echo \$? >exit_status_\$run;
     done; sleep 60" || fail "tmux cannot start a session"
  t pipe-pane -t "$session" -o "cat >>'$work/pane.log'"
}

transcript() { cat "$work/pane.log"; }
screen() { t capture-pane -p -t "$session" 2>/dev/null; }
console_line() {
  [ -z "$1" ] || t send-keys -t "$session" -l "$1"
  t send-keys -t "$session" Enter
}

# tmux writes the bytes of each key as an xterm does (F2 is ESC O Q, F12 ESC [ 2 4 ~).
press() {
  local key=$1
  [ "$key" = BackSpace ] && key=BSpace
  t send-keys -t "$session" "$key"
}

picture_shown() { screen | grep -q '▀'; }
has_exit_status() { [ -s "$work/exit_status_$1" ]; }
