#!/usr/bin/env bash
# The real program under Xvfb on a desktop where a screen reader is on: the accessibility
# bus comes up through the session bus, the program's objects show on it, and a screen
# reader asking for all of an object's properties at once gets them and the program stays.
set -uo pipefail
program=$1
standin=$2
. "$(dirname "$0")/../common.sh"
# The accessibility bus puts its socket under the runtime folder: this run's own, so that
# it meets no other run's bus and goes with the work folder.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_display
start_standin "$standin"

# A screen reader that starts says so to the accessibility bus's service, which the
# session bus starts on that first call, as on a desktop.
a11y_status() { # method args...
  gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method "org.freedesktop.DBus.Properties.$1" org.a11y.Status "${@:2}"
}
a11y_status Set ScreenReaderEnabled '<true>' >/dev/null || { echo "no accessibility bus"; exit 1; }
a11y=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress |
  sed -E "s/^\('(.*)',\)$/\1/")

folder="$work/program"
mkdir -p "$folder"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
statefile="$work/state"
SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >"$work/program.log" 2>&1 &
pid=$!
pids+=($pid)
check "main window shown" wait_for 30 has_window "$title"

on_a11y_bus() { # dest path method args...
  gdbus call --address "$a11y" --dest "$1" --object-path "$2" --method "$3" "${@:4}"
}
# The program's own connection on the accessibility bus: the one with its process id.
program_name() {
  local name
  for name in $(on_a11y_bus org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.ListNames |
    grep -o "':[0-9.]*'" | tr -d "'"); do
    [ "$(on_a11y_bus org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null)" = "(uint32 $pid,)" ] &&
      echo "$name" && return 0
  done
  return 1
}
check "the program is on the accessibility bus" wait_for 20 program_name
name=$(program_name)

all_properties() { # path
  on_a11y_bus "$name" "$1" org.freedesktop.DBus.Properties.GetAll org.a11y.atspi.Accessible 2>&1
}
named() { # answer name: the answer holds that name, or is shown
  grep -q "'Name': <'$2'>" <<<"$1" || { echo "answer: $1"; return 1; }
}
root=/org/a11y/atspi/accessible/root
answer=$(all_properties "$root")
check "all properties of the application are answered" named "$answer" songtao
window=$(on_a11y_bus "$name" "$root" org.a11y.atspi.Accessible.GetChildren 2>/dev/null |
  grep -o "/org/a11y/atspi/accessible/[0-9]*" | head -1)
answer=$(all_properties "${window:-/none}")
check "all properties of the main window are answered" named "$answer" "$title"
check "the program is still running" kill -0 "$pid"
check "and answers its state probe" state_has "main=1"

finish
