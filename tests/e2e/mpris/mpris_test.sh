#!/usr/bin/env bash
# The real program as a media player of the desktop, under Xvfb on a session bus of the
# test's own, against the site stand-in on loopback. gdbus makes the calls a media panel
# or playerctl would make; dbus-monitor keeps every signal the program sends. A book is
# played, paused and resumed, moved in, sped up and stepped on; a stand-in station shows
# its name; Raise brings back the hidden main window and Quit ends the program. Then the
# program starts with no DBUS_SESSION_BUS_ADDRESS at all, plays a book and quits with
# status 0 (not under the sanitizers; the case says why).
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/mpris-*.png
. "$(dirname "$0")/../common.sh"
pid=none

shoot() { import -window root "$output/mpris-$1.png" 2>/dev/null; }

start_display
start_tray_host
start_standin "$standin"
standin_log() { curl -s "$base/__log"; }

# ---- What the session bus (start_display's) carries --------------------------------------
dbus-monitor --address "$bus" "type='signal',path='/org/mpris/MediaPlayer2'" >"$work/signals.log" 2>&1 &
pids+=($!)

name=org.mpris.MediaPlayer2.songtao
call() { gdbus call --session --dest "$name" --object-path /org/mpris/MediaPlayer2 --method "$@"; }
player() { call "org.mpris.MediaPlayer2.Player.$1" "${@:2}" >/dev/null; }
prop() { call org.freedesktop.DBus.Properties.Get "${2:-org.mpris.MediaPlayer2.Player}" "$1"; }
set_prop() { call org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player "$1" "<$2>" >/dev/null; }
prop_is() { [ "$(prop "$1" "${3:-org.mpris.MediaPlayer2.Player}")" = "($2,)" ]; }
owned() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner "$name" | grep -q true; }
position() { prop Position | grep -o '[0-9]*>' | tr -d '>'; }
position_at_least() { [ "$(position)" -ge "$1" ]; }
metadata_has() { prop Metadata | grep -qF -- "$1"; }
track_id() { prop Metadata | grep -o "'mpris:trackid': <objectpath '[^']*'" | grep -o "/[^']*"; }

# The signals since a mark, one a line.
mark() { stat -c %s "$work/signals.log"; }
signals_since() {
  tail -c +$(($1 + 1)) "$work/signals.log" |
    awk '/^(signal|method|error)/ { if (s) print s; s = $0; next } { sub(/^ +/, ""); s = s " " $0 } END { if (s) print s }'
}
told_since() { # mark, extended pattern within one PropertiesChanged of the player
  signals_since "$1" | grep 'member=PropertiesChanged' | grep -F 'string "org.mpris.MediaPlayer2.Player"' | grep -qE -- "$2"
}
changed() { echo "string \"$1\" variant +$2"; } # one changed property in a PropertiesChanged
seeked_since() { signals_since "$1" | grep 'member=Seeked' | grep -q .; }

# ---- The program's folder: sites on the stand-in, the netcom line, stand-in stations ------
folder="$work/program"
home="$work/home"
mkdir -p "$folder/stations" "$home"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t5
printf '测试电台|%s/radio/live/1\r\n第二测试台|%s/radio/live/2\r\n故事台|%s/radio/icy/1?every=3\r\n' \
  "$base" "$base" "$base" >"$folder/stations/feature-music.txt"

statefile="$folder/state.txt"
wait_state() { wait_for "${2:-20}" state_has "$1"; }
title='松涛有声2.5免费版'
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [ -n "$(windows_named "$1")" ]; }
click_in() { # window x y [button [clicks]]
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat "${5:-1}" --delay 80 "${4:-1}"
}
click_page() { click_in "$main" $((34 + $1)) $((50 + $2)) "${3:-1}" "${4:-1}"; }
double_click_page() { click_page "$1" "$2" 1 2; }
# Rows: the book lists' first row lies 29 below their top, 15 apart; the play list's 27
# below, 20 apart.
book_row() { echo $((52 + 29 + 15 * $1 + 7)); }
episode_row() { echo $((129 + 27 + 20 * $1 + 10)); }

