#!/usr/bin/env bash
# The real program under Xvfb with a tray host, against the site stand-in on loopback:
# the global hotkeys pressed while another window has the focus, the tray icon's
# clicks, the hand-over from the splash, a stand-in radio stream paused and resumed,
# a hotkey owned by another client, the end by Ctrl+F10, and a screenshot of every page.
#
# The program tells its state only through the test probe: with SONGTAO_STATE_FILE set,
# each SIGUSR1 makes it write one line (visible pages, main window, tray, menu, player).
set -uo pipefail
program=$1
standin=$2
grabber=$3
output=$4
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
start_display
start_tray_host
start_standin "$standin"

# Another program that holds the keyboard focus throughout.
xmessage -geometry +10+640 -title focus-holder "another program has the focus" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 xdotool search --onlyvisible --name '^focus-holder$' || { echo "no focus holder"; exit 1; }
holder=$(xdotool search --onlyvisible --name '^focus-holder$' | head -1)

install_copy() { # folder
  mkdir -p "$1/stations"
  cp "$program" "$1/songtao"
  write_sites_ini "$1"
  store_line "$1" t5
  # The popular list plays only the stand-in's endless stream, never a public station.
  printf '测试电台|%s/radio/live/1\r\n' "$base" >"$1/stations/feature-music.txt"
}

start_program() { # folder; sets pid and statefile
  statefile="$1/state.txt"
  SONGTAO_STATE_FILE="$statefile" "$1/songtao" >"$1/run.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for 30 xdotool search --onlyvisible --name '^松涛有声2.5免费版$'
}

wait_state() { wait_for 10 state_has "$1"; }

holder_has_focus() { [ "$(xdotool getwindowfocus)" = "$holder" ]; }
give_focus_to_holder() {
  xdotool windowfocus --sync "$holder" 2>/dev/null
  holder_has_focus
}

press() { # keys, pressed while the focus holder has the focus: a press without it fails
  check "the other program has the focus before $1" give_focus_to_holder
  xdotool key "$1"
}

main_window() { xdotool search --onlyvisible --name '^松涛有声2.5免费版$' | head -1; }
main_window_shown() { [ -n "$(main_window)" ]; }
click_in_window() { # x y [clicks]: inside the main window
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$(main_window)")"
  xdotool mousemove --sync $((X + $1)) $((Y + $2)) click --repeat "${3:-1}" --delay 60 1
}
shoot() { sleep 0.4; import -window root "$output/shell-$1.png" 2>/dev/null; }

# ---- A: hotkeys, the tray, playback, every page ------------------------------------------
folder="$work/a"
install_copy "$folder"
curl -s "$base/__log/clear" >/dev/null
check "main window shown" start_program "$folder"
check "tray icon put up" wait_for 10 tray_icon_up

# A page switch during the splash leaves the splash up; the hand-over still happens.
press ctrl+F4
check "Ctrl+F4 during the splash shows the radio beside the splash" wait_state "pages=SplashPage,RadioPage "
check "the splash hands over to the app centre" wait_state "pages=AppCentrePage,RadioPage "
check "the app centre reported the visit" wait_for 10 logged "GET /maker/?kvpa"

press ctrl+F3
check "Ctrl+F3 shows the audio-novel list" wait_state "pages=CataloguePage list=novels"
shoot novels
press ctrl+F5
check "Ctrl+F5 shows the storytelling list" wait_state "pages=CataloguePage list=story"
shoot storytelling
press ctrl+F4
check "Ctrl+F4 shows the radio page" wait_state "pages=RadioPage "
# Only looked at, not given again: the program must not have taken it.
check "the focus stayed with the other program" holder_has_focus

# NumLock and CapsLock on do not stop a hotkey.
xdotool key Num_Lock Caps_Lock
press ctrl+F3
check "Ctrl+F3 works with NumLock and CapsLock on" wait_state "pages=CataloguePage list=novels"
xdotool key Num_Lock Caps_Lock
press ctrl+F4
check "Ctrl+F4 works with the locks off again" wait_state "pages=RadioPage "

