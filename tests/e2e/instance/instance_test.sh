#!/usr/bin/env bash
# The real program under Xvfb with a tray host, against the site stand-in on loopback:
# a second launch in the same folder shows the first copy's hidden window and ends with
# status 0; a program folder and a data folder that cannot be written give a message
# that names them, a failing status, and nothing written.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
. "$(dirname "$0")/../unprivileged.sh"
start_display
start_tray_host
start_standin "$standin"

title='松涛有声2.5免费版'
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
window_count() { windows_named "$1" | wc -l; }
windows_are() { [ "$(window_count "$title")" -eq "$1" ]; }

install_copy() { # folder
  mkdir -p "$1"
  cp "$program" "$1/songtao"
  write_sites_ini "$1"
  store_line "$1" t5
}

# Both copies of a folder meet in the same runtime folder, as in one desktop session.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# ---- A second launch shows the first -------------------------------------------------------
folder="$work/one"
install_copy "$folder"
statefile="$folder/state.txt"
SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >"$work/one.log" 2>&1 &
pid=$!
pids+=($pid)
check "the first copy shows its window" wait_for 30 windows_named "$title"
check "its window is shown" wait_for 10 state_has "main=1 tray=1"
xdotool key alt+a
check "Alt+A hides it" wait_for 10 state_has "main=0 tray=1"
check "no window is left on the screen" wait_for 10 windows_are 0

timeout 20 "$folder/songtao" >"$work/second.log" 2>&1
status=$?
check "the second copy ends with status 0" test "$status" -eq 0
check "the first copy's window is shown again" wait_for 10 state_has "main=1 tray=1"
check "it is on the screen" wait_for 10 windows_are 1
check "the first copy still runs" kill -0 "$pid"
import -window root "$output/instance-raised.png" 2>/dev/null

# A copy in another folder is no second copy: it starts beside the first.
other="$work/two"
install_copy "$other"
"$other/songtao" >"$work/two.log" 2>&1 &
pids+=($!)
check "a copy in another folder starts its own window" wait_for 30 windows_are 2
kill "$pid" "${pids[-1]}" 2>/dev/null

# ---- Neither the program folder nor the data folder can be written --------------------------
locked="$work/locked"
home="$work/locked-home"
install_copy "$locked"
mkdir -p "$home"
make_read_only "$locked" "$home"
before=$(snapshot "$locked" "$home")
HOME="$home" "${as_program_user[@]}" "$locked/songtao" >"$work/locked.log" 2>&1 &
locked_pid=$!
pids+=($locked_pid)
message_box() { windows_named "$title" | head -1; }
message_shown() { [ -n "$(message_box)" ]; }
check "a message box is shown" wait_for 30 message_shown
box=$(message_box)
WIDTH=0
eval "$(xdotool getwindowgeometry --shell "$box")"
check "it is a message box, not the main window" test "$WIDTH" -gt 0 -a "$WIDTH" -lt 749
import -window root "$output/instance-locked.png" 2>/dev/null
check "the message names the program folder" grep -q "$locked" "$work/locked.log"
check "and the data folder" grep -q "$home/.local/share/songtao" "$work/locked.log"
xdotool windowfocus --sync "$box" 2>/dev/null
xdotool key Return
wait_for 10 not kill -0 "$locked_pid"
wait "$locked_pid"
status=$?
# Exactly the program's own failing status: a crash (128 + a signal) must not pass.
check "the program ends with its failing status, 1" test "$status" -eq 1
check "it did not run on" not kill -0 "$locked_pid"
check "nothing was written" test "$before" = "$(snapshot "$locked" "$home")"

finish || { tail -n 5 "$work"/*.log; exit 1; }