start_program() { # folder [env's options and NAME=VALUE...]: sets pid and main
  env -u XDG_CACHE_HOME "${@:2}" HOME="$home" SONGTAO_STATE_FILE="$1/state.txt" "$1/songtao" >>"$work/run.log" 2>&1 &
  pid=$!
  pids+=($pid)
  statefile="$1/state.txt"
  wait_for 30 has_window "$title" || return 1
  main=$(windows_named "$title" | head -1)
  wait_state "pages=AppCentrePage " 30
}

# From the app centre: the novel list filled at start, a book (the first, or another
# row), its first episode. The third book of 网络热门 has episodes of two minutes, long
# enough to pause, seek and change speed inside one.
long_book=2
play_book() { # [row]
  click_page $((177 + 46)) $((55 + 46)) # 有声小说
  wait_state "pages=CataloguePage list=novels" || return 1
  if [ "${1:-0}" = "$long_book" ]; then
    click_page $((2 + 1 + 76)) $((30 + 1 + 20 + 70 + 16)) # 网络热门
    wait_for 20 logged "GET /yousheng/lei_146_1.htm" || return 1
    wait_state "pages=CataloguePage list=novels" || return 1
  fi
  double_click_page $((164 + 60)) "$(book_row "${1:-0}")"
  wait_state "pages=PlayerPage .*episodes=3" 30 || return 1
  double_click_page $((324 + 60)) "$(episode_row 0)"
}

# ---- 1. On the bus, before anything plays ---------------------------------------------------
require() {
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || { echo "--- the program's output"; tail -20 "$work/run.log"; shoot stopped; finish; exit; }
}
require "the program starts on the bus" start_program "$folder" DBUS_SESSION_BUS_ADDRESS="$bus"
require "it owns $name" wait_for 10 owned
check "its identity is 松涛有声" prop_is Identity "<'松涛有声'>" org.mpris.MediaPlayer2
check "its desktop entry is io.github.songtao.Songtao" prop_is DesktopEntry "<'io.github.songtao.Songtao'>" org.mpris.MediaPlayer2
check "nothing plays yet" prop_is PlaybackStatus "<'Stopped'>"
check "the slowest rate is the book player's slowest speed" prop_is MinimumRate "<0.75>"
check "the fastest rate is its fastest" prop_is MaximumRate "<2.5>"

# ---- 2. A book's first episode ----------------------------------------------------------------
at=$(mark)
require "a book's first episode is started" play_book "$long_book"
book_path=$(standin_log | grep -o 'GET /yousheng/[0-9]*/play_[0-9]*_0\.htm' | head -1 | cut -d' ' -f2)
book_id=$(echo "$book_path" | grep -o '[0-9]*' | head -1)
book_title=$(curl -s "$base$book_path" | iconv -f gbk -t utf-8 | grep -o '介绍:<P>[^：]*' | head -1 | sed 's/介绍:<P>//')
check "its media is requested" wait_for 30 logged "GET /media/$book_id/1.mp3"
check "PlaybackStatus reads Playing" wait_for 20 prop_is PlaybackStatus "<'Playing'>"
shoot book
check "the title is the episode" metadata_has "'xesam:title': <'第1集"
check "the album is the book, $book_title" metadata_has "'xesam:album': <'$book_title'>"
check "the length is the episode's two minutes" wait_for 20 metadata_has "'mpris:length': <int64 120000000>"
check "the track id is an object path" test -n "$(track_id)"
art=$(prop Metadata | grep -o "'mpris:artUrl': <'file://[^']*" | sed "s|.*'file://||")
check "the cover is a file in the program's cache folder" \
  sh -c "case '$art' in '$home/.cache/songtao/'*) test -f '$art' ;; *) false ;; esac"
curl -s "$base/pic/$book_id.gif" -o "$work/cover.expected"
check "it holds the book's cover" cmp -s "$art" "$work/cover.expected"
check "the change to Playing was told" wait_for 10 told_since "$at" "$(changed PlaybackStatus 'string "Playing"')"
check "the new metadata was told" wait_for 10 told_since "$at" "$(changed Metadata 'array').*xesam:album\" variant +string \"$book_title\""
check "a book can seek and go on" prop_is CanSeek "<true>"
check "a book's first episode has a next one" prop_is CanGoNext "<true>"

