#!/usr/bin/env bash
# Packages whose file names hold Chinese characters and blanks, as a Chinese download site
# names them, through the real program under Xvfb against the site stand-in: one downloaded
# to its end, another resumed from a .tmp, both byte for byte as served; "手动下载" hands the
# user's browser the address with its GBK bytes and blanks %-escaped. The program runs with
# a proxy named in its environment, as a desktop session may set one: no transfer takes it.
#
# The browser is a recorder: an xdg-open first on the program's PATH, which is what Qt starts
# to open an address on this desktop. The proxy is a second stand-in, whose log would show
# any request that reached it.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
rm -f "$output"/packages-*.png
. "$(dirname "$0")/../common.sh"
pid=none # the program's, once started

step=0
shoot() { # name: the whole screen, numbered in the order of the script
  step=$((step + 1))
  sleep 0.4
  import -window root "$output/packages-$(printf %02d "$step")-$1.png" 2>/dev/null
}

# A step that later steps build on.
require() { # description, command...
  local before=$failures
  check "$@"
  [ "$failures" -eq "$before" ] || { echo "cannot go on"; shoot stopped; tell_last_moments; finish; exit 1; }
}
tell_last_moments() {
  echo "--- the program's output"
  grep -v '^ALSA\|pw\.conf' "$work/run.log" 2>/dev/null | tail -20
  echo "--- its state: $(state || echo 'no answer')"
  echo "--- the stand-in's last requests"
  curl -s "$base/__log" | grep -aE '^(GET|POST) ' | cut -f1,2 | tail -12
}

start_display
start_tray_host
start_standin "$standin"

"$standin" --port 0 --no-second-line >"$work/proxy.out" 2>&1 &
pids+=($!)
wait_for 10 grep -q http "$work/proxy.out" || { echo "the proxy stand-in did not start"; exit 1; }
proxy=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/proxy.out" | head -1)

mkdir -p "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >>"$work/browser.txt"
SCRIPT
chmod +x "$work/bin/xdg-open"

