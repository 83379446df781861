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
  # A failed run keeps what the program and the stand-in wrote, beside its screenshots.
  if [ "$failures" -gt 0 ] && [ -n "${output:-}" ] && [ -d "$output" ]; then
    local log
    for log in "$work"/*.log; do
      [ -f "$log" ] && cp "$log" "$output/failed-$(basename "$log")"
    done
  fi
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

start_display() { # a fresh Xvfb and the session bus that goes with it; exports DISPLAY
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
  start_session_bus
}

# A desktop session has its bus. Without one, the program's first label makes libdbus
# fork dbus-launch, and a child forked while another thread holds the sanitizer's
# allocator lock hangs in its first malloc: the program then never shows its window.
start_session_bus() { # sets bus; exports DBUS_SESSION_BUS_ADDRESS
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
  wait_for 10 test -s "$work/bus.pid" || { echo "no dbus-daemon"; exit 1; }
  pids+=("$(cat "$work/bus.pid")")
  bus=$(head -1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS=$bus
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

# The program's windows, the mouse, pop-up menus and dialogs. A script sets $main to the
# main window's id once it shows.
title='松涛有声2.5免费版'
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [ -n "$(windows_named "$1")" ]; }
# A message box carries the program's title too: it is the titled window that is not
# the main window.
message_box() { windows_named "$title" | grep -vx "$main" | head -1; }
message_shown() { [ -n "$(message_box)" ]; }
dismiss_message() {
  local box
  box=$(message_box)
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key Return
  wait_for 10 not message_shown
}

wait_state() { wait_for "${2:-20}" state_has "$1"; }
geometry_of() { # window: sets X Y WIDTH HEIGHT; fails when there is no such window
  local shell
  shell=$(xdotool getwindowgeometry --shell "$1" 2>/dev/null) || return 1
  eval "$shell"
}
click_in() { # window x y [button [clicks]]: fails, rather than ending the script, without the window
  local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
  geometry_of "$1" || { echo "no window $1 to click in"; return 1; }
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat "${5:-1}" --delay 80 "${4:-1}"
}
# Places inside the main window: every page lies at 34,50 in it (the wide ones at 33,50).
click_page() { click_in "$main" $((34 + $1)) $((50 + $2)) "${3:-1}" "${4:-1}"; }
double_click_page() { click_page "$1" "$2" 1 2; }

# The program's other windows: pop-up menus (untitled), dialogs and message boxes.
program_windows() { # prints "id x y width height name" for each shown window but the main one
  local w X Y WIDTH HEIGHT SCREEN WINDOW
  for w in $(xdotool search --onlyvisible --classname songtao 2>/dev/null); do
    [ "$w" = "$main" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$w")"
    echo "$w $X $Y $WIDTH $HEIGHT $(xdotool getwindowname "$w")"
  done
}
# The pop-up menu on the screen: "x y width height" (the tray icon is untitled too, but small).
menu_geometry() { program_windows | awk '$6 == "songtao" && $4 > 40 { print $2, $3, $4, $5 }' | tail -1; }
menu_shown() { [ -n "$(menu_geometry)" ]; }
menu_item() { # first row's middle from the menu's top, row height, item number from 1
  local x y w h
  read -r x y w h < <(menu_geometry)
  [ -n "${h:-}" ] || return 1
  xdotool mousemove --sync $((x + w / 2)) $((y + $1 + ($3 - 1) * $2)) click 1
}
# The save dialog: the large window of the program that is neither titled like it nor a menu.
save_dialog() { program_windows | awk -v t="$title" '$6 != t && $6 != "songtao" && $4 > 400 { print $1 }' | head -1; }
save_dialog_shown() { [ -n "$(save_dialog)" ]; }

# The download page's list: a right press on a row, "下载小说", and the file name typed
# into the save dialog (left for the script to confirm).
ask_download() { # row from 0, file name
  local y=$((5 + 23 + 15 * $1 + 7)) dialog
  click_page $((75 + 100)) "$y"
  click_page $((75 + 100)) "$y" 3
  wait_for 10 menu_shown || return 1
  menu_item 13 20 1 # 下载小说
  wait_for 10 save_dialog_shown || return 1
  dialog=$(save_dialog)
  xdotool windowfocus --sync "$dialog" 2>/dev/null
  xdotool key ctrl+a
  xdotool type --delay 30 "$2"
}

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

# The last item of the menu shown (of the tray's function menu: 退出系统).
click_last_menu_item() {
  local mx my mw mh
  read -r mx my mw mh < <(menu_geometry)
  [ -n "${mh:-}" ] || return 1
  xdotool mousemove --sync $((mx + mw / 2)) $((my + mh - 16)) click 1
}
