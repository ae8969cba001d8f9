#!/usr/bin/env bash
# The installer as a user runs it, under Wine: a silent install into a folder
# whose name has Chinese and a blank in it, the installed program's
# --version (from the program and from its console twin, with their exit
# statuses), the Start-menu entries 澜驿采集 and 澜驿采集（演示） (--demo),
# the desktop shortcut, the Chinese README and the Apps & features entry;
# then the silent uninstall, after which none of them is left. A second
# install with /NODESKTOP makes no desktop shortcut; on Windows 7 the
# installer refuses to install.
# Usage: windows_installer_test.sh SETUP.exe VERSION WINE-RUN
set -uo pipefail
setup="$1" version="$2" wine_run="$3"
prefix="${WINEPREFIX:-$(cd "$(dirname "$wine_run")/.." && pwd)/build-windows/wine-prefix}"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\LanyiHarvester'
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

folder="$work/澜驿 programs"
windows_folder="Z:$(printf '%s' "$folder" | tr / '\\')"
# The installer reads /D= to the end of its command line, unquoted; Wine
# quotes an argument with a blank, so the folder goes as words.
read -ra target <<<"/D=$windows_folder"
"$wine_run" cmd /c exit >/dev/null 2>&1  # the prefix made, its folders known
menu=("$prefix"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs)
# The user's own Desktop, beside the user's AppData (not the Public one).
shortcut="${menu[0]}/澜驿采集.lnk" demo_shortcut="${menu[0]}/澜驿采集（演示）.lnk"
desktop_shortcut="${menu[0]%%/AppData/*}/Desktop/澜驿采集.lnk"

# Whether a shortcut's arguments (UTF-16 in the .lnk file) hold TEXT.
link_has() { python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1" "$2"; }

uninstall() {
  # The uninstaller goes on in a copy of itself, so that it can remove its
  # own file, and the one started ends at once: wait for the folder to go.
  timeout 60 "$wine_run" "$folder/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
  for _ in $(seq 600); do [ -e "$folder" ] || break; sleep 0.1; done
  [ ! -e "$folder" ] || fail "the install folder is still there: $(ls -A "$folder")"
  for link in "$shortcut" "$demo_shortcut" "$desktop_shortcut"; do
    [ ! -e "$link" ] || fail "$link is still there"
  done
  if timeout 60 "$wine_run" reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is still there"; fi
}

# Windows 7 for a copy of the installer alone (Wine's per-program version).
cp "$setup" "$work/old-windows-setup.exe"
timeout 60 "$wine_run" reg add 'HKCU\Software\Wine\AppDefaults\old-windows-setup.exe' /v Version /d win7 /f \
  >/dev/null 2>&1 || fail "cannot set the version for the copy"
timeout 120 "$wine_run" "$work/old-windows-setup.exe" /S "${target[@]}"
status=$?
timeout 60 "$wine_run" reg delete 'HKCU\Software\Wine\AppDefaults\old-windows-setup.exe' /f >/dev/null 2>&1
[ "$status" = 2 ] || fail "on Windows 7 the installer ended with status $status, not 2 (refused)"
[ ! -e "$folder" ] || fail "on Windows 7 the installer installed"
echo "refused on Windows 7"

timeout 120 "$wine_run" "$setup" /S "${target[@]}" || fail "the silent install ended with status $?"
for file in lanyi-harvester.exe lanyi-harvester.com README.txt uninstall.exe; do
  [ -s "$folder/$file" ] || fail "no $file in the install folder"
done
shown="$(timeout 60 "$wine_run" "$folder/lanyi-harvester.exe" --version)" || fail "the installed program failed"
[[ "$shown" == "lanyi-harvester $version"* ]] || fail "the installed program says '$shown'"
shown="$(timeout 60 "$wine_run" "$folder/lanyi-harvester.com" --version)" || fail "the installed twin failed"
[[ "$shown" == "lanyi-harvester $version"* ]] || fail "the installed twin says '$shown'"
timeout 60 "$wine_run" "$folder/lanyi-harvester.com" --no-such-option >/dev/null 2>&1
status=$?
[ "$status" = 2 ] || fail "the twin returned status $status for bad usage, not 2"
echo "installed; it says: $shown"
[ "$(head -c3 "$folder/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
  fail "README.txt does not begin with a UTF-8 byte-order mark (Notepad would misread it)"
grep -q '退出状态' "$folder/README.txt" || fail "README.txt is not the Chinese one"

[ -f "$shortcut" ] || fail "no Start-menu entry 澜驿采集"
[ -f "$demo_shortcut" ] || fail "no Start-menu entry 澜驿采集（演示）"
link_has "$demo_shortcut" "--demo" || fail "澜驿采集（演示） does not run --demo"
if link_has "$shortcut" "--demo"; then fail "澜驿采集 runs --demo"; fi
[ -f "$desktop_shortcut" ] || fail "no desktop shortcut 澜驿采集"
uninstaller="$(timeout 60 "$wine_run" reg query "$key" /v UninstallString 2>/dev/null)" ||
  fail "no Apps & features entry"
[[ "$uninstaller" == *'uninstall.exe"'* ]] || fail "the Apps & features entry names no uninstaller: $uninstaller"
uninstall
echo "uninstalled: the folder, the shortcuts and the Apps & features entry are gone"

timeout 120 "$wine_run" "$setup" /S /NODESKTOP "${target[@]}" || fail "the install with /NODESKTOP ended with status $?"
[ -f "$shortcut" ] || fail "/NODESKTOP: no Start-menu entry 澜驿采集"
[ ! -e "$desktop_shortcut" ] || fail "/NODESKTOP: a desktop shortcut was made"
uninstall
echo "/NODESKTOP: no desktop shortcut"
