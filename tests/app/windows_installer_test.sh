#!/usr/bin/env bash
# The installer as a user runs it, under Wine: a silent install into a folder
# whose name has Chinese and a blank in it, the installed program's
# --version, the Start-menu entry and the Apps & features entry; then the
# silent uninstall, after which none of them is left.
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
timeout 120 "$wine_run" "$setup" /S "${target[@]}" || fail "the silent install ended with status $?"
for file in lanyi-harvester.exe README.txt uninstall.exe; do
  [ -s "$folder/$file" ] || fail "no $file in the install folder"
done
shown="$(timeout 60 "$wine_run" "$folder/lanyi-harvester.exe" --version)" || fail "the installed program failed"
[[ "$shown" == "lanyi-harvester $version"* ]] || fail "the installed program says '$shown'"
echo "installed; it says: $shown"

shortcuts=("$prefix"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs/澜驿采集.lnk)
[ -f "${shortcuts[0]}" ] || fail "no Start-menu entry 澜驿采集"
uninstaller="$(timeout 60 "$wine_run" reg query "$key" /v UninstallString 2>/dev/null)" ||
  fail "no Apps & features entry"
[[ "$uninstaller" == *'uninstall.exe"'* ]] || fail "the Apps & features entry names no uninstaller: $uninstaller"

# The uninstaller goes on in a copy of itself, so that it can remove its
# own file, and the one started ends at once: wait for the folder to go.
timeout 60 "$wine_run" "$folder/uninstall.exe" /S || fail "the silent uninstall ended with status $?"
for _ in $(seq 600); do [ -e "$folder" ] || break; sleep 0.1; done
[ ! -e "$folder" ] || fail "the install folder is still there: $(ls -A "$folder")"
[ ! -e "${shortcuts[0]}" ] || fail "the Start-menu entry is still there"
if timeout 60 "$wine_run" reg query "$key" >/dev/null 2>&1; then fail "the Apps & features entry is still there"; fi
echo "uninstalled: the folder, the Start-menu entry and the Apps & features entry are gone"
