#!/usr/bin/env bash
# The real program under Xvfb with a window manager (openbox), against the site
# stand-in on loopback. Without a tray host, hiding the main window (图形按钮3, Alt+A)
# minimises it: the window manager still lists it, and the hotkeys show it again.
# With a tray host, hiding withdraws it as before. Dragging the frame moves the window
# through the window manager. The window manager's close request ends the program
# with status 0, with or without a tray. Another client owns Ctrl+F5 throughout the
# first run, so the settings page's hotkey tab names it (kept as a screenshot).
#
# The program tells its state only through the test probe: with SONGTAO_STATE_FILE set,
# each SIGUSR1 makes it write one line (main window, minimised, tray, pages).
set -uo pipefail
program=$1
standin=$2
grabber=$3
output=$4
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
start_display
start_standin "$standin"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 10 wmctrl -m || { echo "the window manager did not start"; exit 1; }

title='松涛有声2.5免费版'

# The user's web browser: Qt starts the program named by BROWSER where the desktop has
# no opener of its own; this one only writes down the address it was given.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/browser.out" >"$work/browser"
chmod +x "$work/browser"
export BROWSER="$work/browser"

install_copy() { # folder
  mkdir -p "$1"
  cp "$program" "$1/songtao"
  write_sites_ini "$1"
  store_line "$1" t5
}

start_program() { # folder; sets pid and statefile
  statefile="$1/state.txt"
  SONGTAO_STATE_FILE="$statefile" "$1/songtao" >"$1/run.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for 30 main_window_shown
}

wait_state() { wait_for 10 state_has "$1"; }
shoot() { sleep 0.4; import -window root "$output/window-$1.png" 2>/dev/null; }

main_window() { xdotool search --onlyvisible --name "^$title\$" | head -1; }
main_window_shown() { [ -n "$(main_window)" ]; }
# The window manager's own list of the windows it manages (_NET_CLIENT_LIST), by title.
listed() { wmctrl -l | grep -q -- " $title\$"; }
listed_id() { wmctrl -l | awk -v t="$title" 'index($0, t) { print $1; exit }'; }
# ICCCM WM_STATE as the window manager set it: Iconic for a minimised window.
iconic() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
normal() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; }
click_in_window() { # x y: inside the main window
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}
window_at() { # the main window's top left corner, "x y"
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
  echo "$X $Y"
}
hide_button() { click_in_window $((348 + 16)) $((441 + 16)); }
ends_with_status_0() {
  wait_for 10 not kill -0 "$pid" || return 1
  wait "$pid"
}

# ---- A: no tray host ---------------------------------------------------------------------
"$grabber" F5 >"$work/grabber.out" 2>&1 &
pids+=($!)
grabber_pid=$!
wait_for 10 grep -q grabbed "$work/grabber.out" || echo "note: Ctrl+F5 was not grabbed"
folder="$work/a"
install_copy "$folder"
check "main window shown" start_program "$folder"
check "the desktop has no tray" wait_state "systray=0"
check "the app centre takes over" wait_state "pages=AppCentrePage "
shoot no-tray
xdotool key ctrl+F9
check "Ctrl+F9 shows the settings page" wait_state "pages=SettingsPage "
click_in_window $((34 + 11 + 170)) $((50 + 36 + 12)) # its third tab, 热键设置
shoot hotkey-tab
window=$(listed_id)
check "the window manager lists the main window" test -n "$window"

hide_button
check "图形按钮3 minimises the window" wait_for 10 iconic "$window"
check "the window manager still lists it" listed
check "the program sees itself minimised" wait_state "minimised=1"
check "nothing of it is on the screen" not main_window_shown
shoot minimised
xdotool key alt+a
check "Alt+A shows it again" wait_for 10 main_window_shown
check "no longer minimised for the window manager" wait_for 10 normal "$window"
check "the program sees itself restored" wait_state "main=1 .*minimised=0"

xdotool key alt+a
check "Alt+A minimises it" wait_for 10 iconic "$window"
check "still listed" listed
xdotool key ctrl+F1
check "Ctrl+F1 shows it" wait_for 10 main_window_shown
wait_for 10 normal "$window"

# The frame is dragged by the window manager's own move.
read -r x0 y0 <<<"$(window_at)"
xdotool mousemove --sync $((x0 + 16)) $((y0 + 240)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove --sync $((x0 + 16 + step * 20)) $((y0 + 240 + step * 10)); done
xdotool mouseup 1
moved() { read -r x1 y1 <<<"$(window_at)"; [ $((x1 - x0)) -ge 60 ] && [ $((y1 - y0)) -ge 30 ]; }
check "dragging the frame moves the window" wait_for 5 moved
shoot moved

# A click on the version label still opens the maker's site: its press must not start
# a window move, or the window manager takes the release.
click_in_window $((623 + 40)) $((450 + 8))
check "the version label opens the maker's site in the browser" \
  wait_for 10 grep -qx "$base/maker" "$work/browser.out"

wmctrl -c "$title"
check "the window manager's close ends the program" ends_with_status_0
check "and its window is gone" not listed

kill "$grabber_pid" 2>/dev/null

# ---- B: a tray host ----------------------------------------------------------------------
start_tray_host
folder="$work/b"
install_copy "$folder"
check "main window shown beside a tray" start_program "$folder"
check "the desktop has a tray" wait_state "systray=1"
check "the tray icon is up" wait_for 10 tray_icon_up
check "the app centre takes over" wait_state "pages=AppCentrePage "
hide_button
check "图形按钮3 hides the window" wait_state "main=0 tray=1"
check "the window manager no longer lists it" wait_for 10 not listed
shoot tray-hidden
xdotool key alt+a
check "Alt+A shows it" wait_for 10 main_window_shown
xdotool key alt+a
check "Alt+A hides it" wait_state "main=0 tray=1"
check "not minimised but hidden" state_has "minimised=0"
xdotool key ctrl+F1
check "Ctrl+F1 shows it" wait_for 10 main_window_shown
check "listed again" wait_for 10 listed

wmctrl -c "$title"
check "the close request ends the program with a tray too" ends_with_status_0
check "the tray icon is gone" wait_for 5 not tray_icon_up

finish
