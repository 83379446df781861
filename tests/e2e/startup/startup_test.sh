#!/usr/bin/env bash
# Start-up of the real program copied into fresh folders, against the site stand-in
# on loopback, under Xvfb: the main window, a second copy, and the line dialog.
set -uo pipefail
program=$1
standin=$2
output=$3
no_media_player=$4
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
start_display
start_standin "$standin"

install_copy() { # folder
  mkdir -p "$1"
  cp "$program" "$1/songtao"
  write_sites_ini "$1"
}

window_count() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
has_window() { [ "$(window_count "$1")" -ge 1 ]; }

# 1. A stored netcom line: no dialog, the main window, the first novel list fetched.
folder="$work/one"
install_copy "$folder"
store_line "$folder" t5
curl -s "$base/__log/clear" >/dev/null
"$folder/songtao" >"$work/one.log" 2>&1 &
first=$!
pids+=($first)
check "main window shown" wait_for 20 has_window "松涛有声2.5免费版"
check "no line dialog with t5 stored" test "$(window_count "请选择播放线路")" -eq 0
check "first novel list requested" wait_for 10 logged "GET /yousheng/lei_135_1.htm"
check "news strip requested" wait_for 10 logged "GET /maker/new.htm"
sleep 1
import -window root "$output/startup.png" 2>/dev/null
# Start-up ends on the splash, which hands over to the app centre; the app centre
# reports the run's visit once.
check "the app centre follows the splash" wait_for 20 logged "GET /maker/?kvpa"

# 2. A second copy in the same folder ends at once with status 0 and shows nothing.
timeout 20 "$folder/songtao" >/dev/null 2>&1
status=$?
check "second copy exits 0" test "$status" -eq 0
check "still one main window" test "$(window_count "松涛有声2.5免费版")" -eq 1
kill "$first" 2>/dev/null
wait "$first" 2>/dev/null

# 3. No data.ini: the line dialog comes first; closing it stores telecom.
folder="$work/two"
install_copy "$folder"
"$folder/songtao" >"$work/two.log" 2>&1 &
second=$!
pids+=($second)
check "line dialog shown first" wait_for 20 has_window "请选择播放线路"
check "no main window before the line is chosen" test "$(window_count "松涛有声2.5免费版")" -eq 0
import -window root "$output/line-dialog.png" 2>/dev/null
dialog=$(xdotool search --onlyvisible --name "^请选择播放线路\$" | head -1)
xdotool windowfocus --sync "$dialog" key --window "$dialog" Escape 2>/dev/null
check "main window after the dialog" wait_for 20 has_window "松涛有声2.5免费版"
check "closing the dialog stored t190" grep -q "t190" "$folder/data.ini"
kill "$second" 2>/dev/null

# 4. No media player can be started: the program says so, shows no main window,
# asks for no list, and ends once the message is closed.
folder="$work/three"
install_copy "$folder"
store_line "$folder" t5
curl -s "$base/__log/clear" >/dev/null
main=""
# Under AddressSanitizer the stand-in comes before the sanitizer's runtime; the
# sanitizer is told not to refuse that order.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
  LD_PRELOAD="$no_media_player" "$folder/songtao" >"$work/three.log" 2>&1 &
third=$!
pids+=($third)
check "the missing media player is said" wait_for 20 message_shown
box=$(message_box)
geometry_of "$box"
check "the message is not the main window" test "$WIDTH" -ne 749 -o "$HEIGHT" -ne 476
check "no novel list asked for" not logged "GET /yousheng/lei_135_1.htm"
import -window root "$output/no-media-player.png" 2>/dev/null
dismiss_message
check "the program ends after the message" wait_for 10 not kill -0 "$third"

finish
