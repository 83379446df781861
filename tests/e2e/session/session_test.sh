#!/usr/bin/env bash
# One listening session on the real program under Xvfb with a tray host, against the site
# stand-in on loopback (real libmpv):
#  1. a double-click below the play list's last rows, while episode 2 of a book plays,
#     changes nothing: no message, the chosen row stays, and the book goes on to episode 3;
#     上一集 on episode 1 says "获取失败", and the book still goes on to episode 2;
#  2. a station that drops and stays away is being tried again; an episode started then
#     ends the tries for good, and the book goes on from it;
#  3. a one-minute sleep timer on a station, with a pause by hand of 20 s in the middle,
#     pauses the sound about 80 s after it was set, not 60 s.
# The book is the stand-in's one with two-minute episodes; "+30秒" takes an episode near its
# end, so that it ends by itself within seconds. A screenshot of every step is kept.
#
# The program tells its state through the test probe (SONGTAO_STATE_FILE and SIGUSR1):
# playstate=, episode= (the player page's chosen row), position=, and last sleep=.
# The tests' switch SONGTAO_TEST_SLEEP_MINUTES=1 offers the one-minute timer.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/session-*.png
. "$(dirname "$0")/../common.sh"
pid=none
main=none

step=0
shoot() { # name: the whole screen, numbered in the order of the steps
  step=$((step + 1))
  sleep 0.4
  import -window root "$output/session-$(printf %02d "$step")-$1.png" 2>/dev/null
}

# When something failed: what the program and the stand-in last did.
tell_last_moments() {
  echo "--- the program's output"
  grep -v '^ALSA\|pw\.conf' "$work/run.log" 2>/dev/null | tail -20
  echo "--- its state: $(state || echo 'no answer')"
  echo "--- the stand-in's last requests"
  standin_log | grep -E '^(GET|POST) ' | cut -f1 | tail -12
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ] || tell_last_moments
  [ "$failures" -eq 0 ]
  exit
}
require() { # description, command...: a step the later ones build on
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || { echo "the test cannot go on"; shoot stopped; finish; }
}

start_display
start_tray_host
start_standin "$standin"
standin_log() { curl -s "$base/__log"; }
clear_log() { curl -s "$base/__log/clear" >/dev/null; }

# ---- The program's folder: sites on the stand-in, the line chosen, stand-in stations only ----
folder="$work/program"
mkdir -p "$folder/stations"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
# The first station plays four seconds, drops, and refuses every connection after that.
station="/radio/flaky/7?up=4&down=-1"
printf '断线电台|%s%s\r\n本地电台|%s/radio/live/5\r\n' "$base" "$station" "$base" >"$folder/stations/feature-music.txt"

statefile="$folder/state.txt"
SONGTAO_TEST_SLEEP_MINUTES=1 SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >"$work/run.log" 2>&1 &
pid=$!
pids+=($pid)

book=146003 # the stand-in's book with two-minute episodes, third of 网络热门's first page
# Rows: the book lists' first row lies 29 below their top, one every 15 pixels; the play
# list's 27 below, one every 20.
book_row() { echo $((52 + 29 + 15 * $1 + 7)); }
episode_row() { echo $((129 + 27 + 20 * $1 + 10)); }
keys() { sleep 0.3; for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }
now() { echo "${EPOCHREALTIME%.*}"; }
until_second() { local left=$(($1 - $(now))); [ "$left" -le 0 ] || sleep "$left"; }

position() { state | grep -o ' position=[0-9]*' | cut -d= -f2; }
position_at_least() { local p; p=$(position); [ "${p:-0}" -ge "$1" ]; }
sleep_text() { state | sed -n 's/.* sleep=//p'; }
# The episode pages the stand-in was asked for, in order: "play_<book>_<episode>.htm"
# (episode from 1; _0 is the book's own page).
first_episode_page() { standin_log | grep -o "play_${book}_[1-9][0-9]*\.htm" | head -1; }
# Requests for the station after the first line matching a pattern.
station_requests_after() { standin_log | sed -n "\#$1#,\$p" | grep -c "^GET $station"; }
station_requests_at_least() { [ "$(standin_log | grep -c "^GET $station")" -ge "$1" ]; }

app_centre() { click_in "$main" $((307 + 16)) $((441 + 16)); wait_state "pages=AppCentrePage "; }

# The radio from the app centre, and the station of a row played: row from 0, its path.
play_station() {
  require "the main window's 应用中心 button shows the app centre" app_centre
  click_page $((279 + 46)) $((55 + 46))
  require "the app centre's radio button shows the radio" wait_state "pages=RadioPage "
  clear_log
  double_click_page $((274 + 80)) "$((129 + 20 * $1 + 10))"
  require "the station's stream is requested" wait_for 20 logged "GET $2"
  require "it plays" wait_state "playstate=3 " 30
}

# "+30秒". Each press lands a little beside the one before: xdotool's mousemove --sync
# waits long for a pointer that is already there.
presses=0
forward() {
  presses=$((presses + 1))
  click_page $((368 + 17 + presses % 2 * 6)) $((105 + 10))
}
# "+30秒" until the episode playing is in its last seconds (an episode lasts 120 s): it
# then ends by itself. No press follows the one that takes it there, so none reaches the
# next episode.
skip_to_end() {
  local p
  for _ in 1 2 3 4 5 6; do
    p=$(position)
    p=${p:-0}
    [ "$p" -ge 110 ] && return 0
    forward
    [ "$p" -ge 85 ] && return 0
    wait_for 10 position_at_least $((p + 20)) || return 0
  done
}

