#!/usr/bin/env bash
# Runs run_window.sh under an X server of its own, and returns only when that server has gone.
#   xvfb_test.sh <first display number to try> <run_window.sh arguments...>
# xvfb-run kills its server without waiting for it. A server still shutting down removes the
# socket of its display number, even when the next run has already started a server there,
# whose program then finds no display: so a run repeated at once would fail now and then.
set -u
display=$1
shift
server=$(mktemp)
MAPEDIT_XVFB_SERVER_FILE=$server xvfb-run -a -n "$display" -s "-screen 0 800x600x24 -nolisten tcp" \
  bash "$(dirname "${BASH_SOURCE[0]}")/run_window.sh" "$@"
status=$?
pid=$(tr -d ' \n' <"$server")
rm -f "$server"
for _ in $(seq 100); do
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
exit $status
