#!/usr/bin/env bash
# One run of a window program, checked from the outside.
#   run_window.sh keys       <probe> <close_window>   keys sent with xdotool arrive as the
#                                                     program's keys; Esc ends it with status 0
#   run_window.sh close      <probe> <close_window>   closing the window ends it with status 0
#   run_window.sh no-display <program>                without a display: one line on stderr,
#                                                     status 1
#   run_window.sh editor-keys  <mapedit> <make-test-image>
#   run_window.sh editor-close <mapedit> <make-test-image> <close_window>
#                             the editor on a demo image shows it, and ends with status 0 on
#                             Esc or when its window is closed, the image untouched
# All but no-display expect to run under xvfb-run; the probe's own checks (window pixels
# against the page) come back as "check ... ok" lines on its output.
set -u

mode=$1
program=$2
case $mode in
  editor-*) title=mapedit; maker=$3; closer=${4:-} ;;
  *) title="mapedit window probe"; closer=${3:-} ;;
esac
work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
# A machine with a sound card behaves like one without.
export ALSOFT_DRIVERS=null

fail() {
  echo "FAIL ($mode): $*"
  echo "--- output"; cat "$work/out" 2>/dev/null
  echo "--- errors"; cat "$work/err" 2>/dev/null
  [ -s "$work/xdotool" ] && { echo "--- xdotool"; cat "$work/xdotool"; }
  exit 1
}

start() {
  "$program" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
}

# Waits until the program prints the line, failing if it ends or takes longer than 30 s.
wait_for_line() {
  for _ in $(seq 600); do
    grep -qxF "$1" "$work/out" && return 0
    kill -0 "$pid" 2>/dev/null || fail "ended before printing \"$1\""
    sleep 0.05
  done
  fail "no \"$1\" within 30 s"
}

# freeglut does not label its window with the process id; the title will do, as each run has
# an X server of its own.
find_window() {
  for _ in $(seq 300); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "ended before its window was found"
    sleep 0.1
  done
  fail "no window titled \"$title\" found"
}

# Sets $status to the program's exit status, failing if it does not end within 20 s.
wait_for_exit() {
  for _ in $(seq 200); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      status=$?
      pid=
      return 0
    fi
    sleep 0.1
  done
  fail "still running 20 s after it was told to end"
}

expect_checks_ok() {
  grep -q '^check .* FAILED' "$work/out" && fail "a check inside the program failed"
  for name in "$@"; do
    grep -qxF "check $name ok" "$work/out" || fail "check $name did not pass"
  done
}

case $mode in
  keys)
    start
    find_window
    wait_for_line ready
    # The probe checks the picture at 5/4 scale once Esc has come; X delivers the resize
    # before the keys sent after it.
    xdotool windowsize "$window" 800 600
    # This xdotool complains about the input focus of a server without a window manager; its
    # words go to the report only if the run fails.
    xdotool key --window "$window" Up Down Left Right Prior Next Return Tab F1 Shift_L a Escape 2>"$work/xdotool"
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the program did not end through quitProgram"
    expect_checks_ok text-screen graphics palette palette-change scaled
    got=$(sed -n 's/^key //p' "$work/out" | tr '\n' ' ')
    want="0+H 0+P 0+K 0+M 0+I 0+Q 13 9 97 27 "
    [ "$got" = "$want" ] || fail "keys were \"$got\", expected \"$want\""
    ;;
  close)
    start
    find_window
    wait_for_line ready
    "$closer" "$window" || fail "could not send the close request"
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status after the window was closed"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the close did not end the program through quitProgram"
    expect_checks_ok text-screen graphics
    grep -q '^key ' "$work/out" && fail "a key arrived although none was sent"
    ;;
  no-display)
    for display in unset ":4711"; do
      if [ "$display" = unset ]; then
        env -u DISPLAY "$program" >"$work/out" 2>"$work/err"
      else
        DISPLAY=$display "$program" >"$work/out" 2>"$work/err"
      fi
      status=$?
      [ "$status" -eq 1 ] || fail "DISPLAY $display: exit status $status, expected 1"
      [ "$(wc -l <"$work/err")" -eq 1 ] || fail "DISPLAY $display: expected one line on stderr"
      grep -q 'graphical session' "$work/err" || fail "DISPLAY $display: the line does not say what is missing"
      [ -s "$work/out" ] && fail "DISPLAY $display: unexpected output"
    done
    ;;
  editor-keys | editor-close)
    "$maker" demo "$work/DEMO.NES" "$work/offset.dw" >/dev/null || fail "no demo image"
    cp "$work/DEMO.NES" "$work/original.nes"
    start "$work/DEMO.NES"
    find_window
    # Page on twice, and wait until the map is on the screen: a window that stays black
    # would mean the page never reaches it.
    xdotool key --window "$window" Next Next 2>"$work/xdotool"
    shown=0
    for _ in $(seq 50); do
      import -window root "$work/screen.png" 2>/dev/null &&
        [ "$(convert "$work/screen.png" -format '%[fx:mean>0.05]' info:)" = 1 ] && { shown=1; break; }
      sleep 0.2
    done
    [ "$shown" = 1 ] || fail "the window stayed black"
    if [ "$mode" = editor-keys ]; then
      xdotool key --window "$window" Escape 2>>"$work/xdotool"
    else
      "$closer" "$window" || fail "could not send the close request"
    fi
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status"
    cmp -s "$work/DEMO.NES" "$work/original.nes" || fail "the image changed without a save"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "ok ($mode)"
