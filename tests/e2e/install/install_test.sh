#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the program with its sites.ini in a folder of
# its own, the bin link, the menu entry and the icon; the installed program started
# through the link keeps its files in its own, writable folder.
set -uo pipefail
build=$1
standin=$2
work=$(mktemp -d)
pids=()
failures=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else failures=$((failures + 1)); echo "FAILED: $what"; fi
}
wait_for() { # seconds, command...
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "install succeeds" test $? -eq 0
program="$prefix/lib/songtao/songtao"
check "program installed" test -x "$program"
check "sites.ini beside it" grep -q '^CatalogueSite=' "$prefix/lib/songtao/sites.ini"
check "bin link leads to it" test "$(readlink -f "$prefix/bin/songtao")" = "$(readlink -f "$program")"
check "icon installed" test -s "$prefix/share/icons/hicolor/128x128/apps/songtao.png"
desktop="$prefix/share/applications/songtao.desktop"
check "menu entry runs the installed program" grep -qx "Exec=$program" "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "menu entry is valid" desktop-file-validate "$desktop"
fi

# Started through the link, against the stand-in, it keeps its files beside itself.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
"$standin" --port 0 >"$work/standin.out" 2>&1 &
pids+=($!)
wait_for 10 grep -q http "$work/standin.out" || { echo "stand-in did not start"; exit 1; }
base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/standin.out" | head -1)
port=${base##*:}
printf '[sites]\nCatalogueSite=%s\nCatalogueDomain=0.1:%s\nDownloadSite=%s/dl\nMakerSiteAddress=%s/maker\n' \
  "$base" "$port" "$base" "$base" >"$prefix/lib/songtao/sites.ini"
printf '[选择线路]\n收听线路=t5\n' | iconv -f utf-8 -t gbk >"$prefix/lib/songtao/data.ini"

(cd "$work" && exec "$prefix/bin/songtao") >"$work/program.log" 2>&1 &
pids+=($!)
check "installed program shows its window" wait_for 20 sh -c "xdotool search --onlyvisible --name '^松涛有声2.5免费版\$' | grep -q ."
check "first list read from sites.ini's site" wait_for 10 sh -c "curl -s '$base/__log' | grep -q 'GET /yousheng/lei_135_1.htm'"
check "its lock file lies in its own folder" test -e "$prefix/lib/songtao/songtao.lock"
check "nothing written where it was started" test -z "$(ls "$work" | grep -v -e prefix -e display -e standin.out -e program.log -e install.log)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; cat "$work/program.log"; exit 1; }
