#!/usr/bin/env bash
# Runs a command under an X server of its own, and returns only when that server has gone.
#   xvfb_test.sh <command> [arguments...]      e.g. bash run_window.sh keys <probe> <close_window>
# The server picks a free display number itself (-displayfd) and names it once it listens, so
# runs started together on one machine never reach for the same number. Waiting for it to go
# keeps a server still shutting down from removing the socket of a display number that the
# next run's server already holds.
# -noreset: by default the server resets each time its last client leaves, and drops every
# connection still in its set-up then. A run's clients come and go (xdotool, import) while the
# program opens its own connections, so one leaving at the wrong moment would cut the program
# off at its start ("cannot open display"); a server that never resets keeps them all.
set -u
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/server.log" &
server=$!
display=
for _ in $(seq 300); do
  # Named with a line end once the server listens.
  if [ "$(wc -l <"$work/display")" -ge 1 ]; then
    display=$(head -n 1 "$work/display")
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "FAIL: Xvfb ended before it named a display"
    cat "$work/server.log"
    exit 1
  fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "FAIL: Xvfb named no display within 30 s"
  cat "$work/server.log"
  exit 1
fi

# The server's process id, for a run that ends the server under its program.
DISPLAY=:$display XVFB_PID=$server "$@"
status=$?
exit $status
