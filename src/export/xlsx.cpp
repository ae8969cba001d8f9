/*
 * Writes a result list as an xlsx workbook: a stored zip of five fixed XML parts and one
 * worksheet. Every non-empty cell is an inline string in cell format 1. write_xlsx runs
 * write_sheet twice, first into a counter for the size and CRC the zip header needs, then into the
 * zip itself, so the sheet is never held whole. write_sheet builds rows with append_row, which
 * names cells with append_column_name and escapes values with append_text_element.
 */
#include "export/xlsx.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "export/stored_zip.h"
#include "text/code_page.h"

namespace lanyi {

namespace {

// xml_part puts this declaration before each fixed part, and write_sheet starts the sheet with it.
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

constexpr std::string_view kContentTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

constexpr std::string_view kPackageRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/>"
    "</Relationships>";

constexpr std::string_view kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
    "</workbook>";

constexpr std::string_view kWorkbookRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/>"
    "</Relationships>";

// Cell format 1 is number format 49, "@": text.
constexpr std::string_view kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/><family val=\"2\"/><charset val=\"134\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

constexpr std::string_view kSheetStart =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
constexpr std::string_view kSheetEnd = "</sheetData></worksheet>";

// The columns as wide as the window shows them, so that names and addresses
// are readable when the workbook opens: a width counts characters of about 7
// pixels. The id, hidden in the window, gets room for its digits.
void append_column_widths(std::string& out, int columns) {
    constexpr int kCharacterPixels = 7;
    constexpr int kIdPixels = 90;
    out += "<cols>";
    for (int c = 0; c < columns; ++c) {
        // Added columns past kColumnCount, and columns the window gives no width, get the id's 90
        // pixels.
        int pixels = c < kColumnCount ? kColumnPixels[c] : 0;
        if (pixels <= 0) pixels = kIdPixels;
        // The width is rounded to hundredths of a character: 90 pixels give (9000 + 3) / 7 = 1286,
        // written as "12.86".
        const int hundredths = (pixels * 100 + kCharacterPixels / 2) / kCharacterPixels;
        const std::string number = std::to_string(c + 1);
        out += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"" + std::to_string(hundredths / 100) + "." +
               std::to_string(hundredths % 100 / 10) + std::to_string(hundredths % 10) + "\" customWidth=\"1\"/>";
    }
    out += "</cols>";
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_x" four hex digits "_", which a spreadsheet would decode.
bool starts_escape(std::string_view s) {
    return s.size() >= 7 && s[0] == '_' && s[1] == 'x' && is_hex(s[2]) && is_hex(s[3]) && is_hex(s[4]) &&
           is_hex(s[5]) && s[6] == '_';
}

void append_escape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "_x";
    // Four uppercase hex digits, high nibble first: code 1 gives "_x0001_".
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
    out += '_';
}

// Bytes of the UTF-8 sequence a lead byte starts; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
    // Leads 0xC0, 0xC1, 0xF5 and above, and continuation bytes, all count as single bytes.
    if (lead >= 0xF5) return 1;
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC2) return 2;
    return 1;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void append_text_element(std::string& out, const GbkText& cell) {
    const std::string utf8 = gbk_to_utf8(cell);
    std::string_view text = utf8;
    // Cut at the unit limit first, so the check for edge spaces sees what is kept.
    std::size_t units = 0, kept = 0;
    while (kept < text.size()) {
        // min keeps a sequence cut short at the end of the text from reading past it.
        const std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text[kept])), text.size() - kept);
        // A 4-byte sequence is a character outside the BMP, which takes two UTF-16 units. The
        // limit is counted in those units, and the cut falls only between sequences.
        units += len == 4 ? 2 : 1;
        if (units > kXlsxMaxCellUnits) break;
        kept += len;
    }
    text = text.substr(0, kept);

    // xml:space="preserve" is added only when the text starts or ends with white space, so readers
    // keep those edge spaces.
    out += !text.empty() && (is_xml_space(text.front()) || is_xml_space(text.back()))
               ? "<t xml:space=\"preserve\">"
               : "<t>";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        const std::size_t len = std::min(sequence_length(byte), text.size() - i);
        // A raw CR would become LF under an XML parser's line-end handling, so it is written as a
        // character reference. Other control characters below 0x20, except tab and LF, cannot
        // appear in XML 1.0, so they take the spreadsheet's _xHHHH_ form. A literal "_x0041_"
        // would be decoded, so its underscore becomes "_x005F_". For EF BF BE, the low six bits,
        // 0x3E, give 0xFFFE.
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '\r') out += "&#13;";
        else if (byte < 0x20 && c != '\t' && c != '\n') append_escape(out, byte);
        else if (c == '_' && starts_escape(text.substr(i))) append_escape(out, '_');
        else if (len == 3 && text.compare(i, 2, "\xEF\xBF") == 0 && static_cast<unsigned char>(text[i + 2]) >= 0xBE)
            append_escape(out, 0xFFC0u | (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));  // U+FFFE, U+FFFF
        else out.append(text.substr(i, len));
        i += len;
    }
    out += "</t>";
}

