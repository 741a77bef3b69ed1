#!/usr/bin/env bash
# The CPU a window program uses while it waits for keys, as a share of one core: starts it on
# the current display, lets it settle, then counts its user and system time over a quiet
# stretch from /proc/<pid>/stat.
#   measure_idle.sh <seconds> <program> [arguments...]
# For example, from build/bin:
#   xvfb-run -a -s "-screen 0 800x600x24 -nolisten tcp" ../../tests/window/measure_idle.sh 10 ./mapedit DEMO.NES
set -eu
seconds=$1
shift
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

"$@" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

cpu_ticks() {
  # Fields after the command name, which may hold blanks: utime and stime are the 12th and
  # 13th after the closing parenthesis.
  local rest
  rest=$(sed 's/^.*) //' "/proc/$pid/stat")
  set -- $rest
  echo $(( ${12} + ${13} ))
}

for _ in $(seq 100); do
  xdotool search --pid "$pid" >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 2
before=$(cpu_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks)
end=$(date +%s.%N)
ticks_per_second=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$ticks_per_second" -v a="$start" -v b="$end" \
  'BEGIN { printf "idle CPU: %.2f%% of one core (%d ticks of 1/%d s in %.1f s)\n", 100 * t / hz / (b - a), t, hz, b - a }'
