#!/usr/bin/env bash
# One run of a window program, checked from the outside.
#   run_window.sh keys       <probe> <close_window>   keys sent with xdotool arrive as the
#                                                     program's keys; Esc ends it with status 0
#   run_window.sh close      <probe> <close_window>   closing the window ends it with status 0
#   run_window.sh destroy    <probe>                  so does another client destroying the
#                                                     window (xdotool windowclose)
#   run_window.sh kill       <probe>                  and another client killing the program's
#                                                     X connection (xkill -id, XKillClient)
#   run_window.sh close-during-tune <probe> <close_window>
#   run_window.sh destroy-during-tune <probe>
#   run_window.sh kill-during-tune <probe>
#                                                     closing or destroying the window, or
#                                                     killing the connection, while a
#                                                     foreground tune of 32 s plays ends it with
#                                                     status 0 within a few seconds
#   run_window.sh recording  <probe> <program_recording_check>
#                                                     with OpenAL Soft writing a WAV file, the
#                                                     tunes the probe plays and its quit leave a
#                                                     complete recording of their notes
#   run_window.sh no-display <program>                without a display: one line on stderr,
#                                                     status 1
#   run_window.sh editor-keys  <mapedit> <make-test-image>
#   run_window.sh editor-close <mapedit> <make-test-image> <close_window>
#   run_window.sh editor-destroy <mapedit> <make-test-image>
#   run_window.sh editor-kill <mapedit> <make-test-image>
#   run_window.sh editor-server-ends <mapedit> <make-test-image>
#                             the editor on a demo image shows it, and ends with status 0 on
#                             Esc, when its window is closed, when another client destroys
#                             it or kills its X connection, or when the X server ends; the
#                             image untouched. The connection is lost while N's emulator (a
#                             stand-in) runs: the editor lives on until the emulator ends, and
#                             only then ends, at its next wait
#   run_window.sh editor-start-named  <mapedit> <make-test-image> <window_screen>
#                             a test image without its signature named on the command line:
#                             the title on text row 2 above the mismatch screen, and on Y
#                             the throne room
#   run_window.sh editor-start-typed  <mapedit> <make-test-image> <window_screen>
#                             no name given: the title on row 2, the file-name prompt on
#                             row 3; the name typed there opens the throne room
#   run_window.sh editor-throne-room  <mapedit> <make-test-image> <window_screen>
#                             a test image named on the command line: the throne room with
#                             our pictures and marks, as the golden page has it; Esc ends it
#   run_window.sh editor-edit         <mapedit> <make-test-image> <window_screen>
#                             keys move the cursor, paint, page and save; the window shows
#                             the maps as edited and the image holds exactly the change
#   run_window.sh editor-specials     <mapedit> <make-test-image> <window_screen>
#                             T, then chest 1 moved one cell right and saved, left with Esc
#                             and N: the map editor comes back, and the image differs in
#                             that chest's x byte alone
#   run_window.sh editor-warp-recording <mapedit> <make-test-image> <window_screen> <program_recording_check>
#                             with OpenAL Soft writing a WAV file, W on the throne room's
#                             stairs lands in Tantegel Castle, and the recording holds the
#                             warp tune note by note
#   run_window.sh editor-overworld-runs <mapedit> <make-test-image> <window_screen>
#                             O opens the run editor; ] raises the first run's terrain, S
#                             saves, Esc and N leave for the map editor: the image differs in
#                             that byte alone
#   run_window.sh editor-overworld-browse <mapedit> <make-test-image> <window_screen>
#                             Page Up from the throne room shows the overworld in its browser;
#                             Esc goes back to the throne room, and Esc there ends the program,
#                             the image untouched
#   run_window.sh editor-two-programs <mapedit> <make-test-image> <window_screen> <hold_lock>
#                             two editors on one image, B started before A saves a painted
#                             cell: B's save of another cell is refused with the report that
#                             the image changed on disk, the file holding A's change alone;
#                             after L in B, B's cell painted again is saved beside A's. Then
#                             another program holds a write lock on the image (hold_lock, a
#                             process's fcntl lock): B's save of a third cell is refused with
#                             the report that the image is locked, the file as it was; Y goes
#                             on with the cell painted, and Esc ends B with status 0 while the
#                             lock is held. A third editor started on the locked image reports
#                             that it could not read it; once the lock has gone, the name
#                             typed at its prompt opens the image with A's and B's cells
#   run_window.sh editor-question-closed <mapedit> <make-test-image> <window_screen> <close_window>
#                             a name that does not exist, the window closed at the question
#                             whether to create it: status 0, and no file made
#   run_window.sh editor-dangling-link <mapedit> <make-test-image> <window_screen> <close_window>
#                             the image's name a symbolic link to a missing file: a report,
#                             no question whether to create it; after Y the name is asked
#                             again, and the window closed there ends with status 0; no file
#                             made at the link's target, the link as it was
#   run_window.sh editor-replaced-image <mapedit> <make-test-image> <window_screen>
#                             the image, named by an absolute name in folders of long names,
#                             is replaced on disk by a Dragon Quest image while the editor
#                             runs on a Dragon Warrior one: a cell painted and S bring the
#                             error report, its line shown whole up to its reason over the
#                             rows above the question, and leave that file as it was; with
#                             the image back, S saves the cell into it; Esc ends with status 0
# All but no-display expect to run under an X server of their own (xvfb_test.sh); the probe's
# own checks (window pixels against the page) come back as "check ... ok" lines on its output.
set -u