press alt+a
check "Alt+A hides the main window" wait_state "main=0 tray=1"
check "no main window on the screen" wait_for 5 not main_window_shown
check "the tray icon stays while hidden" tray_icon_up
press alt+a
check "Alt+A again shows it" wait_state "main=1 tray=1"
check "the main window is back on the screen" wait_for 5 main_window_shown

check "not muted at first" state_has "mute=0"
press alt+w
check "Alt+W mutes" wait_state "mute=1"
press alt+w
check "Alt+W again leaves the mute as it was" wait_state "mute=0"

# Play the stand-in stream: a double click on the first row of the radio list.
click_in_window $((34 + 274 + 80)) $((50 + 129 + 10)) 2
check "the stand-in stream plays" wait_state "playstate=3 "
check "it came from the stand-in" logged "GET /radio/live/1"
shoot radio
press alt+q
check "Alt+Q pauses the playing stream" wait_state "playstate=2 "
press alt+q
check "Alt+Q again resumes it" wait_state "playstate=3 "

# The tray icon: a left click and a right click open the menu, a double click does not.
click_tray 1
check "a left click on the tray icon opens the menu" wait_state "menu=1"
shoot tray-menu
xdotool key Escape
check "Escape closes it" wait_state "menu=0"
click_tray 3
check "a right click on the tray icon opens the menu" wait_state "menu=1"
xdotool key Escape
wait_state "menu=0"
click_tray 1 2
sleep 1.5
check "a double click opens nothing" state_has "menu=0"

# Every other page, for the screenshots.
press ctrl+F6; wait_state "pages=FavouritesPage " && shoot favourites
press ctrl+F7; wait_state "pages=SearchPage " && shoot search
press ctrl+F8; wait_state "pages=PlayerPage " && shoot player
press ctrl+F9; wait_state "pages=SettingsPage " && shoot settings
press ctrl+F2; wait_state "pages=AppCentrePage " && shoot appcentre
click_in_window $((34 + 493 + 30)) $((50 + 68 + 30))
check "the app centre's 打包下载 shows the download page" wait_state "pages=DownloadPage "
shoot download
click_in_window $((264 + 16)) $((441 + 16))
check "the about button shows the about page" wait_state "pages=AboutPage "
shoot about
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

# ---- B: Ctrl+F5 owned by another client; the end by Ctrl+F10 ------------------------------
"$grabber" F5 >"$work/grabber.out" 2>&1 &
pids+=($!)
check "another client owns Ctrl+F5" wait_for 10 grep -q grabbed "$work/grabber.out"
folder="$work/b"
install_copy "$folder"
check "main window shown beside the other client" start_program "$folder"
shoot splash
check "the app centre takes over" wait_state "pages=AppCentrePage "
shoot first-page

expect_key() { # keys, state text
  press "$1"
  check "$1 works with Ctrl+F5 taken" wait_state "$2"
}
expect_key ctrl+F3 "pages=CataloguePage list=novels"
expect_key ctrl+F4 "pages=RadioPage "
press ctrl+F5
check "Ctrl+F5 reached its owner" wait_for 10 grep -q pressed "$work/grabber.out"
check "Ctrl+F5 did nothing here" state_has "pages=RadioPage "
expect_key ctrl+F2 "pages=AppCentrePage "
expect_key ctrl+F6 "pages=FavouritesPage "
expect_key ctrl+F7 "pages=SearchPage "
expect_key ctrl+F8 "pages=PlayerPage "
expect_key ctrl+F9 "pages=SettingsPage "
expect_key alt+w "mute=1"
expect_key alt+w "mute=0"
expect_key alt+a "main=0"
expect_key ctrl+F1 "main=1"
check "the tray icon is up before the end" tray_icon_up
press ctrl+F10
check "Ctrl+F10 ends the program" wait_for 10 not kill -0 "$pid"
wait "$pid"
check "with status 0" test $? -eq 0
check "the tray icon is gone" not tray_icon_up

finish
