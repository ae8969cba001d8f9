/*
 * Reads one column back out of a workbook by walking the zip's local entries in file order through
 * ByteSource, which first serves the bytes the caller already read and then reads more from the
 * file. Each entry's header must say the entry is stored and give its size up front, and entries
 * other than the sheet are stepped over by that size. The sheet's bytes are gathered a piece at a
 * time and cut at each "</row>". Each row's cells go through visit_cells and element_text: the
 * first row picks the column by its title, and each later row hands that column's text to the
 * caller. Reading stops after the sheet, so entries after it are never read.
 */
#include "export/xlsx_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace lanyi {

namespace {

constexpr std::string_view kSheetName = "xl/worksheets/sheet1.xml";
// Bytes asked of the file per refill and taken from the sheet per round (1 MiB).
constexpr std::size_t kPieceBytes = 1 << 20;
// An unfinished row may grow to 16 MiB before the sheet is refused, which bounds memory even for a
// sheet that never closes a row.
constexpr std::size_t kLongestRow = std::size_t{16} << 20;
constexpr const char* kNotOurs = "is a workbook this program did not write; save it as CSV to use it with --known";

// The file's bytes in order: `first`, then what the file gives.
class ByteSource {
public:
    ByteSource(InputFile& file, std::string_view first) : file_(file), buffer_(first) {}

    // The next `n` bytes into `into` (appended), or skipped when `into` is null.
    // False at the end of the file or on a failed read.
    bool take(std::size_t n, std::string* into) {
        while (n > 0) {
            // The buffer is refilled only when every buffered byte has been used. On a short or
            // failed read, bytes already appended to `into` stay there, so a false return can
            // leave a partial result.
            if (at_ == buffer_.size()) {
                buffer_.resize(kPieceBytes);
                const long long got = file_.read(buffer_.data(), buffer_.size());
                if (got <= 0) return false;
                buffer_.resize(static_cast<std::size_t>(got));
                at_ = 0;
            }
            const std::size_t part = std::min(n, buffer_.size() - at_);
            if (into) into->append(buffer_, at_, part);
            at_ += part;
            n -= part;
        }
        return true;
    }

private:
    InputFile& file_;
    std::string buffer_;
    std::size_t at_ = 0;
};

// Reads `size` bytes starting at `at` as a little-endian number, the byte order of zip headers:
// the bytes 50 4B 03 04 give 0x04034B50. The caller must supply at least at + size bytes.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void append_code_point(std::string& out, std::uint32_t code) {
    // Zero, values past the Unicode range and surrogate halves have no fit UTF-8 form, so each
    // becomes U+FFFD.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    append_utf8(out, static_cast<char32_t>(code));
}

// The text of a <t> element: XML's entities and the "_xHHHH_" escapes undone.
std::string element_text(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        // An '&' with no ';' after it, or with an unknown or unreadable entity, falls through and
        // is kept as a literal '&'.
        if (raw[i] == '&') {
            const std::size_t semi = raw.find(';', i);
            if (semi != std::string_view::npos) {
                const std::string_view name = raw.substr(i + 1, semi - i - 1);
                std::uint32_t code = 0;
                bool known = true;
                if (name == "amp") out += '&';
                else if (name == "lt") out += '<';
                else if (name == "gt") out += '>';
                else if (name == "quot") out += '"';
                else if (name == "apos") out += '\'';
                else if (name.size() > 1 && name[0] == '#') {
                    // "&#65;" and "&#x41;" both give "A". "&#x;" has no digits, so from_chars
                    // fails and the text stays as written.
                    const bool hex = name[1] == 'x';
                    const std::string_view digits = name.substr(hex ? 2 : 1);
                    known = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10).ec ==
                            std::errc();
                    if (known) append_code_point(out, code);
                } else known = false;
                if (known) {
                    i = semi + 1;
                    continue;
                }
            }
        } else if (raw[i] == '_' && raw.size() - i >= 7 && raw[i + 1] == 'x' && raw[i + 6] == '_') {
            std::uint32_t code = 0;
            const auto [end, error] = std::from_chars(raw.data() + i + 2, raw.data() + i + 6, code, 16);
            // All four characters must be hex digits; "_x00G1_" stays literal.
            if (error == std::errc() && end == raw.data() + i + 6) {
                append_code_point(out, code);
                i += 7;
                continue;
            }
        }
        out += raw[i++];
    }
    return out;
}

// The column of a cell reference such as "AB12": 27.
std::optional<std::size_t> column_of(std::string_view reference) {
    // Letters are read in base 26 with A as 1, and the total is made 0-based, so "A1" gives 0 and
    // "AB12" gives 1*26+2-1 = 27. The first digit ends the loop. More than three letters, or none,
    // give no column.
    std::size_t column = 0, letters = 0;
    for (char c : reference) {
        if (c < 'A' || c > 'Z') break;
        column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
        if (++letters > 3) return std::nullopt;
    }
    if (letters == 0) return std::nullopt;
    return column - 1;
}