mode=$1
program=$2
case $mode in
  editor-keys | editor-close | editor-destroy | editor-kill | editor-server-ends) title=mapedit; maker=$3; closer=${4:-} ;;
  editor-question-closed | editor-dangling-link) title=mapedit; maker=$3; screen=$4; closer=$5 ;;
  editor-two-programs) title=mapedit; maker=$3; screen=$4; holder=$5 ;;
  editor-*) title=mapedit; maker=$3; screen=$4; checker=${5:-} ;;
  recording) title="mapedit window probe"; checker=$3 ;;
  *) title="mapedit window probe"; closer=${3:-} ;;
esac
work=$(mktemp -d)
pid=
other_pid=
holder_pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$other_pid" ] && kill "$other_pid" 2>/dev/null
  [ -n "$holder_pid" ] && kill "$holder_pid" 2>/dev/null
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
# an X server of its own. A second program's window is the one that is not $other_window.
other_window=
find_window() {
  for _ in $(seq 300); do
    window=$(xdotool search --name "^$title\$" 2>/dev/null | grep -vxF "${other_window:-none}" | head -n 1)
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

# Without a window manager freeglut's window stands at -1,-1, its top row and left column off
# the screen; at 0,0 a grab of the screen holds all of it.
place_window() {
  xdotool windowmove "$window" 0 0 2>>"$work/xdotool"
  for _ in $(seq 100); do
    case $(xdotool getwindowgeometry --shell "$window" 2>/dev/null) in
      *$'\n'X=0$'\n'Y=0$'\n'*) return 0 ;;
    esac
    sleep 0.1
  done
  fail "the window did not move to 0,0"
}

# Ends the window the way the mode names: a close request as a window manager's close button
# sends it, another client destroying the window, as xdotool windowclose does, or killing the
# program's X connection, as a window manager's kill does (XKillClient); or the X server ends
# (xvfb_test.sh names it).
close_or_destroy() {
  case $mode in
    *destroy*) xdotool windowclose "$window" 2>>"$work/xdotool" || fail "could not destroy the window" ;;
    *kill*) xkill -id "$window" >>"$work/xdotool" 2>&1 || fail "could not kill the connection" ;;
    *server-ends*) kill "$XVFB_PID" || fail "could not end the X server" ;;
    *) "$closer" "$window" || fail "could not send the close request" ;;
  esac
}

# The window, at 0,0, as $work/shot.ppm.
grab_screen() {
  import -window root "$work/screen.png" 2>/dev/null &&
    convert "$work/screen.png" -crop 640x480+0+0 +repage "$work/shot.ppm" 2>/dev/null
}

# A stand-in for the emulator on $work/bin, which N runs: it says that it runs, then runs until
# the run lets it end (or its folder is gone).
stand_in_emulator() {
  mkdir -p "$work/bin" || fail "cannot make a folder for the stand-in emulator"
  printf '%s\n' '#!/bin/sh' ": >'$work/emulator-runs'" \
    "while [ -d '$work' ] && [ ! -e '$work/emulator-may-end' ]; do sleep 0.05; done" >"$work/bin/NESticle"
  chmod +x "$work/bin/NESticle" || fail "cannot make the stand-in emulator"
}

# The X connection lost (killed, or the server ends) while N's emulator runs, the editor's
# logic waiting for it. The window's side must leave the end to the logic's next wait (the way
# a close goes): were it to return into Xlib after the loss, Xlib's own exit would end the
# program while the emulator still runs. A pause gives such an end time to come, as the
# probe's witness does; only then does the emulator end, and with it the program.
lose_connection_while_emulator_runs() {
  xdotool key --window "$window" n 2>>"$work/xdotool"
  for _ in $(seq 300); do
    [ -e "$work/emulator-runs" ] && break
    kill -0 "$pid" 2>/dev/null || fail "ended before N ran the emulator"
    sleep 0.1
  done
  [ -e "$work/emulator-runs" ] || fail "N did not run the emulator within 30 s"
  close_or_destroy
  sleep 1
  if ! kill -0 "$pid" 2>/dev/null; then
    wait_for_exit
    fail "ended (status $status) while the emulator ran: the lost connection ended it from the window's side, not through the logic's next wait"
  fi
  : >"$work/emulator-may-end"
}