require "the main window shows" wait_for 30 has_window "$title"
main=$(windows_named "$title" | head -1)
require "the splash hands over to the app centre" wait_state "pages=AppCentrePage " 30
shoot app-centre

# ---- 1. A double-click below the rows, and 上一集 on the first episode ------------------------
click_page $((177 + 46)) $((55 + 46)) # 有声小说
require "the novel list shows" wait_state "pages=CataloguePage list=novels"
clear_log
click_page $((2 + 1 + 76)) $((30 + 83 + 16)) # 网络热门
require "网络热门's first page is requested" wait_for 20 logged "GET /yousheng/lei_146_1.htm"
require "the list shows it" wait_state "pages=CataloguePage list=novels"
clear_log
double_click_page $((164 + 60)) "$(book_row 2)"
require "the book's player shows its episodes" wait_state "pages=PlayerPage .*episodes=3" 30
require "it is the book with long episodes" logged "GET /yousheng/$book/play_${book}_0.htm"
double_click_page $((324 + 60)) "$(episode_row 1)"
require "episode 2's media is requested" wait_for 30 logged "GET /media/$book/2.mp3"
require "episode 2 plays, its row chosen" wait_state "playstate=3 .*episode=1 episodes=3" 30
shoot episode-2

clear_log
double_click_page $((324 + 140)) $((129 + 27 + 20 * 3 + 40)) # well below the last row
sleep 3 # time for a message or a page request to show
check "a double-click below the rows shows no message" not message_shown
message_shown && dismiss_message
check "the chosen row stays on episode 2" state_has "episode=1 episodes=3"
check "episode 2 plays on" state_has "playstate=3 "
shoot double-click-below-rows
skip_to_end
check "at its end episode 3's media is requested by itself" wait_for 60 logged "GET /media/$book/3.mp3"
check "the first episode page asked for since the double-click is episode 3's" \
  test "$(first_episode_page)" = "play_${book}_3.htm"
shoot episode-3

double_click_page $((324 + 60)) "$(episode_row 0)"
require "episode 1's media is requested" wait_for 30 logged "GET /media/$book/1.mp3"
require "episode 1 plays" wait_state "playstate=3 .*episode=0 episodes=3" 30
clear_log
click_page $((416 + 15)) $((28 + 11)) # 上一集
check "上一集 on the first episode tells of a failure" wait_for 10 message_shown
shoot previous-on-first
check "the message is dismissed" dismiss_message
check "episode 1 plays on" state_has "playstate=3 "
skip_to_end
check "at its end episode 2's page is requested by itself" wait_for 60 logged "play_${book}_2.htm"
check "the first episode page asked for since 上一集 is episode 2's" \
  test "$(first_episode_page)" = "play_${book}_2.htm"
check "episode 2's media is requested" wait_for 30 logged "GET /media/$book/2.mp3"
check "episode 2 plays" wait_state "playstate=3 .*episode=1 episodes=3" 30
shoot episode-2-again

# ---- 2. A station being tried again, and an episode started meanwhile -------------------------
play_station 0 "$station" # 断线电台
# It drops after four seconds; the tries come after waits of 1 s, 2 s, 4 s ...
check "after it drops it is tried again and again" wait_for 40 station_requests_at_least 3
shoot station-retrying
xdotool key ctrl+F8 # 小说播放器
require "Ctrl+F8 shows the player with the book" wait_state "pages=PlayerPage .*episodes=3"
double_click_page $((324 + 60)) "$(episode_row 0)"
require "episode 1's media is requested" wait_for 30 logged "GET /media/$book/1.mp3"
# No wait between tries is longer than half a minute: a longer wait sees the next one.
sleep 35
check "no request for the station follows the episode's media" \
  test "$(station_requests_after "GET /media/$book/1.mp3")" -eq 0
check "episode 1 plays" state_has "playstate=3 .*episode=0 "
shoot episode-after-station
skip_to_end
check "at its end episode 2's page is requested by itself" wait_for 60 logged "play_${book}_2.htm"
check "episode 2's media is requested" wait_for 30 logged "GET /media/$book/2.mp3"
check "episode 2 plays" wait_state "playstate=3 .*episode=1 episodes=3" 30
check "the station is still never asked for" test "$(station_requests_after "GET /media/$book/1.mp3")" -eq 0
shoot episode-2-after-station

# ---- 3. A one-minute timer with a pause by hand of 20 s ---------------------------------------
play_station 1 /radio/live/5 # 本地电台
click_page $((412 + 20)) $((8 + 10)) # 定时关闭
require "the timer's menu opens" wait_for 10 menu_shown
shoot timer-menu
keys Down Return # 1分钟, the first entry
set_at=$(now)
require "the radio page shows the minute" wait_state "sleep=定时关闭 0[01]:[0-9][0-9]"
shoot timer-set
until_second $((set_at + 20))
xdotool key alt+q # the global hotkey 暂停开关
require "Alt+Q pauses the station" wait_state "playstate=2 " 10
held=$(sleep_text)
shoot paused-by-hand
until_second $((set_at + 40))
check "while paused by hand the timer stands still" test "$(sleep_text)" = "$held"
xdotool key alt+q
require "Alt+Q again plays it" wait_state "playstate=3 " 10
until_second $((set_at + 65))
check "65 s after the timer was set the station still plays" state_has "playstate=3 .*sleep=定时关闭 "
shoot still-playing
check "by about 80 s it is paused, not stopped, and the timer is over" \
  wait_for $((set_at + 95 - $(now))) state_has "playstate=2 .*sleep=\$"
shoot timer-ended

finish
