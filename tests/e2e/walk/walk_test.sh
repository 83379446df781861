#!/usr/bin/env bash
# One user's walk through the real program under Xvfb with a tray host, against the
# site stand-in on loopback: the line chosen on the first start, the hand-over to the
# app centre, a category paged forward and back, a book played from one episode into
# the next, the book kept as a favourite, a stand-in radio station, a search and one
# of its hits played, the favourite reopened at its episode, one package downloaded
# and another resumed, and the end from the tray menu. A screenshot of every step is
# kept beside the test's output.
#
# The program tells its state only through the test probe: with SONGTAO_STATE_FILE set,
# each SIGUSR1 makes it write one line (visible pages, main window, tray, menu, player).
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/walk-*.png
. "$(dirname "$0")/../common.sh"
pid=none # the program's, once started

# A step that later steps build on: without it the walk cannot go on.
require() { # description, command...
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || { echo "the walk cannot go on"; shoot stopped; finish; }
}

# The walk ends here; when something failed, with what the program and the stand-in
# last did.
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ] || tell_last_moments
  [ "$failures" -eq 0 ]
  exit
}

tell_last_moments() {
  echo "--- the program's output"
  grep -v '^ALSA\|pw\.conf' "$work/run.log" 2>/dev/null | tail -20
  echo "--- its state: $(state || echo 'no answer')"
  echo "--- the stand-in's last requests"
  standin_log | grep -E '^(GET|POST) ' | cut -f1,2 | tail -12
  # A program that no longer answers: where each of its threads is.
  if ! state >/dev/null && kill -0 "$pid" 2>/dev/null && command -v gdb >/dev/null; then
    echo "--- its threads"
    timeout 60 gdb -p "$pid" -batch -ex 'thread apply all bt 15' 2>/dev/null | grep -E '^(Thread|#)'
  fi
}

step=0
shoot() { # name: the whole screen, numbered in the order of the walk
  step=$((step + 1))
  sleep 0.4
  import -window root "$output/walk-$(printf %02d "$step")-$1.png" 2>/dev/null
}

start_display
start_tray_host
start_standin "$standin"

standin_log() { curl -s "$base/__log"; }
logged_times() { [ "$(standin_log | grep -c -- "$1")" -ge "$2" ]; }
clear_log() { curl -s "$base/__log/clear" >/dev/null; }

# ---- The program's folder: sites on the stand-in, no data.ini, stand-in stations only ----
folder="$work/program"
mkdir -p "$folder/stations" "$folder/down"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
# The radio opens on the popular list; the walk then changes to 北京. Both lists hold
# only the stand-in's endless streams, never a public station.
printf '测试电台|%s/radio/live/1\r\n' "$base" >"$folder/stations/feature-music.txt"
printf '北京一台|%s/radio/live/2\r\n北京二台|%s/radio/live/3\r\n' "$base" "$base" >"$folder/stations/region-beijing.txt"

# The second package of the first download category is resumed from a .tmp that holds
# the first bytes of its file, as a broken-off download leaves it.
second_file=$(curl -s "$base/dl/down/d_50002.html" | grep -ao '/dl/files/[^"]*\.zip' | head -1)
resume_from=12345

# ---- Windows, the probe, the mouse ----------------------------------------------------------
title='松涛有声2.5免费版'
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

# The player has played book id to the end of its list: the last episode's media was
# asked for (its poll was started before that), and the poll has stopped since.
played_out() { logged "GET /media/$1/3.mp3" && state_has 'playstate=1 .*episode=2 episodes=3 poll=0'; }

# The save dialog: the large window of the program that is neither titled like it nor a menu.
save_dialog() { program_windows | awk -v t="$title" '$6 != t && $6 != "songtao" && $4 > 400 { print $1 }' | head -1; }
save_dialog_shown() { [ -n "$(save_dialog)" ]; }


# ---- 1. The first start asks for the line; 网通线路 stores t5 ----------------------------------
statefile="$folder/state.txt"
SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >"$work/run.log" 2>&1 &
pid=$!
pids+=($pid)
main=none
require "the line dialog comes first" wait_for 30 has_window "请选择播放线路"
shoot line-dialog
click_in "$(windows_named "请选择播放线路" | head -1)" $((136 + 48)) $((16 + 20)) # 网通线路
check "the dialog closes" wait_for 10 not has_window "请选择播放线路"
check "data.ini holds the netcom line t5" \
  wait_for 10 sh -c "iconv -f gbk -t utf-8 '$folder/data.ini' | grep -qx '收听线路=t5'"

# ---- 2. The splash hands over to the app centre --------------------------------------------
require "the main window shows" wait_for 30 has_window "$title"
main=$(windows_named "$title" | head -1)
check "the tray icon is up" wait_for 10 tray_icon_up
shoot splash
require "the splash hands over to the app centre" wait_state "pages=AppCentrePage " 30
shoot app-centre

