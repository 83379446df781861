#!/usr/bin/env bash
# The Debian package as a user meets it: `cpack -G DEB` builds it; lintian,
# desktop-file-validate and appstreamcli find no error and no warning in it; unpacked into
# a fresh folder it holds the program in a folder of its own under /usr; started from there
# with that folder read-only and a fresh home folder, against the site stand-in on loopback,
# the program keeps its files in the home's data folder and plays a book.
set -uo pipefail
build=$1
cpack=$2
standin=$3
source_dir=$4
output=$5
mkdir -p "$output"
. "$(dirname "$0")/../common.sh"
. "$(dirname "$0")/../unprivileged.sh"

require() { # description, command...: a check the rest of the script builds on
  check "$@" || { finish; exit 1; }
}

# ---- Building it ---------------------------------------------------------------------------
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1
require "cpack builds the package" test $? -eq 0
deb=$(ls "$work"/package/songtao_*.deb 2>/dev/null | head -1)
require "the .deb is there" test -s "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libmpv2 libcurl4 libqt6widgets6 libpcre2-8-0; do
  check "it depends on $library, which the program links" grep -q "$library" <<<"$depends"
done

# ---- The validators ----------------------------------------------------------------------------
# Errors fail, and so do warnings.
lintian "$deb" >"$work/lintian.log" 2>&1
check "lintian reports no error" not grep -q '^E:' "$work/lintian.log"
check "lintian reports no warning" not grep -q '^W:' "$work/lintian.log"

root="$work/root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"
require "the package unpacks" test -d "$root/usr"
# Desktops know the program by this id: the desktop entry, the icon and the metadata
# bear it, and the program gives it as its MPRIS DesktopEntry.
id=io.github.songtao.Songtao
desktop="$root/usr/share/applications/$id.desktop"
metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
# No traffic leaves the machine: the screenshots' addresses are not fetched.
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1
check "appstreamcli passes the metadata" test $? -eq 0
check "appstreamcli reports no error" not grep -q '^E:' "$work/appstream.log"
check "appstreamcli reports no warning" not grep -q '^W:' "$work/appstream.log"

# ---- What it installs under /usr -----------------------------------------------------------------
program_dir="$root/usr/lib/songtao"
check "the program in its own folder" test -x "$program_dir/songtao"
check "its sites.ini beside it" grep -q '^CatalogueSite=' "$program_dir/sites.ini"
check "a bin/songtao link to it" test "$(readlink "$root/usr/bin/songtao")" = ../lib/songtao/songtao
check "the desktop entry runs it" grep -qx 'Exec=/usr/lib/songtao/songtao' "$desktop"
check "the desktop entry names the icon" grep -qx "Icon=$id" "$desktop"
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  check "a ${size}x${size} icon of that size" test "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}"
done
check "the metainfo's id is the desktop entry's" grep -q "<id>$id</id>" "$metainfo"
check "it launches the desktop entry" grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"
check "nothing else is named songtao under share/applications, metainfo or icons" \
  test -z "$(find "$root/usr/share/applications" "$root/usr/share/metainfo" "$root/usr/share/icons" -name 'songtao.*')"
check "it holds a description" grep -q '<description>' "$metainfo"
for shot in "$source_dir"/docs/screenshots/*.png; do
  check "it shows the screenshot $(basename "$shot")" grep -q "<image>.*/$(basename "$shot")</image>" "$metainfo"
done
check "it names the release" grep -q '<release version="[0-9.]*" date="[0-9-]*"/>' "$metainfo"
check "a manual page" test -s "$root/usr/share/man/man1/songtao.1.gz"
check "a copyright file" test -s "$root/usr/share/doc/songtao/copyright"

# ---- The unpacked program, from a folder it cannot write ----------------------------------------
start_display
start_standin "$standin"
write_sites_ini "$program_dir"
make_read_only "$root"
home="$work/home"
probe="$work/probe"
mkdir -p "$home" "$probe"
mkdir -m 700 "$work/runtime"
give_to_program_user "$home" "$probe" "$work/runtime"
before=$(snapshot "$root")

statefile="$probe/state.txt"
HOME="$home" XDG_RUNTIME_DIR="$work/runtime" SONGTAO_STATE_FILE="$statefile" \
  "${as_program_user[@]}" "$root/usr/bin/songtao" >"$work/program.log" 2>&1 &
pid=$!
pids+=($pid)

title='松涛有声2.5免费版'
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null; }
has_window() { [ -n "$(windows_named "$1")" ]; }
data="$home/.local/share/songtao"

# A fresh home: no listening line yet. Closing the dialog stores telecom.
require "the line dialog comes first" wait_for 30 has_window "请选择播放线路"
dialog=$(windows_named "请选择播放线路" | head -1)
xdotool windowfocus --sync "$dialog" key --window "$dialog" Escape 2>/dev/null
require "the main window shows" wait_for 30 has_window "$title"
main=$(windows_named "$title" | head -1)
check "data.ini is kept in the home's data folder" \
  wait_for 10 sh -c "iconv -f gbk -t utf-8 '$data/data.ini' | grep -qx '收听线路=t190'"
check "so is the lock" test -e "$data/songtao.lock"
check "the first list is read from the sites in the program folder" wait_for 20 logged "GET /yousheng/lei_135_1.htm"

click_page() { # x y clicks: inside the page, which lies at 34,50 in the main window
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  xdotool mousemove --sync $((X + 34 + $1)) $((Y + 50 + $2)) click --repeat "$3" --delay 80 1
}
require "the splash hands over to the app centre" wait_for 30 state_has "pages=AppCentrePage "
xdotool key ctrl+F3
require "Ctrl+F3 shows the novel list" wait_for 20 state_has "pages=CataloguePage list=novels"
curl -s "$base/__log/clear" >/dev/null
click_page $((164 + 60)) $((52 + 29 + 7)) 2 # the first book
require "the book's player shows its episodes" wait_for 30 state_has "pages=PlayerPage .*episodes=3"
book_id=$(curl -s "$base/__log" | grep -o 'GET /yousheng/[0-9]*/play_' | head -1 | grep -o '[0-9]*')
click_page $((324 + 60)) $((129 + 27 + 10)) 2 # its first episode
check "the episode's media is requested" wait_for 30 logged "GET /media/$book_id/1.mp3"
check "it plays" wait_for 30 state_has "playstate=3 "
import -window root "$output/package-playing.png" 2>/dev/null
check "the fetched page is kept in the data folder too" test -e "$data/config/temp.dat"
check "nothing was written in the program's folders" test "$before" = "$(snapshot "$root")"

echo "last state: $(state)"
finish || { cat "$work/lintian.log" "$work/appstream.log"; tail -n 20 "$work/program.log"; exit 1; }
