#!/usr/bin/env bash
# Continue where the listener stopped, on the real program under Xvfb with a tray host,
# against the site stand-in on loopback. A book with long episodes is played at 1.5x into
# the middle of its second episode and the program ended from the tray menu; started
# again, the same book opens at that episode with "上次听到 第2集 mm:ss", and 继续播放 asks
# for that episode's media and plays from the stored place at the kept speed. After
# another restart 最近收听 continues it at once; ended from the tray while a list page is
# still loading, the program saves the place and ends with status 0. A screenshot of every
# step is kept.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/resume-*.png
. "$(dirname "$0")/../common.sh"
pid=none

step=0
shoot() { # name
  step=$((step + 1))
  sleep 0.4
  import -window root "$output/resume-$(printf %02d "$step")-$1.png" 2>/dev/null
}
require() { # description, command...: a step the later ones build on
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || {
    echo "the test cannot go on; state: $(state || echo 'no answer')"
    grep -v '^ALSA\|pw\.conf' "$work/run.log" 2>/dev/null | tail -10
    shoot stopped
    finish
    exit
  }
}

start_display
start_tray_host
start_standin "$standin"
clear_log() { curl -s "$base/__log/clear" >/dev/null; }

folder="$work/program"
mkdir -p "$folder"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t190
statefile="$folder/state.txt"
title='松涛有声2.5免费版'
book=146003 # the stand-in's book with two-minute episodes, third of 网络热门's first page
media="GET /media/$book/2.mp3"

start_program() {
  SONGTAO_STATE_FILE="$statefile" "$folder/songtao" >>"$work/run.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for 30 has_window "$title" || return 1
  main=$(windows_named "$title" | head -1)
  wait_for 10 tray_icon_up && wait_state "pages=AppCentrePage " 30
}
end_program() {
  click_tray 1
  wait_state "menu=1" || return 1
  click_last_menu_item # 退出系统
  wait_for 20 not kill -0 "$pid" || return 1
  wait "$pid"
}
open_book() { # from the app centre: 有声小说, 网络热门, the third book
  click_page $((177 + 46)) $((55 + 46))
  wait_state "pages=CataloguePage list=novels" || return 1
  clear_log
  click_page $((2 + 1 + 76)) $((30 + 1 + 20 + 70 + 16))
  wait_for 20 logged "GET /yousheng/lei_146_1.htm" || return 1
  wait_state "pages=CataloguePage list=novels" || return 1
  double_click_page $((164 + 60)) $((52 + 29 + 15 * 2 + 7))
  wait_for 20 logged "GET /yousheng/$book/play_${book}_0.htm" && wait_state "pages=PlayerPage .*episodes=3" 30
}
episode_row() { echo $((129 + 27 + 20 * $1 + 10)); }
position() { state | grep -o 'position=[0-9]*' | cut -d= -f2; }
position_at_least() { [ "$(position)" -ge "$1" ]; }
position_near() { # seconds: played from there, at most 2 s on
  local p
  p=$(position)
  [ "$p" -ge "$1" ] && [ "$p" -le $(($1 + 2)) ]
}
stored() { # key: its value in history.ini
  iconv -f gbk -t utf-8 "$folder/history.ini" | tr -d '\r' | grep -m1 "^$1=" | cut -d= -f2
}
mmss() { printf '%02d:%02d' $(($1 / 60)) $(($1 % 60)); }

# ---- 1. Played at 1.5x into the middle of episode 2, then the end from the tray -------------------
require "the program starts" start_program
require "the book opens on the player" open_book
check "no offer for a book never heard" state_has "resume=none"
click_page $((549 + 25)) $((105 + 10)) # 倍速按钮
require "the speed menu opens" wait_for 10 menu_shown
shoot speeds
xdotool key Down Down Down Down Return # 0.75x 1.0x 1.25x 1.5x
check "the speed shows 1.5" wait_state " speed=1.5 "
double_click_page $((324 + 60)) "$(episode_row 1)"
require "episode 2's media is requested" wait_for 30 logged "$media"
require "it plays" wait_state "playstate=3 " 30
check "it plays into its middle" wait_for 60 position_at_least 24
shoot playing
require "退出系统 ends the program" end_program
check "history.ini holds episode 2" test "$(stored 集)" = 1
check "at 1.5x" test "$(stored 速度)" = 1.5
reached=$(stored 位置)
reached=${reached%%.*}
check "and the place reached" test "${reached:-0}" -ge 24
shoot ended

# ---- 2. Started again: the book offers to continue, and 继续播放 does ----------------------------
require "the program starts again" start_program
require "the same book opens" open_book
check "episode 2 is selected" state_has "episode=1 episodes=3"
check "with 上次听到 and the place" state_has "resume=上次听到 第2集 $(mmss "$reached")"
check "the speed is kept" state_has " speed=1.5 "
shoot offer
clear_log
click_page $((519 + 40)) $((364 + 10)) # 继续播放
require "继续播放 asks for episode 2's media" wait_for 30 logged "$media"
require "it plays" wait_state "playstate=3 " 30
check "from the place reached" position_near "$reached"
check "at 1.5x, as shown" state_has " speed=1.5 "
check "and as libmpv plays it" state_has " mpvspeed=1.5 "
shoot continued
check "it plays on" wait_for 30 position_at_least $((reached + 6))
require "退出系统 ends the program" end_program
again=$(stored 位置)
again=${again%%.*}
check "the new place is kept" test "${again:-0}" -ge $((reached + 6))

# ---- 3. Started again: 最近收听 continues the book at once -------------------------------------
require "the program starts a third time" start_program
clear_log
click_page $((475 + 46)) $((158 + 46)) # 最近收听
require "最近收听 shows the books heard" wait_state "pages=RecentPage "
shoot recent
double_click_page $((14 + 100)) $((36 + 24 + 10)) # the first row, under its header
require "the book's media is asked for at once" wait_for 30 logged "$media"
require "it plays" wait_state "playstate=3 " 30
check "from the place reached" position_near "$again"
check "at 1.5x, as shown" state_has " speed=1.5 "
check "and as libmpv plays it" state_has " mpvspeed=1.5 "
check "on episode 2" state_has "pages=PlayerPage .*episode=1 episodes=3"
shoot recent-continued

# ---- 4. Ended while a list page is still on its way: the place is saved, the status is 0 -----
curl -s "$base/__fault?prefix=/yousheng/lei_146_&hang=1" >/dev/null
clear_log
xdotool key ctrl+F3 # 有声小说
require "有声小说 shows the catalogue" wait_state "pages=CataloguePage "
click_page $((2 + 1 + 76)) $((30 + 1 + 20 + 70 + 16)) # 网络热门
require "its list page is asked for" wait_for 20 logged "GET /yousheng/lei_146_1.htm"
check "the loading page stands in front while it loads" wait_state "pages=LoadingPage "
shoot quit-while-loading
before=$(position)
end_program
check "退出系统 then ends the program with status 0" test $? -eq 0
last=$(stored 位置)
last=${last%%.*}
check "and the place reached is saved on the way out" test "${last:-0}" -ge "${before:-1}"
curl -s "$base/__fault/clear" >/dev/null

finish
