#!/bin/sh
# The Windows program's README lists the same exit statuses as --help, so
# that a status added to the program is not left out of the one text a
# Windows user gets beside it (in Chinese, as 退出状态).
# Usage: windows_readme_test.sh PROGRAM README
program="$1" readme="$2"
statuses() { sed -n '/^\([Ee]xit status:\|退出状态：\)$/,$s/^  \([0-9][0-9]*\)  .*/\1/p'; }
from_help=$("$program" --help | statuses | tr '\n' ' ')
from_readme=$(statuses <"$readme" | tr '\n' ' ')
[ -n "$from_help" ] || { echo "--help lists no exit status"; exit 1; }
if [ "$from_help" != "$from_readme" ]; then
  echo "--help lists exit statuses $from_help; the README lists $from_readme"
  exit 1
fi
echo "both list exit statuses $from_help"
