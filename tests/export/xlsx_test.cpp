/*
 * Tests the stored (uncompressed) ZIP writer and the XLSX writer built on it by reading their
 * output back independently. read_stored_zip walks an archive as a spreadsheet would: from the end
 * record, through the central directory, to each local header. Along the way it checks that the
 * headers agree and that every entry's bytes match the CRC computed by slow_crc32. StoredZipWriter
 * sends each piece of output to a sink callback, which returns false to stop. Tests cover whole
 * and piecewise entries, refusals that stick and the entry-count cap. The XLSX tests pin cell text
 * escaping, the cell length limit, the sheet's rows and column widths, and the exact bytes of one
 * workbook.
 */
#include "export/xlsx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export/stored_zip.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

// A bit-at-a-time CRC-32, independent of the table the writer uses.
std::uint32_t slow_crc32(std::string_view bytes) {
    // Reflected CRC-32: start from all ones and shift each bit out from the low end. When the bit
    // is 1, fold in the reversed polynomial, then invert at the end. "123456789" gives 0xCBF43926.
    std::uint32_t c = 0xFFFFFFFFu;
    for (char b : bytes) {
        c ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // Little-endian read of 1, 2 or 4 bytes: the highest-addressed byte is taken first and shifted
    // up as lower ones follow, so bytes 01 02 read as 0x0201. at() throws rather than reading past
    // the string.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s.at(at + i));
    return v;
}

struct ZipEntry {
    std::string name;
    std::string bytes;
    friend bool operator==(const ZipEntry&, const ZipEntry&) = default;
};

// Reads an archive of stored entries the way a spreadsheet does, through the
// central directory, and checks every local header and CRC against it.
std::vector<ZipEntry> read_stored_zip(const std::string& zip) {
    std::vector<ZipEntry> entries;
    // The reader assumes no archive comment, so the 22-byte end record must sit at the very end. A
    // shorter string cannot hold one.
    if (zip.size() < 22 || le(zip, zip.size() - 22, 4) != 0x06054b50) {
        ADD_FAILURE() << "no end record at the end";
        return entries;
    }
    const std::size_t end = zip.size() - 22;
    // Offset 10 holds the total entry count and offset 8 the count on this disk. A single-disk
    // archive has them equal.
    const std::uint32_t count = le(zip, end + 10, 2);
    EXPECT_EQ(le(zip, end + 8, 2), count);
    // Offset 16 is where the central directory starts and offset 12 is its size, so the directory
    // must end exactly at the end record.
    std::size_t at = le(zip, end + 16, 4);
    EXPECT_EQ(at + le(zip, end + 12, 4), end) << "the directory ends where the end record starts";
    for (std::uint32_t i = 0; i < count; ++i) {
        EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
        const std::uint32_t crc = le(zip, at + 16, 4), size = le(zip, at + 24, 4);
        // Each directory header gives the CRC at 16, compressed size at 20, stored size at 24,
        // name length at 28 and the local header's offset at 42. Method 0 at offset 10 means
        // stored, so both sizes must match.
        const std::size_t name_bytes = le(zip, at + 28, 2), local = le(zip, at + 42, 4);
        EXPECT_EQ(le(zip, at + 10, 2), 0u) << "stored";
        EXPECT_EQ(le(zip, at + 20, 4), size);
        const std::string name = zip.substr(at + 46, name_bytes);
        EXPECT_EQ(le(zip, local, 4), 0x04034b50u) << name;
        // From "version needed" to the extra field's length, as the directory has it.
        EXPECT_EQ(zip.substr(local + 4, 26), zip.substr(at + 6, 26)) << name;
        // Steps to the next directory header: 46 fixed bytes, then the name, the extra field
        // (length at 30) and the comment (length at 32).
        at += 46 + name_bytes + le(zip, at + 30, 2) + le(zip, at + 32, 2);
        EXPECT_EQ(zip.substr(local + 30, name_bytes), name);
        // The data start after the 30-byte local header, its name and its own extra field, whose
        // length sits at local + 28.
        const std::string bytes = zip.substr(local + 30 + name_bytes + le(zip, local + 28, 2), size);
        EXPECT_EQ(slow_crc32(bytes), crc) << name;
        entries.push_back({name, bytes});
    }
    return entries;
}

std::string write_zip(const std::vector<ZipEntry>& entries) {
    std::string out;
    // The sink appends each piece and always accepts, so out ends up holding the whole archive.
    StoredZipWriter zip([&](std::string_view piece) {
        out += piece;
        return true;
    });
    for (const ZipEntry& e : entries) EXPECT_TRUE(zip.add(e.name, e.bytes));
    EXPECT_TRUE(zip.finish());
    return out;
}

TEST(StoredZip, EntriesReadBackThroughTheDirectory) {
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
    // Passing an earlier CRC continues it, so two calls over a split must equal one call over the
    // joined bytes.
    EXPECT_EQ(crc32("6789", crc32("12345")), 0xCBF43926u);

    std::string binary;
    for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
    // Covers every byte value, a name with a folder in it, and an empty entry.
    const std::vector<ZipEntry> entries = {{"a.txt", "hello"}, {"dir/b.bin", binary}, {"empty", ""}};
    const std::string zip = write_zip(entries);
    EXPECT_EQ(read_stored_zip(zip), entries);
    // No entries and no directory leave only the 22-byte end record.
    EXPECT_EQ(write_zip({}).size(), 22u);  // an empty archive is its end record
}

TEST(StoredZip, RefusesWhatItCannotWriteAndStaysRefused) {
    int calls = 0;
    StoredZipWriter failing([&](std::string_view) { return ++calls < 2; });
    // The sink accepts its first call and refuses from the second on. The header is accepted, the
    // bytes are refused, and the add fails.
    EXPECT_FALSE(failing.add("a", "bytes"));  // the header goes out, the bytes do not
    EXPECT_FALSE(failing.add("b", "bytes"));
    EXPECT_FALSE(failing.finish());
    // After the refusal the writer never calls the sink again: the second add and finish fail
    // without writing.
    EXPECT_EQ(calls, 2);

    // More entries than the end record can count without ZIP64.
    std::uint64_t written = 0;
    StoredZipWriter many([&](std::string_view piece) {
        written += piece.size();
        return true;
    });
    int added = 0;
    while (added < 70000 && many.add("x", "")) ++added;
    // The loop stops at the first refusal, after 65534 accepted entries. The 70000 bound only
    // keeps it finite.
    EXPECT_EQ(added, 0xFFFE);
    const std::uint64_t before = written;
    EXPECT_FALSE(many.add("x", ""));
    EXPECT_FALSE(many.finish());
    // The refused add and the failed finish write nothing, not even a header.
    EXPECT_EQ(written, before);

    StoredZipWriter unnamed([](std::string_view) { return true; });
    // An entry with an empty name is refused.
    EXPECT_FALSE(unnamed.add("", "bytes"));
}

// An entry handed on in pieces reads back as one added whole; pieces that
// differ from the size and CRC its header gave are refused.
TEST(StoredZip, EntryInPiecesMustMatchWhatItsHeaderSaid) {
    const std::string bytes = "first piece, second piece";
    // Makes a writer callback that hands the given bytes to the sink in two calls, split after the
    // fifth byte, and stops if the first call is refused.
    const auto in_pieces = [&](std::string_view sent) {
        return [sent](const StoredZipWriter::Sink& sink) {
            return sink(sent.substr(0, 5)) && sink(sent.substr(5));
        };
    };
    std::string out;
    StoredZipWriter zip([&](std::string_view piece) {
        out += piece;
        return true;
    });
    EXPECT_TRUE(zip.add("a", "x"));
    EXPECT_TRUE(zip.add("b", bytes.size(), crc32(bytes), in_pieces(bytes)));
    EXPECT_TRUE(zip.finish());
    // A piecewise entry with the right size and CRC yields exactly the same archive as adding it
    // whole.
    EXPECT_EQ(out, write_zip({{"a", "x"}, {"b", bytes}}));

    struct Case {
        const char* what;
        std::string sent;
    } cases[] = {
        {"fewer bytes", bytes.substr(1)}, {"more bytes", bytes + "!"}, {"other bytes", "FIRST piece, second piece"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StoredZipWriter refusing([](std::string_view) { return true; });
        EXPECT_FALSE(refusing.add("b", bytes.size(), crc32(bytes), in_pieces(c.sent)));
        // Once an entry has been refused, finish fails too.
        EXPECT_FALSE(refusing.finish());
    }
}

// Markup characters are escaped but quotes are not, as the text sits in element content. A
// carriage return becomes a character reference, and leading or trailing whitespace adds
// xml:space. Control characters use the _xHHHH_ escape. A literal underscore becomes _x005F_ only
// where a well-formed _xHHHH_ follows it, and malformed forms pass through unchanged.
TEST(XlsxText, CellsAsTheSheetHoldsThem) {
    const struct {
        GbkText cell;
        std::string element;
    } cases[] = {
        {gbk(""), "<t></t>"},
        {gbk("02160274029"), "<t>02160274029</t>"},
        {gbk("华光电子"), "<t>华光电子</t>"},
        {gbk("=SUM(A1:A9)"), "<t>=SUM(A1:A9)</t>"},  // no guard: a text cell never runs
        {gbk("<b>&amp;</b>"), "<t>&lt;b&gt;&amp;amp;&lt;/b&gt;</t>"},
        {gbk("say \"hi\", 'x'"), "<t>say \"hi\", 'x'</t>"},
        {gbk("l1\r\nl2\tx"), "<t>l1&#13;\nl2\tx</t>"},
        {gbk(" lead"), "<t xml:space=\"preserve\"> lead</t>"},
        {gbk("trail\n"), "<t xml:space=\"preserve\">trail\n</t>"},
        {gbk("a b"), "<t>a b</t>"},
        {gbk("x\x01y\x1B[0m\x7F"), "<t>x_x0001_y_x001B_[0m\x7F</t>"},
        {gbk("_x0041_ _x00e9_"), "<t>_x005F_x0041_ _x005F_x00e9_</t>"},
        {gbk("_x41_ _x00G1_ _X0041_ __x0041"), "<t>_x41_ _x00G1_ _X0041_ __x0041</t>"},
        {GbkText("\x84\x31\xA4\x38|\x84\x31\xA4\x39"), "<t>_xFFFE_|_xFFFF_</t>"},  // GB18030 for U+FFFE, U+FFFF
        {GbkText("\x95\x32\x82\x36"), "<t>\xF0\xA0\x80\x80</t>"},                   // U+20000
        {GbkText("a\x81"), "<t>a\xEF\xBF\xBD</t>"},                                  // a cut character
    };
    for (const auto& c : cases) EXPECT_EQ(xlsx_text_element(c.cell), c.element) << c.element;
}

TEST(XlsxText, LongCellsStopAtTheCellLimit) {
    // Length is counted in UTF-16 units, so a character outside the BMP counts as two.
    const std::size_t limit = kXlsxMaxCellUnits;
    const std::string a(limit, 'a');
    const std::string wide_gbk = "\x95\x32\x82\x36", wide = "\xF0\xA0\x80\x80";  // U+20000: two units
    // With limit L, L-1 a's plus a two-unit character would make L+1, so the character is dropped
    // whole rather than split. L-2 a's plus it is exactly L and is kept. A trailing space keeps L
    // units even though the element gains xml:space.
    const struct {
        std::string cell, kept;  // GBK, UTF-8
    } cases[] = {
        {a, a},
        {a + "b", a},
        {a.substr(1) + wide_gbk, a.substr(1)},
        {a.substr(2) + wide_gbk, a.substr(2) + wide},
        {a.substr(1) + " ", a.substr(1) + " "},
    };
    for (const auto& c : cases) {
        const std::string element = xlsx_text_element(GbkText(c.cell));
        // Skips the opening tag whatever its attributes, along with the four bytes of the closing
        // </t>.
        const auto open = element.find('>') + 1;
        EXPECT_EQ(element.substr(open, element.size() - open - 4), c.kept) << c.cell.size();
    }
}

std::string workbook_of(const ResultList& list) {
    std::string out;
    // Collects the workbook through an always-accepting sink. A false result from write_xlsx
    // records a test failure.
    EXPECT_TRUE(write_xlsx(list, [&](std::string_view piece) {
        out += piece;
        return true;
    }));
    return out;
}

std::string cell(const char* ref, const std::string& text) {
    // Every cell is written as an inline string with style 1.
    return std::string("<c r=\"") + ref + "\" s=\"1\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// The sheet goes out a block of rows at a time, after a first pass that
// only counts its size and CRC: a list of several blocks reads back whole.
TEST(Xlsx, SheetOfManyBlocksReadsBackWhole) {
    ResultList list;
    // 700 companies plus the header row make 701 rows.
    for (int i = 0; i < 700; ++i) list.append_company(GbkText("id" + std::to_string(i)), gbk("某公司"));
    const std::vector<ZipEntry> entries = read_stored_zip(workbook_of(list));
    ASSERT_EQ(entries.size(), 6u);
    const std::string& sheet = entries.back().bytes;
    std::size_t rows = 0;
    for (std::size_t at = sheet.find("<row "); at != std::string::npos; at = sheet.find("<row ", at + 1)) ++rows;
    EXPECT_EQ(rows, 701u);
    // Row 258 holds the 257th company, one more than its row number minus the header. This checks
    // that rows 257 and 258 run on with nothing lost or repeated between them.
    EXPECT_NE(sheet.find(cell("B257", "id255") + cell("C257", "某公司") + "</row><row r=\"258\">" + cell("A258", "257")),
              std::string::npos);
    // The last company's row is followed directly by the end of the sheet.
    EXPECT_NE(sheet.find(cell("B701", "id699") + cell("C701", "某公司") + "</row></sheetData></worksheet>"),
              std::string::npos);
}

TEST(Xlsx, WorkbookOfTextCells) {
    ResultList list;
    list.append_company(GbkText("a1"), gbk("甲公司"));
    list.append_company(GbkText("b2"), gbk("=乙"));
    list.append_company(GbkText("c3"), gbk("丙公司"));
    list.set_cell(0, kColMobile, GbkText("02160274029"));
    // The third company's cells are emptied while it stays in the list.
    list.set_cells(list.key_of(2), 0, std::vector<GbkText>(kColumnCount));  // cleared, not yet removed

    const std::string zip = workbook_of(list);
    const std::vector<ZipEntry> entries = read_stored_zip(zip);
    std::vector<std::string> names;
    for (const ZipEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                               "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                               "xl/worksheets/sheet1.xml"}));
    ASSERT_EQ(entries.size(), 6u);
    const std::string& sheet = entries.back().bytes;
    EXPECT_NE(sheet.find("<row r=\"1\">" + cell("A1", "序") + cell("B1", "ID") + cell("C1", "公司名")),
              std::string::npos);
    EXPECT_NE(sheet.find(cell("J1", "地址") + "</row>"), std::string::npos);
    // Empty cells are left out entirely: there is no D2 between C2 and E2.
    EXPECT_NE(sheet.find("<row r=\"2\">" + cell("A2", "1") + cell("B2", "a1") + cell("C2", "甲公司") +
                         cell("E2", "02160274029") + "</row>"),
              std::string::npos);
    EXPECT_NE(sheet.find("<row r=\"3\">" + cell("A3", "2") + cell("B3", "b2") + cell("C3", "=乙") + "</row>"),
              std::string::npos);
    // The cleared company still takes a row, but the row has no cells, not even its sequence
    // number.
    EXPECT_NE(sheet.find("<row r=\"4\"></row></sheetData>"), std::string::npos);
    // The columns as wide as the window's (pixels over 7), the id, hidden there, wide enough for its digits.
    EXPECT_NE(sheet.find("<cols><col min=\"1\" max=\"1\" width=\"7.86\" customWidth=\"1\"/>"
                         "<col min=\"2\" max=\"2\" width=\"12.86\" customWidth=\"1\"/>"
                         "<col min=\"3\" max=\"3\" width=\"28.57\" customWidth=\"1\"/>"),
              std::string::npos);
    // At 7 pixels per unit, 7.86 is 55 pixels, 28.57 is 200 and 17.14 is 120.
    EXPECT_NE(sheet.find("<col min=\"10\" max=\"10\" width=\"17.14\" customWidth=\"1\"/></cols><sheetData>"),
              std::string::npos);
    // entries[4] is styles.xml, and built-in number format 49 is the text format.
    EXPECT_NE(entries[4].bytes.find("<xf numFmtId=\"49\""), std::string::npos);

    // Nothing in the bytes depends on the time or the machine: this is the
    // workbook every build writes for this list.
    EXPECT_EQ(workbook_of(list), zip);
    // Pinning the size and CRC catches any change in the bytes, including changes the reader above
    // would still accept.
    EXPECT_EQ(zip.size(), 4903u);
    EXPECT_EQ(crc32(zip), 0x9E03ABD2u);

    // An empty list still writes all six parts, but its sheet has no rows, not even the header.
    const std::vector<ZipEntry> empty = read_stored_zip(workbook_of(ResultList()));
    ASSERT_EQ(empty.size(), 6u);
    EXPECT_NE(empty.back().bytes.find("<sheetData></sheetData>"), std::string::npos);
}

}  // namespace
}  // namespace lanyi
