#!/usr/bin/env bash
# The Windows program under Wine and the Linux program, run the same way on
# the same demo site on 127.0.0.1 (Wine shares the loopback): the same CSV
# bytes, exit status and standard output, for a harvest through --proxy,
# one with --demo (in-process on Windows, the socket site on Linux), one with
# no results, a bad option, a window whose --known file is missing, and
# --help. One worker thread keeps the rows in the site's order, so that the
# files can be compared byte for byte.
# Usage: same_as_linux_test.sh WINDOWS.exe LINUX-PROGRAM WINE-RUN
set -uo pipefail
windows="$1" linux="$2" wine_run="$3"
work="$(mktemp -d)"
sites=()
cleanup() {
  for pid in "${sites[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a demo site; its port in $port.
start_site() {
  local out="$work/site-$#-$RANDOM"
  "$linux" --demo-site --port 0 "$@" >"$out" 2>&1 &
  sites+=($!)
  for _ in $(seq 100); do
    port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$out")"
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the demo site did not start: $(cat "$out")" >&2
  exit 1
}

failures=0
# Runs both programs in folders of their own with the same arguments and
# compares what they leave.
same() {
  local name="$1"; shift
  mkdir -p "$work/$name/linux" "$work/$name/windows"
  (cd "$work/$name/linux" && timeout 300 "$linux" "$@" >stdout 2>stderr; echo $? >status)
  (cd "$work/$name/windows" && timeout 300 "$wine_run" "$windows" "$@" >stdout 2>stderr; echo $? >status)
  for file in status stdout; do
    if ! cmp -s "$work/$name/linux/$file" "$work/$name/windows/$file"; then
      echo "$name: $file differs" >&2
      diff "$work/$name/linux/$file" "$work/$name/windows/$file" | head -20 >&2
      failures=$((failures + 1))
    fi
  done
  for csv in "$work/$name/linux/"*.csv; do
    [ -e "$csv" ] || continue
    if ! cmp -s "$csv" "$work/$name/windows/${csv##*/}"; then
      echo "$name: ${csv##*/} differs or is missing on Windows" >&2
      failures=$((failures + 1))
    fi
  done
  echo "$name: exit $(cat "$work/$name/linux/status"), $(wc -l <"$work/$name/linux/stdout") lines of output," \
       "$(ls "$work/$name/linux/" | grep -c '\.csv$') CSV file(s)"
}

start_site --companies 95 --seed 7
same proxy --headless --keyword led --region 广东省:广州市 --threads 1 --require mobile \
  --proxy "127.0.0.1:$port" --out 广州-led.csv
same demo --headless --demo --keyword led --region 广东省 --threads 1 --out demo.csv
start_site --companies 0
same none --headless --keyword led --region 广东省 --proxy "127.0.0.1:$port" --out none.csv
same usage --headless --keyword led --out x.csv
# The window's session cannot start: the same status, before any window shows.
QT_QPA_PLATFORM=offscreen same window-known --known absent.csv
same help --help

# The harvests above wrote their files.
for name in proxy demo; do
  [ -s "$work/$name/windows/"*.csv ] || { echo "$name: no CSV from the Windows program" >&2; failures=$((failures + 1)); }
done
exit $((failures > 0))