# ---- 3. PlayPause pauses and resumes ------------------------------------------------------------
at=$(mark)
player PlayPause
check "PlayPause pauses" wait_for 10 prop_is PlaybackStatus "<'Paused'>"
check "the player itself is paused" wait_state "playstate=2 "
# libmpv may still report where the sound it had buffered ended, just after the pause:
# the position is read once it has stopped moving.
settled() {
  local before
  before=$(position)
  sleep 0.3
  [ "$(position)" = "$before" ]
}
check "the position settles once paused" wait_for 5 settled
held=$(position)
sleep 1
check "the position holds while paused" test "$(position)" -eq "$held"
check "the pause was told" wait_for 10 told_since "$at" "$(changed PlaybackStatus 'string "Paused"')"
at=$(mark)
player PlayPause
check "PlayPause again resumes" wait_for 10 prop_is PlaybackStatus "<'Playing'>"
check "the player itself plays" wait_state "playstate=3 "
check "the position moves on" wait_for 10 position_at_least $((held + 500000))
check "the resumption was told" wait_for 10 told_since "$at" "$(changed PlaybackStatus 'string "Playing"')"

# ---- 4. Rate and Volume ---------------------------------------------------------------------------
at=$(mark)
set_prop Rate 1.5
check "Rate reads 1.5" wait_for 10 prop_is Rate "<1.5>"
check "the new rate was told" wait_for 10 told_since "$at" "$(changed Rate 'double 1\.5')"
check "the player plays at that speed" wait_state "mpvspeed=1.5"
at=$(mark)
set_prop Volume 0.5
check "Volume reads 0.5" wait_for 10 prop_is Volume "<0.5>"
check "the new volume was told" wait_for 10 told_since "$at" "$(changed Volume 'double 0\.5')"

# ---- 5. SetPosition and Seek ----------------------------------------------------------------------
at=$(mark)
player SetPosition "$(track_id)" 20000000
check "SetPosition moves to 20 s" wait_for 10 position_at_least 20000000
check "the jump was told as Seeked" wait_for 10 seeked_since "$at"
at=$(mark)
player Seek 10000000
check "Seek moves 10 s further" wait_for 10 position_at_least 30000000
check "that jump was told as Seeked" wait_for 10 seeked_since "$at"
at=$(mark)
player SetPosition /org/songtao/track/0 0
sleep 0.5
check "SetPosition of another track moves nothing" position_at_least 30000000

# ---- 6. Next starts the next episode ------------------------------------------------------------
at=$(mark)
player Next
check "Next requests episode 2's media" wait_for 30 logged "GET /media/$book_id/2.mp3"
check "the title becomes episode 2" wait_for 20 metadata_has "'xesam:title': <'第2集"
check "the new episode was told" wait_for 10 told_since "$at" "xesam:title\" variant +string \"第2集"
check "it plays" wait_for 20 prop_is PlaybackStatus "<'Playing'>"
check "the page shows it" wait_state "pages=PlayerPage .*episode=1 episodes=3"
requests_for() { standin_log | grep -c "GET /media/$book_id/$1.mp3"; }
more_requests_for() { [ "$(requests_for "$1")" -gt "$2" ]; }
first_before=$(requests_for 1)
player Previous
check "Previous requests episode 1's media again" wait_for 30 more_requests_for 1 "$first_before"
check "the title is episode 1 again" wait_for 20 metadata_has "'xesam:title': <'第1集"
check "it plays" wait_for 20 prop_is PlaybackStatus "<'Playing'>"
media_requests() { standin_log | grep -c 'GET /media/'; }
before=$(media_requests)
at=$(mark)
player Stop
check "Stop stops" wait_for 10 prop_is PlaybackStatus "<'Stopped'>"
check "the stop was told" wait_for 10 told_since "$at" "$(changed PlaybackStatus 'string "Stopped"')"
sleep 1
check "a stopped book does not go on to the next episode" test "$(media_requests)" -eq "$before"
player Play
check "Play plays again" wait_for 20 prop_is PlaybackStatus "<'Playing'>"