# ---- 3. A category, paged forward and back ----------------------------------------------------
click_page $((177 + 46)) $((55 + 46)) # 有声小说
require "the app centre's 有声小说 shows the novel list" wait_state "pages=CataloguePage list=novels"
clear_log
# 网络热门: the third button of the first tab, under a tab bar 20 high.
click_page $((2 + 1 + 76)) $((30 + 1 + 20 + 70 + 16))
check "the category's first list page is requested" wait_for 20 logged "GET /yousheng/lei_146_1.htm"
require "the list shows again" wait_state "pages=CataloguePage list=novels"
shoot category
click_page $((568 + 30)) $((328 + 12)) # 下一页
check "下一页 requests page 2" wait_for 20 logged "GET /yousheng/lei_146_2.htm"
check "the list shows page 2" wait_state "pages=CataloguePage list=novels"
shoot next-page
click_page $((568 + 30)) $((296 + 12)) # 上一页
check "上一页 requests page 1 again" wait_for 20 logged_times "GET /yousheng/lei_146_1.htm" 2
require "the list shows page 1 again" wait_state "pages=CataloguePage list=novels"
shoot previous-page

# Rows: the book lists' first row lies 29 below their top, 15 apart; the play list's 27
# below, 20 apart.
book_row() { echo $((52 + 29 + 15 * $1 + 7)); }
episode_row() { echo $((129 + 27 + 20 * $1 + 10)); }

# ---- 4. A book: one episode played to its end and into the next ----------------------------------
clear_log
double_click_page $((164 + 60)) "$(book_row 0)"
require "the book's player shows its episodes" wait_state "pages=PlayerPage .*episodes=3" 30
book_path=$(standin_log | grep -o 'GET /yousheng/[0-9]*/play_[0-9]*_0\.htm' | head -1 | cut -d' ' -f2)
book_id=$(echo "$book_path" | grep -o '[0-9]*' | head -1)
check "the first book of page 1 is opened" test "$book_id" = 146001
shoot player
double_click_page $((324 + 60)) "$(episode_row 0)"
check "episode 1's media is requested" wait_for 30 logged "GET /media/$book_id/1.mp3"
check "it plays" wait_state "playstate=3 " 30
shoot playing
check "at its end episode 2's media is requested by itself" wait_for 60 logged "GET /media/$book_id/2.mp3"
check "the netcom line's base served it" \
  sh -c "curl -s '$base/__log' | grep 'GET /media/$book_id/2.mp3' | grep -q '@line: 1'"
shoot next-episode
# The favourite is kept once the book has played out, so that no end of an episode
# moves the chosen row while the dialog is open.
check "the book plays on to the end of its list" wait_for 60 played_out "$book_id"

# ---- 5. The book kept as a favourite at episode 2 -------------------------------------------------
click_page $((324 + 60)) "$(episode_row 1)" 3
require "the play list's menu opens" wait_for 10 menu_shown
shoot player-menu
menu_item 11 20 2 # 收藏小说
require "收藏小说 opens the favourites dialog" wait_for 10 has_window "小说收藏夹"
shoot favourite-dialog
click_in "$(windows_named "小说收藏夹" | head -1)" $((211 + 32)) $((176 + 12)) # 保存
require "保存 tells its result" wait_for 10 message_shown
shoot saved
check "the message is dismissed" dismiss_message
check "the dialog has closed" wait_for 10 not has_window "小说收藏夹"
check "config.ini holds the book at episode 2" sh -c "iconv -f gbk -t utf-8 '$folder/config.ini' |
  grep -q '^收藏夹=[^|]*|1|[^|]*|$base$book_path|$base/pic/$book_id.gif,'"
check "the main window stays shown" wait_state "main=1 .*pages=PlayerPage "

# ---- 6. The radio plays a stand-in station ---------------------------------------------------------
app_centre() { click_in "$main" $((307 + 16)) $((441 + 16)); wait_state "pages=AppCentrePage "; }
require "the main window's 应用中心 button shows the app centre" app_centre
click_page $((279 + 46)) $((55 + 46))
require "the app centre's radio button shows the radio" wait_state "pages=RadioPage "
shoot radio
clear_log
click_page $((112 + 8 + 2 * 50 + 23)) $((129 + 7 + 9)) # 北京, first row, third column
sleep 0.5
shoot radio-beijing
double_click_page $((274 + 80)) $((129 + 20 + 10)) # the second station
check "the second 北京 station's stream is requested" wait_for 20 logged "GET /radio/live/3"
check "it plays" wait_state "playstate=3 "
shoot radio-playing

