#!/usr/bin/env bash
# The CPU a window program uses while it waits for keys, as a share of one core: starts it on
# the current display, lets it settle, then counts its user and system time over a quiet
# stretch from /proc/<pid>/stat.
#   measure_idle.sh <seconds> <program> [arguments...]
# For example, from build/bin:
#   xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" ../../tests/window/measure_idle.sh 10 ./mapedit DEMO.NES
# MAPEDIT_WINDOW_TITLE names the window to wait for when it is not "mapedit" (the probe's is
# "mapedit window probe").
# Without a sound card OpenAL opens no device and the program is silent; ALSOFT_DRIVERS=null
# gives it a silent working device, as on a machine with sound, mixer thread and all.
set -eu
seconds=$1
shift

errors=$(mktemp)
"$@" >/dev/null 2>"$errors" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$errors"' EXIT

cpu_ticks() {
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before the measurement did; its errors:" >&2
    cat "$errors" >&2
    exit 1
  fi
  # Fields after the command name, which may hold blanks: utime and stime are the 12th and
  # 13th after the closing parenthesis.
  local rest
  rest=$(sed 's/^.*) //' "/proc/$pid/stat")
  set -- $rest
  echo $(( ${12} + ${13} ))
}

# The scheduler's own count of time on a CPU, in nanoseconds, over all threads: finer than
# the clock ticks above, which see a program that wakes briefly only now and then.
run_nanoseconds() {
  cat /proc/"$pid"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'
}

# freeglut does not label its window with the process id; the title will do on an X server
# of its own.
title=${MAPEDIT_WINDOW_TITLE:-mapedit}
found=
for _ in $(seq 100); do
  xdotool search --name "^$title\$" >/dev/null 2>&1 && { found=1; break; }
  cpu_ticks >/dev/null
  sleep 0.1
done
[ -n "$found" ] || { echo "no window titled \"$title\" within 10 s" >&2; exit 1; }
sleep 2
before=$(cpu_ticks)
run_before=$(run_nanoseconds)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks)
run_after=$(run_nanoseconds)
end=$(date +%s.%N)
ticks_per_second=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v a="$start" -v b="$end" \
  -v ns=$((run_after - run_before)) \
  'BEGIN { printf "idle CPU: %.2f%% of one core by utime+stime (%d ticks of 1/%d s in %.1f s), %.2f%% by schedstat\n",
           100 * t / hz / (b - a), t, hz, b - a, 100 * ns / 1e9 / (b - a) }'
