# Shared by the end-to-end scripts: a work folder cleaned up on exit, checks that count,
# waiting for a condition, and the display, tray host and site stand-in they run against.
# Source it after `set -uo pipefail`.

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

not() { ! "$@"; }

wait_for() { # seconds, command...
  local limit=$(( $1 * 10 )); shift
  for _ in $(seq "$limit"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# The summary line and the script's status.
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}

start_display() { # a fresh Xvfb; exports DISPLAY
  Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=":$(cat "$work/display")"
}

start_tray_host() {
  trayer --edge top --align right --widthtype pixel --width 120 --height 24 >/dev/null 2>&1 &
  pids+=($!)
}

start_standin() { # the stand-in executable; sets base and port
  "$1" --port 0 >"$work/standin.out" 2>&1 &
  pids+=($!)
  wait_for 10 grep -q http "$work/standin.out" || { echo "stand-in did not start"; exit 1; }
  base=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/standin.out" | head -1)
  port=${base##*:}
}

logged() { curl -s "$base/__log" | grep -q -- "$1"; }

write_sites_ini() { # folder: the program's sites all at the stand-in
  printf '[sites]\nCatalogueSite=%s\nCatalogueDomain=0.1:%s\nDownloadSite=%s/dl\nMakerSiteAddress=%s/maker\n' \
    "$base" "$port" "$base" "$base" >"$1/sites.ini"
}

store_line() { # folder value: the listening line in data.ini
  printf '[选择线路]\n收听线路=%s\n' "$2" | iconv -f utf-8 -t gbk >"$1/data.ini"
}
