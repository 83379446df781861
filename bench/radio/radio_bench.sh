#!/usr/bin/env bash
# CPU time of the program playing a stand-in live station for a while (60 s unless told), beside
# libmpv alone (bench_radio_rival) playing the same stream with the program's player settings.
# Alternating runs under one Xvfb; the figure is the ratio of the median CPU times. Wake-ups per
# second are the context switches of all threads (voluntary and not) over the same stretch.
#
#   bench/radio/radio_bench.sh build/bin/songtao build/bin/demo-site build/bin/bench_radio_rival [seconds [runs]]
#   or: cmake --build build --target bench_radio
set -uo pipefail
program=$1
standin=$2
rival=$3
seconds=${4:-60}
runs=${5:-3}
. "$(dirname "$0")/../../tests/e2e/common.sh"

start_display
start_standin "$standin"
stream="$base/radio/live/7"

folder="$work/program"
mkdir -p "$folder/stations"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
# The popular list holds the stand-in's stream only: never a public station.
printf '本地电台|%s\r\n' "$stream" >"$folder/stations/feature-music.txt"
statefile="$folder/state.txt"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() { # of all threads of a process
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# Measures pid over the stretch; prints "cpu-seconds wakeups-per-second".
measure() {
  local c0 s0 c1 s1
  sleep 3 # past the start-up and the first buffering
  c0=$(cpu_ticks "$1"); s0=$(switches "$1")
  sleep "$seconds"
  c1=$(cpu_ticks "$1"); s1=$(switches "$1")
  awk -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v t="$ticks" -v d="$seconds" 'BEGIN { printf "%.3f %.1f\n", c / t, s / d }'
}

playing_requests() { curl -s "$base/__log" | grep -c "^GET /radio/live/7"; }

program_run() {
  local before main X Y WIDTH HEIGHT SCREEN WINDOW
  before=$(playing_requests)
  rm -f "$folder/songtao.lock"
  SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >/dev/null 2>&1 &
  pid=$!
  # The probe answers once the main window is up; a signal before that would end the program.
  wait_for 30 sh -c "xdotool search --onlyvisible --name '^松涛有声2.5免费版$' | grep -q ." || { echo "no main window" >&2; return 1; }
  main=$(xdotool search --onlyvisible --name '^松涛有声2.5免费版$' | head -1)
  wait_for 30 state_has "pages=AppCentrePage" || { echo "the program did not reach the app centre: $(state)" >&2; return 1; }
  # The app centre's radio button, then a double-click on the first station (pages lie at 34,50
  # in the main window, which is placed anew after the splash: its place is read at each click).
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --sync $((X + 34 + 279 + 46)) $((Y + 50 + 55 + 46)) click 1
  wait_for 10 state_has "pages=RadioPage " || { echo "the radio did not show" >&2; return 1; }
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --sync $((X + 34 + 274 + 80)) $((Y + 50 + 129 + 10)) click --repeat 2 --delay 80 1
  wait_for 20 sh -c "[ \$(curl -s '$base/__log' | grep -c '^GET /radio/live/7') -gt $before ]" || { echo "no stream requested" >&2; return 1; }
  measure "$pid"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

rival_run() {
  "$rival" "$stream" >/dev/null 2>&1 &
  local rpid=$!
  measure "$rpid"
  kill "$rpid"; wait "$rpid" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/program.txt"; : >"$work/rival.txt"
for run in $(seq "$runs"); do
  if [ $((run % 2)) -eq 1 ]; then
    program_run >>"$work/program.txt" || exit 1; rival_run >>"$work/rival.txt"
  else
    rival_run >>"$work/rival.txt"; program_run >>"$work/program.txt" || exit 1
  fi
done

pc=$(cut -d' ' -f1 "$work/program.txt" | median); rc=$(cut -d' ' -f1 "$work/rival.txt" | median)
pw=$(cut -d' ' -f2 "$work/program.txt" | median); rw=$(cut -d' ' -f2 "$work/rival.txt" | median)
echo "CPU time playing a live stand-in station for ${seconds} s (median of $runs runs)"
echo "  songtao:        ${pc} s   wake-ups ${pw}/s   runs: $(cut -d' ' -f1 "$work/program.txt" | tr '\n' ' ')"
echo "  libmpv alone:   ${rc} s   wake-ups ${rw}/s   runs: $(cut -d' ' -f1 "$work/rival.txt" | tr '\n' ' ')"
awk -v p="$pc" -v r="$rc" 'BEGIN { printf "  ratio %.2f (target <= 1.1)\n", (r > 0 ? p / r : 0) }'
echo "reproduce: bench/radio/radio_bench.sh build/bin/songtao build/bin/demo-site build/bin/bench_radio_rival $seconds $runs"
