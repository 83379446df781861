#!/usr/bin/env bash
# The real program as a native Wayland client of a headless weston, against the site
# stand-in on loopback: it runs on Qt's Wayland platform (not falling back to X11),
# shows its main window as its only top-level window (no message about the global
# keys Wayland does not give), and fills its first list from the stand-in. On a session
# bus of the test's own, the desktop's Play (MPRIS, called by gdbus) goes on with the
# book heard last.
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

# A session bus of our own for the media interface.
start_session_bus

folder="$work/program"
mkdir -p "$folder"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
# A book heard before, stopped 20 s into its second episode (the stand-in's book with
# two-minute episodes).
book=146003
printf '[书1]\r\n地址=%s/yousheng/%s/play_%s_0.htm\r\n书名=长夜书\r\n集=1\r\n集名=第2集\r\n位置=20\r\n速度=1\r\n片头=0\r\n片尾=0\r\n收听时间=1700000000\r\n' \
  "$base" "$book" "$book" | iconv -f utf-8 -t gbk >"$folder/history.ini"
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

# The desktop's media controls: Play with nothing loaded goes on with that book.
mpris() { gdbus call --session --dest org.mpris.MediaPlayer2.songtao --object-path /org/mpris/MediaPlayer2 --method "$@"; }
player_prop() { mpris org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"; }
playing() { player_prop PlaybackStatus | grep -q "'Playing'"; }
check "the program serves MPRIS on the session bus" wait_for 10 mpris org.freedesktop.DBus.Properties.Get \
  org.mpris.MediaPlayer2 Identity
check "Play can go on with the book heard last" eval 'player_prop CanPlay | grep -q true'
check "the desktop's Play is answered" mpris org.mpris.MediaPlayer2.Player.Play
check "that book's page is read" wait_for 30 logged "GET /yousheng/$book/play_${book}_0.htm"
check "the episode reached is asked for" wait_for 30 logged "GET /media/$book/2.mp3"
check "the desktop sees it playing" wait_for 20 playing
check "with the book as the album" eval "player_prop Metadata | grep -q \"'xesam:album': <'长夜书'>\""
check "and the episode as the title" eval "player_prop Metadata | grep -q \"'xesam:title': <'第2集\""
shoot playing

check "still running" kill -0 "$pid"
finish
