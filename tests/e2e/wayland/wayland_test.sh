#!/usr/bin/env bash
# The real program as a native Wayland client of a headless weston, against the site
# stand-in on loopback: it runs on Qt's Wayland platform (not falling back to X11),
# shows its main window as its only top-level window (no message about the global
# keys Wayland does not give), and fills its first list from the stand-in.
#
# The program tells its state only through the test probe: with SONGTAO_STATE_FILE set,
# each SIGUSR1 makes it write one line (main window, pages, the Qt platform in use).
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
start_standin "$standin"

# A compositor of our own, on a socket in a runtime folder of our own; no X display,
# so the program cannot fall back to X11.
unset DISPLAY
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export WAYLAND_DISPLAY=songtao-test
# --debug lets weston-screenshooter take the screenshots; pixman draws them.
weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
  --width=1024 --height=768 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
wait_for 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || { echo "weston did not start"; exit 1; }

shoot() { # name: the compositor's screen
  sleep 0.4
  (cd "$work" && rm -f wayland-screenshot-*.png && weston-screenshooter >/dev/null 2>&1 \
    && mv wayland-screenshot-*.png "$output/wayland-$1.png")
}
wait_state() { wait_for 10 state_has "$1"; }

folder="$work/program"
mkdir -p "$folder"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
curl -s "$base/__log/clear" >/dev/null

# WAYLAND_DEBUG logs every request the client sends to the compositor.
statefile="$folder/state.txt"
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client SONGTAO_STATE_FILE="$statefile" \
  "$folder/songtao" >"$folder/run.log" 2>"$folder/wayland.log" &
pid=$!
pids+=($pid)

sent() { grep -q -- "$1" "$folder/wayland.log"; }
toplevels() { grep -c 'xdg_surface@[0-9]*\.get_toplevel(' "$folder/wayland.log"; }

# The first drawing comes once start-up is over, the test probe with it: only then may
# the probe's signal be sent.
check "the program draws on a Wayland surface" wait_for 30 sent 'wl_surface@[0-9]*\.attach(wl_buffer@'
check "the main window is a Wayland top-level window" \
  sent "xdg_toplevel@[0-9]*\.set_title(\"松涛有声2.5免费版\")"
check "on Qt's Wayland platform" wait_for 10 state_has "platform=wayland\( \|$\)"
check "the main window is shown" wait_state "main=1 "
check "the first novel list came from the stand-in" wait_for 10 logged "GET /yousheng/lei_135_1.htm"
check "the news strip came from the stand-in" logged "GET /maker/new.htm"
check "the splash hands over to the app centre" wait_for 20 state_has "pages=AppCentrePage "
check "the app centre reported the visit" wait_for 10 logged "GET /maker/?kvpa"
check "no tray on a bare compositor" state_has "systray=0"
shoot main
# Wayland gives no global keys; the program says so only on its settings page.
check "the main window is its only top-level window" test "$(toplevels)" -eq 1

# MPRIS plays a book here: the media interface on a private session bus, driven by
# gdbus or playerctl, belongs in this place once the program serves it.

check "still running" kill -0 "$pid"
finish