// "A" for column 0, "Z" for 25, "AA" for 26.
void append_column_name(std::string& out, int column) {
    char letters[4];
    int n = 0;
    // The letters count in bijective base 26: column 27 starts at c = 28, giving B and then A,
    // read back as "AB".
    for (int c = column + 1; c > 0 && n < 4; c = (c - 1) / 26) letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0) out += letters[--n];
}

// Cells is any range of GbkText, either the title vector or a row from visit_rows; More holds the
// added columns, which follow them.
template <class Cells, class More = std::span<const GbkText>>
void append_row(std::string& out, int row_number, const Cells& cells, const More& more = {}) {
    const std::string number = std::to_string(row_number);
    out += "<row r=\"";
    out += number;
    out += "\">";
    int column = 0;
    const auto append_cell = [&](const GbkText& cell) {
        // An empty cell is left out, but column still advances, so the cells after it keep their
        // letters.
        if (!cell.empty()) {
            out += "<c r=\"";
            append_column_name(out, column);
            out += number;
            // s="1" picks cell format 1 in kStyles, the text format.
            out += "\" s=\"1\" t=\"inlineStr\"><is>";
            append_text_element(out, cell);
            out += "</is></c>";
        }
        ++column;
    };
    for (const GbkText& cell : cells) append_cell(cell);
    for (const GbkText& cell : more) append_cell(cell);
    out += "</row>";
}

using Sink = std::function<bool(std::string_view)>;

// The sheet's XML, handed to `write` a block of rows at a time; false when
// `write` fails or the list has more rows than a sheet holds.
bool write_sheet(const ResultList& list, const AddedColumns* added, const Sink& write) {
    const std::span<const GbkText> added_titles =
        added ? std::span<const GbkText>(added->titles) : std::span<const GbkText>();
    std::string sheet(kXmlDeclaration);
    sheet += kSheetStart;
    const int columns = list.column_count();
    // Widths are written even when the list has no rows.
    if (columns > 0) append_column_widths(sheet, columns + static_cast<int>(added_titles.size()));
    sheet += "<sheetData>";
    // A list with no rows, or with no columns, gives a sheet with no rows at all, not even the
    // titles.
    if (columns > 0 && list.row_count() > 0) {
        std::vector<GbkText> titles;
        for (int c = 0; c < columns; ++c) titles.push_back(list.column_title(c));
        append_row(sheet, 1, titles, added_titles);
        // Each block of up to 256 rows is handed to write and the buffer cleared, so memory holds
        // one block at a time.
        constexpr int kBlockRows = 256;
        for (int first = 0;;) {
            const int visited = list.visit_rows(first, kBlockRows, [&](const auto& row) {
                // first counts the rows visited so far: this row's index is first - 1 and its
                // sheet row first + 1, since the titles are row 1.
                ++first;
                if (first < kXlsxMaxRows)
                    append_row(sheet, first + 1, row, added ? added->cells(first - 1) : std::span<const GbkText>());
            });
            // This check comes before the block is written, so a sheet past its limit fails
            // without writing that block.
            if (first >= kXlsxMaxRows) return false;
            // The loop ends only when visit_rows gives no row; the cleared buffer then carries
            // just the closing tags.
            if (visited == 0) break;
            if (!write(sheet)) return false;
            sheet.clear();
        }
    }
    sheet += kSheetEnd;
    return write(sheet);
}

std::string xml_part(std::string_view body) {
    std::string part(kXmlDeclaration);
    part += body;
    return part;
}

}  // namespace

std::string xlsx_text_element(const GbkText& cell) {
    std::string out;
    append_text_element(out, cell);
    return out;
}

bool write_xlsx(const ResultList& list, const std::function<bool(std::string_view)>& write,
                const AddedColumns* added) {
    // A stored entry's size and CRC precede its bytes: the sheet is made
    // twice, first only to count them, so that it is never held whole. A
    // list changed between the two makes the pieces differ from the count,
    // and the zip writer refuses the entry.
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    // A list too long for a sheet fails in this counting pass, before the zip writer emits any
    // byte.
    const bool fits = write_sheet(list, added, [&](std::string_view piece) {
        size += piece.size();
        crc = crc32(piece, crc);
        return true;
    });
    if (!fits) return false;
    StoredZipWriter zip(write);
    // The parts are written in this order; the first failure stops the chain, and the archive is
    // left without its directory.
    return zip.add("[Content_Types].xml", xml_part(kContentTypes)) &&
           zip.add("_rels/.rels", xml_part(kPackageRelations)) &&
           zip.add("xl/workbook.xml", xml_part(kWorkbook)) &&
           zip.add("xl/_rels/workbook.xml.rels", xml_part(kWorkbookRelations)) &&
           zip.add("xl/styles.xml", xml_part(kStyles)) &&
           zip.add("xl/worksheets/sheet1.xml", size, crc, [&](const Sink& sink) { return write_sheet(list, added, sink); }) &&
           zip.finish();
}

}  // namespace lanyi