# The file address a package page gives, raw GBK bytes and blanks as they stand in the page
# (read byte for byte: the page is GBK).
file_address() { # package id
  curl -s "$base/dl/down/d_$1.html" | LC_ALL=C grep -ao 'var fUrl= "[^"]*"' | head -1 \
    | LC_ALL=C sed 's/^var fUrl= "//; s/"$//'
}
# Bytes of 0x80 and above and blanks as %XX, the way a client must send them.
escaped() { # text
  local hex out=""
  for hex in $(printf '%s' "$1" | od -An -v -tx1); do
    if [ $((16#$hex)) -ge 128 ] || [ "$hex" = 20 ]; then out+="%${hex^^}"; else out+=$(printf "\\x$hex"); fi
  done
  printf '%s' "$out"
}
# The stand-in's log line of a GET of exactly this target (path and query as sent).
request_of() { curl -s "$base/__log" | LC_ALL=C grep -aF "GET $1"$'\t'; }
asked_for() { request_of "$1" >/dev/null; }
resumed_at() { request_of "$1" | grep -qi "Range: bytes=$2-"; }
clear_log() { curl -s "$base/__log/clear" >/dev/null; }
holds_gbk() { [[ $(escaped "$1") =~ %[89A-F][0-9A-F] ]]; }
holds_blank() { [[ $1 == *" "* ]]; }

# Entries 8 and 9 of the first list page of 百家讲坛 (rows 7 and 8): the title and a blank,
# and the title alone.
blank_raw=$(file_address 50008)
chinese_raw=$(file_address 50009)
check "the stand-in names package 50008 in GBK with a blank" eval 'holds_gbk "$blank_raw" && holds_blank "$blank_raw"'
check "the stand-in names package 50009 in GBK" holds_gbk "$chinese_raw"
blank_sent=$(escaped "$blank_raw")
chinese_sent=$(escaped "$chinese_raw")
curl -s "$blank_sent" -o "$work/blank.expected"
curl -s "$chinese_sent" -o "$work/chinese.expected"
require "the stand-in serves both from their escaped addresses" \
  test "$(stat -c %s "$work/blank.expected")" -gt 100000 -a "$(stat -c %s "$work/chinese.expected")" -gt 100000

# ---- The program: sites on the stand-in, the line stored, a proxy in its environment --------
folder="$work/program"
mkdir -p "$folder/down"
cp "$program" "$folder/songtao"
write_sites_ini "$folder"
store_line "$folder" t190
statefile="$folder/state.txt"
env -u no_proxy -u NO_PROXY PATH="$work/bin:$PATH" \
  http_proxy="$proxy" HTTP_PROXY="$proxy" https_proxy="$proxy" HTTPS_PROXY="$proxy" \
  ALL_PROXY="$proxy" all_proxy="$proxy" SONGTAO_STATE_FILE="$statefile" \
  "$folder/songtao" >"$work/run.log" 2>&1 &
pid=$!
pids+=($pid)
main=none
require "the main window shows" wait_for 30 has_window "$title"
main=$(windows_named "$title" | head -1)
require "the splash hands over to the app centre" wait_state "pages=AppCentrePage " 30
click_page $((493 + 30)) $((68 + 30)) # 打包下载
require "打包下载 shows the download page" wait_state "pages=DownloadPage "
click_page $((5 + 32)) $((5 + 14)) # 百家讲坛
check "the first category's list is requested" wait_for 20 logged "GET /dl/fenlei/50_1.html"
require "the download page shows its list" wait_state "pages=DownloadPage "
shoot list

# ---- A package named in Chinese with a blank, downloaded to its end -------------------------
clear_log
check "下载小说 asks where to save package 50008" ask_download 7 blank.zip
shoot save-blank
xdotool key Return
check "its package page is requested" wait_for 20 logged "GET /dl/down/d_50008.html"
check "the package is written under down/" wait_for 60 test -f "$folder/down/blank.zip"
check "the end of the download is told" wait_for 30 message_shown
shoot blank-downloaded
check "the message is dismissed" dismiss_message
check "the file is asked for with its name escaped" asked_for "${blank_sent#"$base"}"
check "it holds the bytes served" cmp -s "$folder/down/blank.zip" "$work/blank.expected"
check "no .tmp is left of it" test ! -e "$folder/down/blank.zip.tmp"

# ---- A package named in Chinese, resumed from a .tmp ----------------------------------------
clear_log
resume_from=54321
check "下载小说 asks where to save package 50009" ask_download 8 chinese.zip
# The broken-off .tmp appears only now, so that the dialog offers no completion for it.
head -c "$resume_from" "$work/chinese.expected" >"$folder/down/chinese.zip.tmp"
shoot save-chinese
xdotool key Return
check "the package is written under down/" wait_for 60 test -f "$folder/down/chinese.zip"
check "the end of the download is told" wait_for 30 message_shown
shoot chinese-downloaded
check "the message is dismissed" dismiss_message
check "the download went on from the .tmp's length, its name escaped" \
  resumed_at "${chinese_sent#"$base"}" "$resume_from"
check "it holds the bytes served" cmp -s "$folder/down/chinese.zip" "$work/chinese.expected"
check "no .tmp is left of it" test ! -e "$folder/down/chinese.zip.tmp"

# ---- 手动下载 on that row -----------------------------------------------------------------------
rm -f "$work/browser.txt"
click_page $((75 + 100)) $((5 + 23 + 15 * 8 + 7)) 3
require "the list's menu opens" wait_for 10 menu_shown
shoot menu
menu_item 13 20 3 # 手动下载
check "the browser is handed an address" wait_for 20 test -s "$work/browser.txt"
check "it is the package's address with its GBK name escaped" test "$(cat "$work/browser.txt")" = "$chinese_sent"

# ---- No proxy was taken -------------------------------------------------------------------------
check "nothing reached the proxy named in the environment" \
  sh -c "! curl -s '$proxy/__log' | grep -qaE '^(GET|POST|CONNECT) '"
check "the program still runs" kill -0 "$pid"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ] || tell_last_moments
[ "$failures" -eq 0 ]
