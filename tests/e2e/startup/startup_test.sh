#!/usr/bin/env bash
# Start-up of the real program copied into fresh folders, against the site stand-in
# on loopback, under Xvfb: the main window, a second copy, and the line dialog.
set -uo pipefail
program=$1
standin=$2
output=$3
mkdir -p "$output"
work=$(mktemp -d)
pids=()
failures=0
passes=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() { # description, command...
  local what=$1; shift
  if "$@"; then passes=$((passes + 1)); echo "ok: $what"; else failures=$((failures + 1)); echo "FAILED: $what"; fi
}

wait_for() { # seconds, command...
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"

"$standin" --port 0 >"$work/standin.out" 2>&1 &
pids+=($!)
wait_for 10 grep -q http "$work/standin.out" || { echo "stand-in did not start"; exit 1; }
base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/standin.out" | head -1)
port=${base##*:}

install_copy() { # folder
  mkdir -p "$1"
  cp "$program" "$1/songtao"
  printf '[sites]\nCatalogueSite=%s\nCatalogueDomain=0.1:%s\nDownloadSite=%s/dl\nMakerSiteAddress=%s/maker\n' \
    "$base" "$port" "$base" "$base" >"$1/sites.ini"
}

store_line() { # folder value
  printf '[选择线路]\n收听线路=%s\n' "$2" | iconv -f utf-8 -t gbk >"$1/data.ini"
}

window_count() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
has_window() { [ "$(window_count "$1")" -ge 1 ]; }
logged() { curl -s "$base/__log" | grep -q "$1"; }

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

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
