#!/usr/bin/env bash
# The command line over hostile values: every number option and every kind
# of --known file that is no export of ours ends the run at once with a
# usage error (status 2) naming the option, never with a crash, an uncaught
# exception or a wait. Then a harvest, its --known and its journal in a
# folder whose name has Chinese characters and a space.
# Usage: hostile_inputs_test.sh PROGRAM [WINE-RUN]   (WINE-RUN for a Windows program)
set -uo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; wine_run="${2:-}"
if [ -n "$wine_run" ]; then cmd=("$wine_run" "$program"); else cmd=("$program"); fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

zeros="$(printf '0%.0s' $(seq 400))"
base=(--headless --keyword led --region 广东省 --demo-in-process --out out.csv)
failures=0
# refused OPTION VALUE...: the run is a usage error that names OPTION.
refused() {
  local option="$1"; shift
  timeout 60 "${cmd[@]}" "${base[@]}" "$@" >stdout 2>stderr
  local status=$?
  if [ "$status" -ne 2 ] || ! grep -q -- "$option" stderr; then
    echo "FAIL: $* -> status $status: $(head -c 300 stderr)" >&2
    failures=$((failures + 1))
  fi
}

for value in "1$zeros" "0.${zeros}1" 0.0000000000000000001 0 -1 +5 1e3 0x10 nan inf "" " " . 1.2.3 1001 \
             "$(printf '9%.0s' $(seq 5000))" ５; do
  refused --rate --rate "$value"
done
for value in "1$zeros" 0 51 -1 5.5 5. 1e1 "" ５ 99999999999999999999; do
  refused --threads --threads "$value"
done
for value in "1$zeros" 0 3601 -5 2.5 "" 99999999999999999999; do
  refused --timeout --timeout "$value"
done

mkdir folder
printf '序,ID\r\n1,a1\r\n' > out.csv
refused --known --known folder
refused --known --known absent.csv
refused --known --known out.csv
refused --known --known ./out.csv
if [ -z "$wine_run" ]; then
  mkfifo fifo
  ln -s out.csv out-link.csv
  ln out.csv out-hard.csv
  refused --known --known fifo
  refused --known --known /dev/zero
  refused --known --known out-link.csv
  refused --known --known out-hard.csv
else
  refused --known --known NUL
fi
# --known X --out X left X as it was.
[ "$(cat out.csv)" = "$(printf '序,ID\r\n1,a1\r\n')" ] || { echo "FAIL: out.csv changed" >&2; failures=$((failures + 1)); }

# A folder with Chinese characters and a space: --out, its journal, --known
# and --resume, all by that name.
dir="采集 结果"
mkdir "$dir"
harvest=(--headless --keyword led --region 广东省 --demo-in-process --threads 4)
if ! timeout 300 "${cmd[@]}" "${harvest[@]}" --out "$dir/第一次.csv" >first.out 2>first.err ||
   [ ! -s "$dir/第一次.csv" ] || [ ! -s "$dir/第一次.csv.journal" ]; then
  echo "FAIL: harvest into '$dir': $(tail -3 first.err)" >&2
  failures=$((failures + 1))
fi
rows="$(grep -c . "$dir/第一次.csv")"
timeout 300 "${cmd[@]}" "${harvest[@]}" --known "$dir/第一次.csv" --out "$dir/第二次.csv" >second.out 2>second.err
status=$?
# Every company is known now: no new rows, and the summary counts them.
if [ "$status" -ne 0 ] || ! grep -q "known=$((rows - 1))" second.out || [ -s "$dir/第二次.csv" ]; then
  echo "FAIL: --known under '$dir': status $status, $(grep -h '^harvest:' second.out) (expected known=$((rows - 1)))" >&2
  failures=$((failures + 1))
fi
rm "$dir/第一次.csv"
if ! timeout 300 "${cmd[@]}" --headless --resume --out "$dir/第一次.csv" >resume.out 2>resume.err ||
   [ "$(grep -c . "$dir/第一次.csv")" != "$rows" ]; then
  echo "FAIL: --resume from the journal under '$dir': $(tail -3 resume.err)" >&2
  failures=$((failures + 1))
fi
echo "$failures failure(s)"
exit $((failures > 0))