# ---- 7. A station -------------------------------------------------------------------------------------
click_in "$main" $((307 + 16)) $((441 + 16)) # 应用中心
require "the app centre shows" wait_state "pages=AppCentrePage "
click_page $((279 + 46)) $((55 + 46))
require "the radio shows" wait_state "pages=RadioPage "
at=$(mark)
double_click_page $((274 + 80)) $((129 + 20 + 10)) # the second station
check "the station's stream is requested" wait_for 20 logged "GET /radio/live/2"
check "the title is the station's name" wait_for 20 metadata_has "'xesam:title': <'第二测试台'>"
check "so is the album" metadata_has "'xesam:album': <'第二测试台'>"
check "it plays" wait_for 20 prop_is PlaybackStatus "<'Playing'>"
check "a station has no length" not metadata_has "mpris:length"
check "nor the book's cover" not metadata_has "mpris:artUrl"
check "a station cannot seek" prop_is CanSeek "<false>"
check "nor go to a next" prop_is CanGoNext "<false>"
check "nor to a previous" prop_is CanGoPrevious "<false>"
check "the station was told" wait_for 10 told_since "$at" "xesam:title\" variant +string \"第二测试台\""
check "and that it cannot seek" wait_for 10 told_since "$at" "$(changed CanSeek 'boolean false')"
shoot station
before=$(media_requests)
player Next
player Previous
sleep 0.5
check "Next and Previous on a station start nothing" test "$(media_requests)" -eq "$before"
player PlayPause
check "PlayPause pauses the station" wait_for 10 prop_is PlaybackStatus "<'Paused'>"
player PlayPause
check "and resumes it" wait_for 10 prop_is PlaybackStatus "<'Playing'>"

# A station that sends stream titles: the title is what it says is on, the album the
# station. The stand-in always serves one, so these checks always run. (They used to sit
# behind a probe whose pipeline, under pipefail, failed whenever grep had its match and
# curl its broken pipe, which skipped them every time.)
at=$(mark)
double_click_page $((274 + 80)) $((129 + 40 + 10)) # the third station
check "the titled station's stream is requested" wait_for 20 logged "GET /radio/icy/1"
check "the title is the stream's title" wait_for 20 metadata_has "'xesam:title': <'午夜故事会 第"
check "the album is the station" metadata_has "'xesam:album': <'故事台'>"
check "the stream title was told" wait_for 10 told_since "$at" "xesam:title\" variant +string \"午夜故事会 第"

# ---- 8. Raise and Quit ----------------------------------------------------------------------------
click_in "$main" $((348 + 16)) $((441 + 16)) # hide the main window
require "the main window hides" wait_state "main=0 "
call org.mpris.MediaPlayer2.Raise >/dev/null
check "Raise shows it again" wait_state "main=1 "
check "on top" wait_for 10 has_window "$title"
shoot raised
call org.mpris.MediaPlayer2.Quit >/dev/null
check "Quit ends the program" wait_for 20 not kill -0 "$pid"
wait "$pid"
check "with status 0" test $? -eq 0
check "its name leaves the bus" wait_for 10 not owned

# ---- 9. No bus at all: a bare X session, or a login over ssh with X forwarding -----------------
clear_log() { curl -s "$base/__log/clear" >/dev/null; }
if [ "${SONGTAO_SANITIZED:-0}" = 1 ]; then
  # Without a bus address libdbus forks dbus-launch to find one; a child forked while
  # another thread holds the sanitizer's allocator lock hangs in its first malloc, so the
  # sanitized program never shows its window. A release build does not share that lock.
  echo "skipped under the sanitizers: the start with no session bus (see the comment above)"
else
  clear_log
  nobus="$work/nobus"
  mkdir -p "$nobus"
  cp "$folder/songtao" "$folder/sites.ini" "$folder/data.ini" "$nobus/"
  require "without DBUS_SESSION_BUS_ADDRESS the program starts" \
    start_program "$nobus" -u DBUS_SESSION_BUS_ADDRESS
  check "and plays a book" play_book
  check "whose media is requested" wait_for 30 sh -c "curl -s '$base/__log' | grep -q 'GET /media/[0-9]*/1.mp3'"
  check "and played" wait_state "playstate=3 " 30
  shoot no-bus
  xdotool key ctrl+F10 # 退出系统
  check "Ctrl+F10 ends it" wait_for 20 not kill -0 "$pid"
  wait "$pid"
  check "with status 0" test $? -eq 0
fi

finish
