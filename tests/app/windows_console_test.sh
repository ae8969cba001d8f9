#!/usr/bin/env bash
# The Windows program and its console twin as a command prompt runs them,
# under Wine: the program is a GUI-subsystem program (no console window of
# its own when started from Explorer) and the twin a console one; run from
# a console, the output arrives there and the exit status reaches cmd, both
# through the twin and through `start /wait`, and the console keeps its code
# page; with its output redirected, the program writes to the file.
# Usage: windows_console_test.sh PROGRAM.exe TWIN.com WINE-RUN
set -uo pipefail
program="$1" twin="$2" wine_run="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
# What a terminal shows, as plain characters: Wine's console draws each
# character between escape sequences and moves the cursor over blanks.
plain() { sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d ' \r\n'; }

# The subsystem field of a PE file's optional header: 2 GUI, 3 console.
subsystem() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(4096)
pe = struct.unpack_from("<I", data, 0x3C)[0]
assert data[pe:pe + 4] == b"PE\0\0"
print(struct.unpack_from("<H", data, pe + 24 + 68)[0])
PY
}
[ "$(subsystem "$program")" = 2 ] || fail "lanyi-harvester.exe is not a GUI-subsystem program"
[ "$(subsystem "$twin")" = 3 ] || fail "lanyi-harvester.com is not a console program"

cp "$program" "$twin" "$work/"
version="$(timeout 60 "$wine_run" "$work/lanyi-harvester.exe" --version)" || fail "--version failed: $?"
[[ "$version" == "lanyi-harvester "* ]] || fail "--version says '$version'"

# A console of its own for the twin: a terminal (script(1)). The program
# beside it attaches to that console and writes there.
shown="$(timeout 60 script -qec "'$wine_run' '$work/lanyi-harvester.com' --version" /dev/null </dev/null | plain)" ||
  fail "the twin on a terminal ended with status $?"
[[ "$shown" == *"$(plain <<<"$version")"* ]] || fail "the twin on a terminal showed '$shown', not '$version'"
timeout 60 script -qec "'$wine_run' '$work/lanyi-harvester.com' --no-such-option" /dev/null </dev/null >"$work/bad.out"
status=$?
[ "$status" = 2 ] || fail "the twin on a terminal returned status $status for bad usage, not 2"
[[ "$(plain <"$work/bad.out")" == *--no-such-option* ]] || fail "the usage error did not reach the terminal: $(cat "$work/bad.out")"

# In a prompt on a terminal: the output reaches it, and the console's code
# page is the same after the program as before.
printf '%s\r\n' '@echo off' 'chcp' "\"$(windows "$work/lanyi-harvester.com")\" --version" 'chcp' >"$work/chcp.bat"
timeout 60 script -qec "'$wine_run' cmd /c '$(windows "$work/chcp.bat")'" /dev/null </dev/null |
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r' >"$work/chcp.out"
[[ "$(plain <"$work/chcp.out")" == *"$(plain <<<"$version")"* ]] ||
  fail "the prompt on a terminal did not show the version: $(cat "$work/chcp.out")"
pages="$(grep -io 'code page[^0-9]*[0-9]*' "$work/chcp.out" | sort -u | wc -l)"
[ "$pages" = 1 ] || fail "the code page changed: $(grep -i 'code page' "$work/chcp.out")"

# cmd sees the statuses: the twin's, and the program's under start /wait.
printf '%s\r\n' '@echo off' \
  "\"$(windows "$work/lanyi-harvester.com")\" --no-such-option 2>nul" \
  'echo twin-status=%errorlevel%' \
  "start /wait \"\" \"$(windows "$work/lanyi-harvester.exe")\" --no-such-option 2>nul" \
  'echo start-wait-status=%errorlevel%' \
  "\"$(windows "$work/lanyi-harvester.com")\" --version > \"$(windows "$work/version.txt")\"" \
  'echo redirected-status=%errorlevel%' >"$work/statuses.bat"
said="$(timeout 60 "$wine_run" cmd /c "$(windows "$work/statuses.bat")" 2>&1 | tr -d '\r')"
for expected in twin-status=2 start-wait-status=2 redirected-status=0; do
  [[ "$said" == *"$expected"* ]] || fail "cmd did not see $expected: $said"
done
[[ "$(tr -d '\r' <"$work/version.txt")" == "$version" ]] || fail "the redirected output holds '$(cat "$work/version.txt")'"
echo "GUI program, console twin; output and statuses reach the console and cmd"