# Grabs the screen until the window, as $work/shot.ppm, passes all the checks given (each a
# command and its arguments, ended by ";"), failing if the program ends or 30 s pass. The
# last grab is then kept beside the test as window_<mode>.png for a person to look at.
wait_for_screen() {
  local what=$1
  shift
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if grab_screen && all_checks "$@" >"$work/check" 2>&1; then
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || fail "ended before the window showed $what"
    sleep 0.2
  done
  cp "$work/screen.png" "window_$mode.png" 2>/dev/null
  fail "the window did not show $what within 30 s (screen kept as $PWD/window_$mode.png):
$(cat "$work/check")"
}

all_checks() {
  local check=()
  for word in "$@"; do
    if [ "$word" = ";" ]; then
      "${check[@]}" || return 1
      check=()
    else
      check+=("$word")
    fi
  done
  [ ${#check[@]} -eq 0 ] || "${check[@]}"
}

# The rows of the text screen (text) or of the graphics screen from a column on (graphics
# <column>) read exactly as given, e.g. "row 2: Quillmap, ...".
reads() {
  local screen_mode=$1 column=$2
  shift 2
  "$screen" read-text "$work/shot.ppm" "$screen_mode" "$column" >"$work/text" || return 1
  for line in "$@"; do
    grep -qxF -- "$line" "$work/text" || {
      echo "no \"$line\" on the screen, which reads:"
      cat "$work/text"
      return 1
    }
  done
}

# Grabs the screen until the error report shows (the checks given, as wait_for_screen takes
# them), failing if the program ends or 30 s pass, or at once if the image meanwhile differs
# from <unchanged>: a refused save must write nothing, neither before the report nor instead
# of it. <what> says what such a write would have done.
wait_for_report() {
  local unchanged=$1 what=$2
  shift 2
  local deadline=$((SECONDS + 30))
  until grab_screen && all_checks "$@" >"$work/check" 2>&1; do
    cmp -s "$image" "$unchanged" || fail "$what
(1-based offset, the file's byte and the byte it held before in octal, as cmp -l gives them):
$(cmp -l "$image" "$unchanged" 2>&1 | head -n 20)"
    kill -0 "$pid" 2>/dev/null || fail "ended before the error report showed"
    [ "$SECONDS" -lt "$deadline" ] || fail "no error report within 30 s:
$(cat "$work/check")"
    sleep 0.2
  done
}

# The error report on the last row of the screen (text or graphics) reads as <question>, and
# the rows above it, joined as the report runs a long line on over them, end in a line that
# matches the extended regular expression <line>.
report_reads() {
  local screen_mode=$1 line=$2 question=$3
  "$screen" read-text "$work/shot.ppm" "$screen_mode" 1 >"$work/text" || return 1
  local last
  last=$(grep -c '^row ' "$work/text")
  grep -qxF -- "row $last: $question" "$work/text" || {
    echo "no \"$question\" on row $last, which reads:"
    cat "$work/text"
    return 1
  }
  # Every row above the question in full, trailing blanks and all, as the report printed it.
  awk -v last="$last" '/^row [0-9]+:/ {
      n = substr($2, 1, length($2) - 1) + 0
      text = substr($0, length($1) + length($2) + 3)
      if (n < last) joined = joined sprintf("%-80s", text)
    }
    END { sub(/ +$/, "", joined); print joined }' "$work/text" >"$work/joined"
  grep -qE -- "($line)\$" "$work/joined" || {
    echo "the rows above the question do not end in a line like \"$line\"; they read:"
    cat "$work/text"
    return 1
  }
}

quillmap_title="Quillmap, Version 3.1, 10/19/1999"
source_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
golden=$source_root/tests/data/golden/throne_room.png
overworld_golden=$source_root/tests/data/golden/overworld.png
tiles=$source_root/data/tiles.txt

# The editor looks for its side files, and for a relative image name, in the folder that holds
# it: each run gets a copy of the program beside our tile pictures, and its image there.
make_program_folder() {
  mkdir "$work/program" || fail "cannot make the program's folder"
  cp "$program" "$(dirname "$program")/dw1tiles.dw" "$work/program/" || fail "cannot copy the program"
  program=$work/program/mapedit
  image=$work/program/TEST.NES
}

# The throne room as the golden page has it, but for what start-up leaves out there: the key
# help and status below the map's name (columns 62 on, rows 3 on) and the cursor box on cell
# <x> <y>; and for any more boxes given (corners, inclusive).
shows_throne_room() {
  local x=$1 y=$2
  shift 2
  "$screen" golden "$work/shot.ppm" "$golden" 488 32 639 479 $((16 * x)) $((16 * y)) $((16 * x + 15)) $((16 * y + 15)) "$@"
}

# The overworld as the golden page has it, but for the panel, which the browser draws anew, and
# the world cursor's box on cell <x> <y>.
shows_overworld() {
  "$screen" golden "$work/shot.ppm" "$overworld_golden" 488 0 639 479 $((4 * $1)) $((4 * $2)) $((4 * $1 + 3)) $((4 * $2 + 3))
}

# Map cell <x> <y> shows tile picture <picture> of data/tiles.txt, in the editor's palette.
shows_picture() {
  "$screen" tile "$work/shot.ppm" "$golden" "$tiles" "$1" $((16 * $2)) $((16 * $3))
}

# The cursor box of cell <x> <y>: its outline white (colour 15), draw mode off.
shows_cursor_box() {
  "$screen" outline "$work/shot.ppm" "$golden" 15 $((16 * $1)) $((16 * $2)) $((16 * $1 + 15)) $((16 * $2 + 15))
}

end_with_escape() {
  xdotool key --window "$window" Escape 2>>"$work/xdotool"
  wait_for_exit
  [ "$status" -eq 0 ] || fail "exit status $status after Esc"
}

# The image equals $work/expected.nes; else the report lists the bytes that differ.
report_image_difference() {
  cmp -s "$image" "$work/expected.nes" && return 0
  fail "the image is not the test image with the changes made ($1); the bytes that differ
(1-based offset, the image's byte and the expected byte in octal, as cmp -l gives them):
$(cmp -l "$image" "$work/expected.nes" 2>&1 | head -n 20)"
}

# OpenAL Soft's wave writer in place of a device, recording to $work/recording.wav; it writes
# the whole run, and completes the file's header only when the device is closed.
record_sound() {
  printf '[general]\ndrivers=wave\nchannels=mono\nsample-type=int16\nfrequency=44100\ndither=false\n\n[wave]\nfile=%s\n' \
    "$work/recording.wav" >"$work/wave-writer.conf"
  export ALSOFT_CONF=$work/wave-writer.conf ALSOFT_DRIVERS=wave
}

# A row of the screen (text or graphics, from the first column) matches the extended regular
# expression.
reads_like() {
  "$screen" read-text "$work/shot.ppm" "$1" 1 >"$work/text" || return 1
  grep -qE -- "$2" "$work/text" || {
    echo "no row like \"$2\" on the screen, which reads:"
    cat "$work/text"
    return 1
  }
}

# Another program takes a write lock over the whole image, as a process (hold_lock), once no
# editor holds one, and holds it until let_lock_go. Its input is a pipe whose writing end this
# script alone holds, on descriptor 8, so that it lets go when the run ends however the run
# ends; a program started while it runs must be started with that descriptor closed ("8>&-"),
# or the holder would wait for that program too.
take_lock() {
  mkfifo "$work/holder-in" || fail "cannot make the lock holder's pipe"
  "$holder" "$image" <"$work/holder-in" >"$work/holder-out" 2>&1 &
  holder_pid=$!
  exec 8>"$work/holder-in"
  for _ in $(seq 300); do
    grep -qxF locked "$work/holder-out" && return 0
    kill -0 "$holder_pid" 2>/dev/null || fail "the lock holder ended before it held the lock:
$(cat "$work/holder-out")"
    sleep 0.1
  done
  fail "the lock holder did not hold the lock within 30 s"
}

# The holder still runs, and so holds the lock: only its own end lets go of a lock of its kind.
lock_held() {
  kill -0 "$holder_pid" 2>/dev/null || fail "the lock holder ended before its input did ($1):
$(cat "$work/holder-out")"
}

# Ends the holder's input: it lets the lock go and ends with status 0.
let_lock_go() {
  exec 8>&-
  for _ in $(seq 300); do
    if ! kill -0 "$holder_pid" 2>/dev/null; then
      wait "$holder_pid"
      local held=$?
      holder_pid=
      [ "$held" -eq 0 ] || fail "the lock holder ended with status $held:
$(cat "$work/holder-out")"
      return 0
    fi
    sleep 0.1
  done
  fail "the lock holder did not end within 30 s of its input's end"
}

# The file names in the program's folder, to compare before and after a run that must make none.
program_folder_listing() {
  ls -A "$work/program"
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
    # words go to the report only if the run fails. F1, Shift alone and Alt+s are no keys of
    # the program.
    xdotool key --window "$window" Up Down Left Right Prior Next Return Tab F1 Shift_L a alt+s Escape 2>"$work/xdotool"
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the program did not end through quitProgram"
    expect_checks_ok text-screen graphics palette palette-change scaled
    got=$(sed -n 's/^key //p' "$work/out" | tr '\n' ' ')
    want="0+H 0+P 0+K 0+M 0+I 0+Q 13 9 97 27 "
    [ "$got" = "$want" ] || fail "keys were \"$got\", expected \"$want\""
    ;;
  close | destroy | kill)
    start
    find_window
    wait_for_line ready
    close_or_destroy
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status after the window's $mode"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the $mode did not end the program through quitProgram"
    expect_checks_ok text-screen graphics
    grep -q '^key ' "$work/out" && fail "a key arrived although none was sent"
    ;;
  close-during-tune | destroy-during-tune | kill-during-tune)
    start long-tune
    find_window
    wait_for_line playing
    closed_at=$(date +%s.%N)
    close_or_destroy
    wait_for_exit
    took=$(awk -v a="$closed_at" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
    [ "$status" -eq 0 ] || fail "exit status $status after the window's ${mode%-during-tune}"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the $mode did not end the program through quitProgram"
    # A third of the tune: far more than the quit takes, far less than waiting the tune out.
    awk -v t="$took" 'BEGIN { exit !(t < 10.7) }' || fail "ended $took s after the close, as if the tune was waited out"
    ;;
  recording)
    record_sound
    start recording
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -qxF "tunes played" "$work/out" || fail "the probe did not play its tunes"
    grep -qxF "quit through quitProgram" "$work/out" || fail "the program did not end through quitProgram"
    "$checker" "$work/recording.wav" >"$work/check" 2>&1 || fail "the recording does not hold the tunes:
$(cat "$work/check")"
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
  editor-keys | editor-close | editor-destroy | editor-kill | editor-server-ends)
    "$maker" demo "$work/DEMO.NES" "$work/offset.dw" >/dev/null || fail "no demo image"
    cp "$work/DEMO.NES" "$work/original.nes"
    stand_in_emulator
    PATH=$work/bin:$PATH start "$work/DEMO.NES"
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
    case $mode in
      editor-keys) xdotool key --window "$window" Escape 2>>"$work/xdotool" ;;
      editor-kill | editor-server-ends) lose_connection_while_emulator_runs ;;
      *) close_or_destroy ;;
    esac
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status"
    cmp -s "$work/DEMO.NES" "$work/original.nes" || fail "the image changed without a save"
    ;;
  editor-start-named)
    make_program_folder
    "$screen" image "$image" unsigned || fail "no test image without a signature"
    cp "$image" "$work/original.nes"
    # Upper-cased, with ".NES" put after it, and looked for beside the program.
    start test
    find_window
    place_window
    # A good image goes on to the graphics screen before the window shows a frame of the text
    # screen; the question of the mismatch screen holds it there, under the title.
    wait_for_screen "the title above the mismatch screen" reads text 1 "row 1:" "row 2: $quillmap_title" \
      "row 6: First 15 bytes of ROM are:" "row 12: The loaded ROM might not be Dragon Warrior/Quest.  Continue?"
    xdotool key --window "$window" y 2>>"$work/xdotool"
    wait_for_screen "the throne room" shows_throne_room 0 0
    end_with_escape
    cmp -s "$image" "$work/original.nes" || fail "the image changed without a save"
    ;;
  editor-start-typed)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    cp "$image" "$work/original.nes"
    start
    find_window
    place_window
    # The cursor waits on the first underscore, its two lines at the cell's foot.
    wait_for_screen "the title and the file-name prompt" reads text 1 "row 1:" "row 2: $quillmap_title" \
      "row 3: File Name:________.NES" "cursor 3 11 lines 14-15"
    xdotool type --window "$window" test 2>>"$work/xdotool"
    wait_for_screen "the typed name in the prompt" reads text 1 "row 2: $quillmap_title" "row 3: File Name:test____.NES"
    xdotool key --window "$window" Return 2>>"$work/xdotool"
    wait_for_screen "the throne room" shows_throne_room 0 0
    end_with_escape
    cmp -s "$image" "$work/original.nes" || fail "the image changed without a save"
    ;;
  editor-throne-room)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    cp "$image" "$work/original.nes"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" shows_throne_room 0 0 ";" shows_cursor_box 0 0 ";" reads graphics 62 \
      "row 1: Throne Room" "row 2: h412-h443, 10x10" "row 20: Paint With:   0  ??" "row 21: Page=5  X,Y=0,0"
    end_with_escape
    cmp -s "$image" "$work/original.nes" || fail "the image changed without a save"
    ;;
  editor-edit)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" shows_throne_room 0 0
    # In the throne room (map 5): to cell 2,1, paint tile 0 + 1 (sand) there and save. Page
    # Down to Tantegel Castle (map 4): draw mode paints 2,1, then 3,1 and 3,2 as the cursor
    # moves; off again, one more step down to 3,3; save.
    xdotool key --window "$window" Right Right Down plus space s Next Tab Right Down Tab Down s 2>>"$work/xdotool"
    wait_for_screen "Tantegel Castle with three cells painted" reads graphics 62 "row 1: Tantegel Castle" \
      "row 20: Paint With:   1  ??" "row 21: Page=4  X,Y=3,3" ";" \
      shows_picture 1 2 1 ";" shows_picture 1 3 1 ";" shows_picture 1 3 2 ";" shows_cursor_box 3 3 ";" \
      "$screen" tile "$work/shot.ppm" "$golden" "$tiles" 1 624 304
    # Back in the throne room, as the first save left it.
    xdotool key --window "$window" Prior 2>>"$work/xdotool"
    wait_for_screen "the throne room with its cell painted" reads graphics 62 "row 21: Page=5  X,Y=3,3" ";" \
      shows_throne_room 3 3 32 16 47 31 ";" shows_picture 1 2 1 ";" shows_cursor_box 3 3
    "$screen" image "$work/expected.nes" 5,2,1,1 4,2,1,1 4,3,1,1 4,3,2,1 || fail "no expected image"
    report_image_difference "after the saves"
    end_with_escape
    report_image_difference "after Esc"
    ;;
  editor-specials)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    "$screen" image "$work/expected.nes" chest1,3,5 || fail "no expected image"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    xdotool key --window "$window" t 2>>"$work/xdotool"
    wait_for_screen "the specials editor on chest 1" reads graphics 62 "row 13: Treasure Editor" \
      "row 14: Chest 1/31" "row 16: Pg=5  X,Y=2,5"
    # Chest 1 stands on cell 2,5 of the throne room: one step right, and kept there.
    xdotool key --window "$window" Return 2>>"$work/xdotool"
    wait_for_screen "the placement keys" reads graphics 62 "row 4: Enter: Place Object" "row 5: ESC: Cancel"
    xdotool key --window "$window" Right Return 2>>"$work/xdotool"
    wait_for_screen "chest 1 on cell 3,5" reads graphics 62 "row 9: Enter: Move Object" "row 14: Chest 1/31" \
      "row 16: Pg=5  X,Y=3,5"
    xdotool key --window "$window" s Escape 2>>"$work/xdotool"
    wait_for_screen "the question before leaving" reads graphics 62 "row 1: Save First?" "row 2: Y/N"
    report_image_difference "after S"
    # N reads the tables back as S saved them.
    xdotool key --window "$window" n 2>>"$work/xdotool"
    wait_for_screen "the map editor again" reads graphics 62 "row 1: Throne Room" "row 18: T: Edit Specials" \
      "row 21: Page=5  X,Y=3,5"
    end_with_escape
    report_image_difference "after Esc"
    ;;
  editor-warp-recording)
    record_sound
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    cp "$image" "$work/original.nes"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    # The stairs at 8,5 are the up end of the 16th link (Staircase 16/51), whose down end is
    # cell 20,17 of Tantegel Castle.
    xdotool key --window "$window" Right Right Right Right Right Right Right Right Down Down Down Down Down \
      2>>"$work/xdotool"
    wait_for_screen "the cursor on the stairs" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=8,5"
    xdotool key --window "$window" w 2>>"$work/xdotool"
    wait_for_screen "Tantegel Castle" reads graphics 62 "row 1: Tantegel Castle" "row 21: Page=4  X,Y=20,17"
    # The tune is a background one, and quitting closes the device: wait for the recording to
    # hold its end before Esc.
    for _ in $(seq 300); do
      "$checker" "$work/recording.wav" sound-ended >/dev/null 2>&1 && break
      kill -0 "$pid" 2>/dev/null || fail "ended while the warp tune played"
      sleep 0.1
    done
    "$checker" "$work/recording.wav" sound-ended >/dev/null 2>&1 || fail "the recording holds no end of a tune within 30 s"
    end_with_escape
    cmp -s "$image" "$work/original.nes" || fail "the image changed without a save"
    "$checker" "$work/recording.wav" warp-tune >"$work/check" 2>&1 || fail "the recording does not hold the warp tune:
$(cat "$work/check")"
    ;;
  editor-overworld-runs)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    # The overworld block opens with 0x4F, sixteen cells of terrain 4; one terrain up is 0x5F.
    "$screen" image "$work/expected.nes" run0,5 || fail "no expected image"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    xdotool key --window "$window" o 2>>"$work/xdotool"
    wait_for_screen "the run editor on the first run" reads graphics 62 "row 1: Alefgard  h1D6E" \
      "row 2: 120x120, 2294 Bytes" "row 7: [] Change Terrain" "row 8: S: Save" "row 13: Csr X,Y=0,0"
    xdotool key --window "$window" bracketright s Escape 2>>"$work/xdotool"
    wait_for_screen "the question before leaving" reads graphics 62 "row 1: Save First?" "row 2: Y/N"
    report_image_difference "after S"
    xdotool key --window "$window" n 2>>"$work/xdotool"
    wait_for_screen "the map editor again" reads graphics 62 "row 1: Throne Room" "row 17: O: Edit Overworld" \
      "row 21: Page=5  X,Y=0,0"
    end_with_escape
    report_image_difference "after Esc"
    ;;
  editor-overworld-browse)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    cp "$image" "$work/original.nes"
    start test
    find_window
    place_window
    wait_for_screen "the throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    xdotool key --window "$window" Prior 2>>"$work/xdotool"
    wait_for_screen "the overworld in its browser" reads graphics 62 "row 1: Alefgard  h1D6E" \
      "row 5: ESC: Throne Room" "row 9: Just browsing..." "row 10: (not editing!)" "row 14: Cursor X,Y=0, 0" ";" \
      shows_overworld 0 0
    xdotool key --window "$window" Escape 2>>"$work/xdotool"
    wait_for_screen "the throne room again" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0" ";" \
      shows_throne_room 0 0
    end_with_escape
    cmp -s "$image" "$work/original.nes" || fail "the image changed without a save"
    ;;
  editor-two-programs)
    make_program_folder
    "$maker" dw "$image" >/dev/null || fail "no test image"
    # A paints cell 2,1 of the throne room with tile 1, B cell 4,1.
    "$screen" image "$work/expected-a.nes" 5,2,1,1 || fail "no expected image"
    "$screen" image "$work/expected.nes" 5,2,1,1 5,4,1,1 || fail "no expected image"
    start test
    find_window
    place_window
    wait_for_screen "A's throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    pid_a=$pid window_a=$window
    other_pid=$pid_a other_window=$window_a
    start test
    find_window
    place_window
    # B's window opened last and lies over A's: what the screen shows from now on is B's.
    xdotool key --window "$window" Right Right Right Right Down plus 2>>"$work/xdotool"
    wait_for_screen "B's throne room, its cursor on cell 4,1" reads graphics 62 "row 1: Throne Room" \
      "row 20: Paint With:   1  ??" "row 21: Page=5  X,Y=4,1"
    xdotool key --window "$window_a" Right Right Down plus space s 2>>"$work/xdotool"
    for _ in $(seq 300); do
      cmp -s "$image" "$work/expected-a.nes" && break
      kill -0 "$pid_a" 2>/dev/null || fail "A ended before its save"
      sleep 0.1
    done
    cmp -s "$image" "$work/expected-a.nes" || fail "A's save did not land within 30 s:
