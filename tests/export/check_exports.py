#!/usr/bin/env python3
"""Reads exported files back with independent readers and compares them.

usage: check_exports.py GBK_CSV UTF8_CSV XLSX

The UTF-8 CSV must start with a byte-order mark and hold the GBK CSV's text.
The workbook's cells, read with openpyxl, must be text cells in the text
number format and equal the CSV's cells; the one difference allowed is the
CSV's formula guard, an apostrophe before a cell a spreadsheet would run.
"""
import csv
import io
import re
import sys

import openpyxl

ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def csv_rows(text):
    return list(csv.reader(io.StringIO(text, newline="")))


def excel_text(value):
    # Spreadsheets decode "_xHHHH_" in a cell's text; openpyxl leaves it.
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)


def guarded(cell):
    if cell[:1] in ("=", "@", "\t", "\r"):
        return True
    return cell[:1] in ("+", "-") and not (len(cell) > 1 and all("0" <= c <= "9" for c in cell[1:]))


def main(gbk_path, utf8_path, xlsx_path):
    problems = []
    gbk_text = open(gbk_path, "rb").read().decode("gb18030")
    utf8_bytes = open(utf8_path, "rb").read()
    if not utf8_bytes.startswith(b"\xef\xbb\xbf"):
        problems.append("the UTF-8 CSV does not start with EF BB BF")
    if utf8_bytes[3:].decode("utf-8") != gbk_text:
        problems.append("the UTF-8 CSV's text differs from the GBK CSV's")
    rows = csv_rows(gbk_text)
    if csv_rows(utf8_bytes.decode("utf-8-sig")) != rows:
        problems.append("the UTF-8 CSV's rows differ from the GBK CSV's")

    sheet = openpyxl.load_workbook(xlsx_path).active
    columns = max((len(r) for r in rows), default=0)
    if sheet.max_column > max(columns, 1) or sheet.max_row > max(len(rows), 1):
        problems.append(f"the sheet is {sheet.max_row}x{sheet.max_column}, the CSV {len(rows)}x{columns}")
    for r, row in enumerate(rows, start=1):
        for c, expected in enumerate(row, start=1):
            cell = sheet.cell(row=r, column=c)
            if cell.value is None:
                got = ""
            elif cell.data_type != "s" or cell.number_format != "@":
                problems.append(f"{cell.coordinate}: type {cell.data_type}, format {cell.number_format}")
                continue
            else:
                got = excel_text(cell.value)
            if got != expected and not (expected == "'" + got and guarded(got)):
                problems.append(f"{cell.coordinate}: workbook {got!r}, CSV {expected!r}")
    for p in problems[:20]:
        print(p)
    if problems:
        return 1
    print(f"ok: {len(rows)} rows of {columns} cells")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