// Calls `cell` with each cell's column and text in one <row> element.
template <class Cell>
void visit_cells(std::string_view row, Cell cell) {
    // Only "<c " with a space starts a cell, so "<cols" is not taken for one. The search resumes
    // one byte past each start, so the next cell is still found when this one is skipped.
    for (std::size_t at = row.find("<c "); at != std::string_view::npos; at = row.find("<c ", at + 1)) {
        const std::size_t close = row.find("</c>", at);
        const std::size_t tag_end = row.find('>', at);
        // A cell whose "</c>" is not in this row, or whose tag does not close before it, is passed
        // over.
        if (close == std::string_view::npos || tag_end == std::string_view::npos || tag_end > close) continue;
        const std::string_view tag = row.substr(at, tag_end - at);
        const std::size_t r = tag.find(" r=\"");
        if (r == std::string_view::npos) continue;
        const std::optional<std::size_t> column = column_of(tag.substr(r + 4));
        // A "<t" or "</t>" found past this cell's "</c>" belongs to a later cell, so the cell is
        // skipped. Searching for '>' after "<t" lets the element carry attributes such as
        // xml:space.
        const std::size_t t = row.find("<t", tag_end);
        if (!column || t == std::string_view::npos || t > close) continue;
        const std::size_t text_start = row.find('>', t);
        const std::size_t text_end = row.find("</t>", t);
        if (text_start == std::string_view::npos || text_end == std::string_view::npos || text_end > close ||
            text_start > text_end)
            continue;
        cell(*column, element_text(row.substr(text_start + 1, text_end - text_start - 1)));
    }
}

}  // namespace

bool read_xlsx_column(InputFile& file, std::string_view first, const std::string& title,
                      const std::function<void(std::string_view)>& visit, std::string& error) {
    ByteSource source(file, first);
    for (;;) {
        std::string header;
        // Each pass reads one 30-byte local header. Meeting anything else before the sheet, such
        // as the central directory or the end of the file, means the sheet is not there.
        if (!source.take(30, &header) || little_endian(header, 0, 4) != 0x04034B50) {
            error = "has no sheet of ours";
            return false;
        }
        // Flags, method and compressed size sit at offsets 6, 8 and 18. The name's length and the
        // extra field's length sit at 26 and 28, and both fields follow the header.
        const std::uint32_t flags = little_endian(header, 6, 2), method = little_endian(header, 8, 2);
        const std::uint32_t size = little_endian(header, 18, 4);
        std::string name;
        if (!source.take(little_endian(header, 26, 2), &name) || !source.take(little_endian(header, 28, 2), nullptr)) {
            error = "is cut short";
            return false;
        }
        // An entry can be stepped over or read by `size` only if it is stored and its size is in
        // the header. A compressed method, or flag bit 3 (sizes given after the data), is refused
        // for any entry met before the sheet.
        if (method != 0 || (flags & 0x8)) {
            error = kNotOurs;
            return false;
        }
        if (name != kSheetName) {
            if (!source.take(size, nullptr)) {
                error = "is cut short";
                return false;
            }
            continue;
        }
        // The sheet: a row at a time.
        std::optional<std::size_t> column;
        bool header_row = true;
        std::string pending;
        // `left` counts the sheet's bytes not yet taken. `searched` is where the next "</row>"
        // search may start, so bytes already searched are not searched again.
        std::size_t left = size, searched = 0, row_number = 1;
        while (left > 0) {
            const std::size_t part = std::min(left, kPieceBytes);
            if (!source.take(part, &pending)) {
                error = "is cut short";
                return false;
            }
            left -= part;
            std::size_t begin = 0;
            for (;;) {
                // Each row view runs from the previous "</row>" to this one, so the first also
                // holds the sheet's opening XML. visit_cells looks only at "<c " cells, so that
                // prefix is passed over.
                const std::size_t end = pending.find("</row>", std::max(begin, searched));
                if (end == std::string::npos) break;
                const std::string_view row = std::string_view(pending).substr(begin, end - begin);
                if (header_row) {
                    // The first cell whose text equals the title exactly fixes the column; a later
                    // equal cell does not move it.
                    visit_cells(row, [&](std::size_t c, const std::string& text) {
                        if (!column && text == title) column = c;
                    });
                    if (!column) {
                        error = "has no " + title + " column";
                        return false;
                    }
                    header_row = false;
                } else {
                    visit_cells(row, [&](std::size_t c, const std::string& text) {
                        // `visit` gets a view of a temporary string, valid only during the call.
                        if (c == *column) visit(text);
                    });
                }
                // The header is row 1, so in the error below row_number is the number of the
                // unfinished row.
                ++row_number;
                begin = end + 6;
            }
            // Completed rows are dropped and only the unfinished tail stays, so memory holds at
            // most one row plus a piece.
            pending.erase(0, begin);
            if (pending.size() > kLongestRow) {
                error = "row " + std::to_string(row_number) + " is longer than any row of ours";
                return false;
            }
            // The search backs up five bytes, one fewer than "</row>" has, so a tag split across
            // two pieces is still found.
            searched = pending.size() >= 5 ? pending.size() - 5 : 0;
        }
        // A sheet with no complete row never sets the column.
        if (!column) {
            error = "has no " + title + " column";
            return false;
        }
        return true;
    }
}

}  // namespace lanyi