$(cmp -l "$image" "$work/expected-a.nes" 2>&1 | head -n 20)"
    pid_b=$pid window_b=$window
    pid=$pid_a window=$window_a other_pid=$pid_b
    end_with_escape
    pid=$pid_b window=$window_b other_pid=
    xdotool key --window "$window" space s 2>>"$work/xdotool"
    # The report comes instead of B's write, which would undo A's change.
    wait_for_report "$work/expected-a.nes" "B's save wrote into the image that A had saved into" \
      reads graphics 1 "row 29: The image TEST.NES has changed on disk since it was read: nothing was saved." \
      "row 30: Error 54: Bad file mode. Continue? (Y/N)"
    # L reads the image again, A's cell with it; B's cell painted again is saved beside it.
    xdotool key --window "$window" y l 2>>"$work/xdotool"
    wait_for_screen "the file-name prompt of L" reads graphics 1 "row 1: File Name:________.NES"
    xdotool type --window "$window" test 2>>"$work/xdotool"
    xdotool key --window "$window" Return 2>>"$work/xdotool"
    wait_for_screen "the throne room read again, with A's cell" reads graphics 62 "row 1: Throne Room" \
      "row 21: Page=5  X,Y=4,1" ";" shows_picture 1 2 1
    cmp -s "$image" "$work/expected-a.nes" || fail "the image changed before B's second save"
    xdotool key --window "$window" space s 2>>"$work/xdotool"
    for _ in $(seq 300); do
      cmp -s "$image" "$work/expected.nes" && break
      kill -0 "$pid" 2>/dev/null || fail "B ended before its second save"
      sleep 0.1
    done
    report_image_difference "after B's save following L"
    # Another program locks the image and keeps it locked. B's save of cell 5,1 gives up on
    # the lock after its tries and shows the one report, the file as it was: it never waits
    # for as long as that program holds the lock. Y goes on, the cell still painted in B (a
    # second report would take the Right); Esc ends B with the lock still held.
    take_lock
    xdotool key --window "$window" Right space s 2>>"$work/xdotool"
    wait_for_report "$work/expected.nes" "B's save wrote into the image that another program held locked" \
      reads graphics 1 "row 29: The image TEST.NES is locked by another program: nothing was saved." \
      "row 30: Error 70: Permission denied. Continue? (Y/N)"
    xdotool key --window "$window" y Right 2>>"$work/xdotool"
    wait_for_screen "B going on after the report, cell 5,1 painted" reads graphics 62 "row 21: Page=5  X,Y=6,1" ";" \
      shows_picture 1 5 1
    report_image_difference "after the report on the locked image"
    end_with_escape
    report_image_difference "after Esc with the image locked"
    lock_held "after B ended"
    # An editor started on the locked image reports that it could not read it; after Y it asks
    # for a name, which opens the image once the lock has gone: A's and B's cells, not 5,1.
    other_window=
    start test 8>&-
    find_window
    place_window
    # The text screen at start-up has 25 rows.
    wait_for_screen "the report that the image is locked" reads text 1 \
      "row 24: The image TEST.NES is locked by another program: nothing was read." \
      "row 25: Error 70: Permission denied. Continue? (Y/N)"
    xdotool key --window "$window" y 2>>"$work/xdotool"
    wait_for_screen "the file-name prompt after the report" reads_like text "File Name:________\.NES"
    lock_held "at the file-name prompt"
    let_lock_go
    xdotool type --window "$window" test 2>>"$work/xdotool"
    xdotool key --window "$window" Return 2>>"$work/xdotool"
    wait_for_screen "the throne room with A's and B's cells" reads graphics 62 "row 1: Throne Room" ";" \
      shows_throne_room 0 0 32 16 47 31 64 16 79 31 ";" shows_picture 1 2 1 ";" shows_picture 1 4 1
    end_with_escape
    report_image_difference "after Esc in the editor started on the locked image"
    ;;
  editor-question-closed)
    make_program_folder
    program_folder_listing >"$work/before"
    start newx
    find_window
    place_window
    wait_for_screen "the question" reads text 1 "row 6: The file, NEWX.NES was not found.  Do you want to create it?"
    "$closer" "$window" || fail "could not send the close request"
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status after the close at the question"
    program_folder_listing | diff "$work/before" - >"$work/check" || fail "the folder changed:
$(cat "$work/check")"
    ;;
  editor-dangling-link)
    make_program_folder
    mkdir "$work/gone" || fail "cannot make a folder"
    ln -s "$work/gone/TARGET.NES" "$image" || fail "cannot make the link"
    program_folder_listing >"$work/before"
    start test
    find_window
    place_window
    wait_for_screen "a report on the link" reads_like text "Error [0-9]+: .*Continue\? \(Y/N\)"
    reads_like text "Do you want to create it" >/dev/null && fail "the link was offered for creation"
    xdotool key --window "$window" y 2>>"$work/xdotool"
    wait_for_screen "the file-name prompt" reads_like text "File Name:________\.NES"
    "$closer" "$window" || fail "could not send the close request"
    wait_for_exit
    [ "$status" -eq 0 ] || fail "exit status $status after the close at the prompt"
    [ -e "$work/gone/TARGET.NES" ] && fail "a file was made at the link's target"
    [ "$(readlink "$image")" = "$work/gone/TARGET.NES" ] || fail "the link is gone or changed"
    program_folder_listing | diff "$work/before" - >"$work/check" || fail "the folder changed:
$(cat "$work/check")"
    ;;
  editor-replaced-image)
    make_program_folder
    # Named by an absolute name in folders of long names, so that the report's line runs on
    # past its row.
    image="$work/My Dragon Warrior Hacks/version-2-with-new-towns/dw.nes"
    mkdir -p "$(dirname "$image")" || fail "cannot make the image's folders"
    "$maker" dw "$image" >/dev/null || fail "no test image"
    cp "$image" "$work/original.nes"
    "$maker" dq "$work/other.nes" "$work/other-offset.dw" >/dev/null || fail "no Dragon Quest test image"
    "$screen" image "$work/expected.nes" 5,2,1,1 || fail "no expected image"
    start "$image"
    find_window
    place_window
    wait_for_screen "the throne room" reads graphics 62 "row 1: Throne Room" "row 21: Page=5  X,Y=0,0"
    # Another program puts a Dragon Quest image where the Dragon Warrior image was read from.
    cp "$work/other.nes" "$image" || fail "cannot replace the image"
    xdotool key --window "$window" Right Right Down plus space 2>>"$work/xdotool"
    wait_for_screen "the cursor on cell 2,1 with tile 1" reads graphics 62 "row 20: Paint With:   1  ??" "row 21: Page=5  X,Y=2,1"
    xdotool key --window "$window" s 2>>"$work/xdotool"
    # The report comes instead of a write; a write would stand in the file before it shows.
    # Its line is longer than a row, and shows whole up to its reason (the name in it may be
    # written as given or as found on disk).
    wait_for_report "$work/other.nes" "S wrote into the Dragon Quest image that stood in the image's place" \
      report_reads graphics "The image /.+ is no longer a Dragon Warrior image: nothing was saved\." \
      "Error 54: Bad file mode. Continue? (Y/N)"
    # Y goes on: the cursor moves again, and the file is still the Dragon Quest image.
    xdotool key --window "$window" y Right 2>>"$work/xdotool"
    wait_for_screen "the map editor going on, cell 2,1 painted" reads graphics 62 "row 21: Page=5  X,Y=3,1" ";" \
      shows_picture 1 2 1
    cmp -s "$image" "$work/other.nes" || fail "the Dragon Quest image changed after the report"
    # The image is back: the painted cell, still in memory, is saved into it.
    cp "$work/original.nes" "$image" || fail "cannot put the image back"
    xdotool key --window "$window" s 2>>"$work/xdotool"
    for _ in $(seq 300); do
      cmp -s "$image" "$work/expected.nes" && break
      kill -0 "$pid" 2>/dev/null || fail "ended before the second save"
      sleep 0.1
    done
    report_image_difference "after S with the image back"
    end_with_escape
    report_image_difference "after Esc"
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "ok ($mode)"
