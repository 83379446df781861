#!/usr/bin/env bash
# The sleep timer on the real program under Xvfb with a tray host, against the site stand-in on
# loopback: a book's first episode played with "播完本集" ends the listening there (the next
# episode is never asked for), and a stand-in station with a one-minute timer pauses after a
# minute. The tests' switch SONGTAO_TEST_SLEEP_MINUTES=1 offers the one-minute timer.
#
# The program tells its state through the test probe (SONGTAO_STATE_FILE and SIGUSR1); the line
# ends with "sleep=" and the timer's text.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/sleep-*.png
. "$(dirname "$0")/../common.sh"
pid=none

step=0
shoot() {
  step=$((step + 1))
  sleep 0.4
  import -window root "$output/sleep-$(printf %02d "$step")-$1.png" 2>/dev/null
}
require() {
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || { echo "the test cannot go on: $(state || echo 'no answer')"; shoot stopped; finish; exit 1; }
}

start_display
start_tray_host
start_standin "$standin"
standin_log() { curl -s "$base/__log"; }
clear_log() { curl -s "$base/__log/clear" >/dev/null; }

# ---- The program's folder: sites on the stand-in, the line chosen, a stand-in station only ----
folder="$work/program"
mkdir -p "$folder/stations"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
printf '本地电台|%s/radio/live/5\r\n' "$base" >"$folder/stations/feature-music.txt"

statefile="$folder/state.txt"
SONGTAO_TEST_SLEEP_MINUTES=1 SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >"$work/run.log" 2>&1 &
pid=$!
pids+=($pid)

title='松涛有声2.5免费版'
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [ -n "$(windows_named "$1")" ]; }
wait_state() { wait_for "${2:-20}" state_has "$1"; }
click_in() { # window x y [button [clicks]]
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat "${5:-1}" --delay 80 "${4:-1}"
}
click_page() { click_in "$main" $((34 + $1)) $((50 + $2)) "${3:-1}" "${4:-1}"; }
double_click_page() { click_page "$1" "$2" 1 2; }
keys() { sleep 0.3; for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }

require "the main window shows" wait_for 30 has_window "$title"
main=$(windows_named "$title" | head -1)
require "the splash hands over to the app centre" wait_state "pages=AppCentrePage " 30
shoot app-centre

# ---- 1. A book's episode with "播完本集" -------------------------------------------------------------
click_page $((177 + 46)) $((55 + 46)) # 有声小说
require "the novel list shows" wait_state "pages=CataloguePage list=novels"
clear_log
double_click_page $((164 + 60)) $((52 + 29 + 7)) # the first book
require "the book's player shows its episodes" wait_state "pages=PlayerPage .*episodes=3" 30
book_id=$(standin_log | grep -o 'GET /yousheng/[0-9]*/play_[0-9]*_0\.htm' | head -1 | grep -o '[0-9]*' | head -1)
episode_row() { echo $((129 + 27 + 20 * $1 + 10)); }
click_page $((324 + 60)) "$(episode_row 0)" 3
sleep 1
shoot list-menu
# The play list's menu: its last entry is 定时关闭; in it 1分钟, 不开启, the five minute choices,
# then 播完本集.
keys Up Right Down Down Down Down Down Down Down
shoot sleep-menu
keys Return
check "the player page shows the timer" wait_state "sleep=定时关闭 播完本集"
shoot timer-set
clear_log
double_click_page $((324 + 60)) "$(episode_row 0)"
check "episode 1's media is requested" wait_for 30 grep -q . <(standin_log | grep "GET /media/$book_id/1.mp3")
check "the timer ends with the episode" wait_for 60 state_has "sleep=\$"
shoot book-ended
# Give the book every chance to move on, as it would without the timer.
sleep 8
check "the next episode is never asked for" not grep -q "GET /media/$book_id/2.mp3\|play_${book_id}_2.htm" <(standin_log)
check "nothing plays" not state_has "playstate=3 "

# ---- 2. A station with a one-minute timer ----------------------------------------------------------
click_in "$main" $((307 + 16)) $((441 + 16)) # 应用中心
require "the app centre shows" wait_state "pages=AppCentrePage "
click_page $((279 + 46)) $((55 + 46)) # its radio button
require "the radio shows" wait_state "pages=RadioPage "
clear_log
double_click_page $((274 + 80)) $((129 + 10)) # the stand-in station
check "the station's stream is requested" wait_for 20 grep -q . <(standin_log | grep "GET /radio/live/5")
require "it plays" wait_state "playstate=3 " 30
click_page $((412 + 20)) $((8 + 10)) # 定时关闭
sleep 1
shoot radio-sleep-menu
keys Down Return
require "the radio page shows the minute" wait_state "sleep=定时关闭 0[01]:[0-9][0-9]"
shoot radio-timer
sleep 30
check "it still plays after half a minute" state_has "playstate=3 "
check "after the minute the station is paused, not stopped" wait_state "playstate=2 .*sleep=\$" 60
shoot radio-paused

finish
