#!/usr/bin/env bash
# The zip a Windows user unpacks ships the program without its debugging
# information, the same file the installer installs, under 5 MB, with its
# console twin and README.
# Usage: windows_zip_test.sh ZIP INSTALLERS-PROGRAM
set -uo pipefail
zip="$1" installers="$2"
python3 - "$zip" "$installers" <<'PY'
import sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
names = {info.filename.split("/", 1)[-1]: info for info in archive.infolist()}
for name in ("lanyi-harvester.exe", "lanyi-harvester.com", "README.txt"):
    if name not in names:
        sys.exit(f"FAIL: no {name} in the zip: {sorted(names)}")
program = archive.read(names["lanyi-harvester.exe"])
if len(program) >= 5 * 1024 * 1024:
    sys.exit(f"FAIL: the zip's program is {len(program)} bytes, not under 5 MB")
if program != open(sys.argv[2], "rb").read():
    sys.exit("FAIL: the zip's program is not the installer's")
print(f"the zip's program: {len(program)} bytes, the installer's")
PY
