#!/bin/sh
# Makes the manual page lanyi-harvester(1) from the program's --help text and
# writes it gzipped: man_page.sh PROGRAM VERSION OUT.1.gz
#
# The help text is read as sections: "usage:" and the lines under it become
# the synopsis as they are; every other "name:" line starts a section whose
# entries are the lines indented by two spaces, "TERM  TEXT", with lines
# indented deeper going on with the text of the entry above.
set -eu
program="$1"
version="$2"
out="$3"

help=$("$program" --help)
description=$(cat <<'END'
.SH DESCRIPTION
Without \fB\-\-headless\fR the program opens its window: type a keyword, a region
and an optional filter word and press \(lq开始采集公司\(rq to list the companies the
directory site finds; \(lq采集公司信息\(rq fetches the contact details of each, and
\(lq导出\(rq writes the list as CSV.
With \fB\-\-demo\fR every page comes from a demo directory site built into the
program and served on 127.0.0.1, so the whole harvest runs without the internet.
END
)

{
  printf '.TH LANYI-HARVESTER 1 "" "lanyi-harvester %s" "User Commands"\n' "$version"
  printf '.SH NAME\nlanyi-harvester \\- harvest company contact data from a company directory site\n'
  printf '%s\n' "$help" | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' | DESCRIPTION="$description" awk '
    function end_synopsis() {
      if (section == "usage") print ".fi\n" ENVIRON["DESCRIPTION"]
    }
    /^$/ { next }
    /^[^ ].*:$/ {
      end_synopsis()
      section = substr($0, 1, length($0) - 1)
      if (section == "usage") print ".SH SYNOPSIS\n.nf"
      else print ".SH " toupper(section)
      next
    }
    section == "usage" { print "\\&" $0; next }
    /^  [^ ]/ {
      line = substr($0, 3)
      if (match(line, /   */)) {
        term = substr(line, 1, RSTART - 1); text = substr(line, RSTART + RLENGTH)
      } else {
        term = line; text = ""
      }
      print ".TP\n\\fB" term "\\fR"
      if (text != "") print "\\&" text
      next
    }
    /^   / { sub(/^ +/, ""); print "\\&" $0; next }
    END { end_synopsis() }
  '
} | gzip -9n >"$out"
