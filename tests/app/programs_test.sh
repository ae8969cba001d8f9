#!/bin/sh
# The two programs as a user starts them: lanyi-harvester opens the window by
# becoming lanyi-window, and says why when that program is missing; the
# headless run and the demo site load no display library; the window's
# process holds the core once, inside the program itself.
# Usage: programs_test.sh PROGRAM
set -u
program="$1"
work=$(mktemp -d)
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
# The window reads its remembered settings from here, not the user's.
export XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*"; for f in "$work"/*.err; do [ -f "$f" ] && cat "$f"; done; exit 1; }

# No shared object of ours, and no Qt unless it is the window.
check_maps() {  # PID WHAT QT(yes|no)
  maps=$(cat "/proc/$1/maps" 2>/dev/null) || fail "$2: no process to look at"
  if echo "$maps" | grep -q 'lanyi[^/]*\.so'; then fail "$2 maps a shared object of the core"; fi
  if [ "$3" = no ] && echo "$maps" | grep -q 'libQt'; then fail "$2 loaded Qt"; fi
  if [ "$3" = yes ] && ! echo "$maps" | grep -q 'libQt6Widgets'; then fail "$2 has no Qt"; fi
}

# The demo site, slow enough that a headless run against it is still at
# work when its maps are read.
"$program" --demo-site --port 0 --latency-ms 1500 >"$work/site.out" 2>"$work/site.err" &
site=$!; pids="$pids $site"
for _ in $(seq 50); do grep -q listening "$work/site.out" && break; sleep 0.1; done
port=$(sed -n 's/.*127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/site.out" | head -1)
[ -n "$port" ] || fail "the demo site did not start"
check_maps "$site" "the demo site" no

"$program" --headless --proxy "127.0.0.1:$port" --keyword led --region x --threads 1 \
  --out "$work/out.csv" >"$work/headless.out" 2>"$work/headless.err" &
run=$!; pids="$pids $run"
sleep 1
check_maps "$run" "the headless run" no

# The window opens on the demo site and stays open, in the same process.
QT_QPA_PLATFORM=offscreen "$program" --demo >"$work/window.out" 2>"$work/window.err" &
window=$!; pids="$pids $window"
sleep 3
kill -0 "$window" 2>/dev/null || fail "the window did not stay open"
[ "$(basename "$(readlink "/proc/$window/exe")")" = lanyi-window ] || fail "the window is not lanyi-window"
check_maps "$window" "the window" yes
kill "$window"; wait "$window" 2>/dev/null

# Without a display: status 3 and the hint, not Qt's abort.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --demo >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
if [ "$status" -ne 3 ] || ! grep -q -- "--headless" "$work/nodisplay.err"; then
  fail "without a display: status $status: $(cat "$work/nodisplay.err")"
fi

# Without the window program: status 3 and a message, at once.
cp "$program" "$work/alone"
QT_QPA_PLATFORM=offscreen "$work/alone" --demo >"$work/alone.out" 2>"$work/alone.err"
status=$?
if [ "$status" -ne 3 ] || ! grep -q "the window cannot be opened" "$work/alone.err"; then
  fail "without the window program: status $status"
fi
echo "ok"