# ---- 7. A search, and a hit played ----------------------------------------------------------------
require "the app centre shows again" app_centre
click_page $((577 + 46)) $((258 + 46)) # the novels' search
require "the search page shows" wait_state "pages=SearchPage "
clear_log
click_in "$main" $((33 + 189 + 140)) $((50 + 205 + 12)) # the keyword box
xdotool key ctrl+a
xdotool type --delay 60 walk
shoot search-typed
xdotool key Return
check "the keyword is searched among the novels" wait_for 20 logged "GET /search1.asp?mainlei=0&lei=0&keyword=walk"
require "the hits fill the novel list" wait_state "pages=CataloguePage list=novels"
shoot search-hits
clear_log
double_click_page $((164 + 60)) "$(book_row 0)"
require "the hit's player shows its episodes" wait_state "pages=PlayerPage .*episode=-1 episodes=3" 30
hit_id=$(standin_log | grep -o 'GET /yousheng/[0-9]*/play_[0-9]*_0\.htm' | head -1 | grep -o '[0-9]*' | head -1)
check "the hit is another book" test -n "$hit_id" -a "$hit_id" != "$book_id"
double_click_page $((324 + 60)) "$(episode_row 0)"
check "the hit's episode 1 media is requested" wait_for 30 logged "GET /media/$hit_id/1.mp3"
shoot search-playing
# Opening the favourite waits for the end too: a running poll would move its row on.
check "the hit plays to the end of its list" wait_for 90 played_out "$hit_id"

# ---- 8. The favourite opened again at its episode -----------------------------------------------
click_page $((324 + 60)) "$(episode_row 0)" 3
require "the play list's menu opens" wait_for 10 menu_shown
menu_item 11 20 3 # 收藏列表
require "收藏列表 shows the favourites" wait_state "pages=FavouritesPage "
shoot favourites
clear_log
double_click_page $((11 + 14 + 100)) $((36 + 29 + 24 + 7)) # the first row, under a header 24 high
check "the favourite book's page is requested" wait_for 20 logged "GET $book_path"
check "the player shows it with episode 2 chosen" wait_state "pages=PlayerPage .*episode=1 episodes=3" 30
shoot favourite-opened

# ---- 9. A package downloaded, another resumed ------------------------------------------------------
require "the app centre shows again" app_centre
click_page $((493 + 30)) $((68 + 30)) # 打包下载
require "打包下载 shows the download page" wait_state "pages=DownloadPage "
clear_log
click_page $((5 + 32)) $((5 + 14)) # 百家讲坛
check "the first category's list is requested" wait_for 20 logged "GET /dl/fenlei/50_1.html"
require "the download page shows its list" wait_state "pages=DownloadPage "
shoot packages

ask_download() { # row from 0, file name typed into the save dialog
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
save_here() { shoot "save-$1"; xdotool key Return; }

check "下载小说 asks where to save the first package" ask_download 0 first.zip
save_here first
check "its package page is requested" wait_for 20 logged "GET /dl/down/d_50001.html"
check "the package is written under down/" wait_for 60 test -f "$folder/down/first.zip"
check "the end of the download is told" wait_for 30 message_shown
shoot first-downloaded
check "the message is dismissed" dismiss_message
first_file=$(standin_log | grep -o 'GET /dl/files/pkg50001-[0-9]*\.zip' | head -1 | cut -d' ' -f2)
curl -s "$base$first_file" -o "$work/first.expected"
check "the first package holds the bytes served" cmp -s "$folder/down/first.zip" "$work/first.expected"
check "no .tmp is left of it" test ! -e "$folder/down/first.zip.tmp"

clear_log
check "下载小说 asks where to save the second package" ask_download 1 second.zip
# The broken-off .tmp appears only now, so that the dialog offers no completion for it.
curl -s -r "0-$((resume_from - 1))" "$base$second_file" -o "$folder/down/second.zip.tmp"
check "the .tmp holds the file's first bytes" test "$(stat -c %s "$folder/down/second.zip.tmp")" -eq "$resume_from"
save_here second
check "the second package is written under down/" wait_for 60 test -f "$folder/down/second.zip"
check "the end of the download is told" wait_for 30 message_shown
shoot second-downloaded
check "the message is dismissed" dismiss_message
check "the download went on from the .tmp's length" \
  sh -c "curl -s '$base/__log' | grep 'GET $second_file' | grep -v 'User-Agent: curl' | grep -qi 'Range: bytes=$resume_from-'"
curl -s "$base$second_file" -o "$work/second.expected"
check "the resumed package holds the bytes served" cmp -s "$folder/down/second.zip" "$work/second.expected"
check "no .tmp is left of it" test ! -e "$folder/down/second.zip.tmp"

# ---- 10. The end from the tray menu -----------------------------------------------------------------
click_tray 1
require "a click on the tray icon opens the function menu" wait_state "menu=1"
shoot tray-menu
click_last_menu_item # 退出系统
check "退出系统 ends the program" wait_for 20 not kill -0 "$pid"
wait "$pid"
check "with status 0" test $? -eq 0
check "the tray icon is gone" wait_for 10 not tray_icon_up
shoot ended

finish
