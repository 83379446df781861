#!/usr/bin/env bash
# `cmake --install` into a prefix: the program with its sites.ini in a folder of its own,
# the bin link, the menu entry and the icon named by the program's id, in place of those an
# earlier install named "songtao"; the installed program started through the link keeps
# its files in its own, writable folder.
set -uo pipefail
build=$1
standin=$2
. "$(dirname "$0")/../common.sh"

prefix="$work/prefix"
id=io.github.songtao.Songtao
# What an earlier install left, under the names the menu entry and icon had then.
earlier=(share/applications/songtao.desktop share/metainfo/songtao.metainfo.xml
  share/icons/hicolor/48x48/apps/songtao.png)
for file in "${earlier[@]}"; do
  mkdir -p "$(dirname "$prefix/$file")" && echo earlier >"$prefix/$file"
done
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "install succeeds" test $? -eq 0
program="$prefix/lib/songtao/songtao"
check "program installed" test -x "$program"
check "sites.ini beside it" grep -q '^CatalogueSite=' "$prefix/lib/songtao/sites.ini"
check "bin link leads to it" test "$(readlink -f "$prefix/bin/songtao")" = "$(readlink -f "$program")"
check "icon installed" test -s "$prefix/share/icons/hicolor/128x128/apps/$id.png"
desktop="$prefix/share/applications/$id.desktop"
check "menu entry runs the installed program" grep -qx "Exec=$program" "$desktop"
check "menu entry names the installed icon" grep -qx "Icon=$id" "$desktop"
check "AppStream metadata installed" grep -q "<id>$id</id>" "$prefix/share/metainfo/$id.metainfo.xml"
for file in "${earlier[@]}"; do
  check "the earlier $(basename "$file") is gone" test ! -e "$prefix/$file"
done
if command -v desktop-file-validate >/dev/null; then
  check "menu entry is valid" desktop-file-validate "$desktop"
fi

# Started through the link, against the stand-in, it keeps its files beside itself.
start_display
start_standin "$standin"
write_sites_ini "$prefix/lib/songtao"
store_line "$prefix/lib/songtao" t5

(cd "$work" && exec "$prefix/bin/songtao") >"$work/program.log" 2>&1 &
pids+=($!)
check "installed program shows its window" wait_for 20 sh -c "xdotool search --onlyvisible --name '^松涛有声2.5免费版\$' | grep -q ."
check "first list read from sites.ini's site" wait_for 10 logged "GET /yousheng/lei_135_1.htm"
check "its lock file lies in its own folder" test -e "$prefix/lib/songtao/songtao.lock"
check "nothing written where it was started" test -z "$(ls "$work" | grep -v -e prefix -e display -e bus.address -e bus.pid -e standin.out -e program.log -e install.log)"

finish || { cat "$work/program.log"; exit 1; }
