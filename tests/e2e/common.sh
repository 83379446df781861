# Shared by the end-to-end scripts: a work folder cleaned up on exit, checks that count,
# waiting for a condition, and the display, tray host and site stand-in they run against.
# Source it after `set -uo pipefail`.

work=$(mktemp -d)
pids=()
failures=0
passes=0

cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  # What outlives its TERM for five seconds (stuck inside a library that caught it) is
  # killed, so that a failed script still ends and tells what it saw.
  for _ in $(seq 50); do any_alive || break; sleep 0.1; done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
any_alive() {
  local p
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}
trap cleanup EXIT

check() { # description, command...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok: $what"; else failures=$((failures + 1)); echo "FAILED: $what"; fi
}

not() { ! "$@"; }

wait_for() { # seconds, command...
  # Timed by the clock, not by tries: a try may itself wait (for a program that does
  # not answer, say).
  local deadline=$(( ${EPOCHREALTIME/./} + $1 * 1000000 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The summary line and the script's status.
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

start_display() { # a fresh Xvfb; exports DISPLAY
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  pids+=($!)
}

start_standin() { # the stand-in executable; sets base and port
  "$1" --port 0 >"$work/standin.out" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q http "$work/standin.out" || { echo "stand-in did not start"; exit 1; }
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/standin.out" | head -1)
  port=${base##*:}
}

logged() { curl -s "$base/__log" | grep -q -- "$1"; }

write_sites_ini() { # folder: the program's sites all at the stand-in
  printf '[sites]\nCatalogueSite=%s\nCatalogueDomain=0.1:%s\nDownloadSite=%s/dl\nMakerSiteAddress=%s/maker\n' \
    "$base" "$port" "$base" "$base" >"$1/sites.ini"
}

store_line() { # folder value: the listening line in data.ini
  printf '[选择线路]\n收听线路=%s\n' "$2" | iconv -f utf-8 -t gbk >"$1/data.ini"
}

# The program under test tells its state through the test probe: with SONGTAO_STATE_FILE
# set to $statefile, each SIGUSR1 to $pid makes it write one line. The script sets both.
state() { # the program's state line, fresh
  rm -f "$statefile"
  kill -USR1 "$pid" 2>/dev/null || return 1
  wait_for 5 test -s "$statefile" || return 1
  cat "$statefile"
}
state_has() { state | grep -q -- "$1"; }

# The tray icon: the program's small window inside the tray host, "+x+y" on the screen.
tray_icon_at() {
  xwininfo -root -tree | awk '/\("songtao" "songtao"\)/ {
      split($0, parts, "\\)  "); split(parts[2], f, " "); split(f[1], g, /[x+]/);
      if (g[1] <= 64 && g[2] <= 64) print f[2] }' | head -1
}
tray_icon_up() { [ -n "$(tray_icon_at)" ]; }
click_tray() { # button [repeat]
  local at x y
  at=$(tray_icon_at)
  x=$(echo "$at" | cut -d+ -f2)
  y=$(echo "$at" | cut -d+ -f3)
  xdotool mousemove --sync $((x + 8)) $((y + 8)) click --repeat "${2:-1}" --delay 60 "$1"
}
