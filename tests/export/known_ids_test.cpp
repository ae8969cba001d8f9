// The ids of earlier exports: read back from our own files and from the
// shapes a spreadsheet saves them in.
#include "export/known_ids.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "export/export_csv.h"
#include "export/stored_zip.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

// Provides a scratch folder named by process id under the temp folder and removes it with its
// contents at the end. write() stores bytes as a file there and returns the path.
class KnownIds : public ::testing::Test {
protected:
    KnownIds() {
        folder_ = std::filesystem::temp_directory_path() / ("known-ids-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~KnownIds() override { std::filesystem::remove_all(folder_); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        // Binary mode keeps CR LF and every other byte exactly as given, on every platform.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path folder_;
};

// Ids that a CSV writer has to quote or guard (a leading - or =, a comma, a quote) must come back
// exactly as they were. The company with no id adds nothing.
TEST_F(KnownIds, IdsOfOurOwnExportReadBack) {
    ResultList list;
    for (const char* id : {"hua-guang", "-dash", "=x", "a,b", "q\"uote", "7"}) list.append_company(GbkText(id), gbk("公司"));
    list.append_company(GbkText(), gbk("没有号"));
    const std::string path = (folder_ / "earlier.csv").string();
    ASSERT_TRUE(write_csv_file(list, path).ok());

    // read_known_ids adds to the set it is given, so an id already there stays.
    std::unordered_set<std::string> ids{"kept-from-before"};
    std::string error;
    ASSERT_TRUE(read_known_ids(path, ids, error)) << error;
    EXPECT_EQ(ids, (std::unordered_set<std::string>{"kept-from-before", "hua-guang", "-dash", "=x", "a,b",
                                                    "q\"uote", "7"}));
}

TEST_F(KnownIds, OtherShapesOfTheSameFile) {
    const std::string header_gbk = gbk("序,ID,公司名").str();
    struct Case {
        const char* what;
        std::string bytes;
        std::unordered_set<std::string> ids;
    };
    // The ID column is found by its header text wherever it stands, with surrounding spaces
    // trimmed, even inside quotes. A row too short to reach the column, or with that field empty,
    // adds no id. A quoted field may span lines without splitting its record.
    const Case cases[] = {
        {"UTF-8 with a mark, LF ends, no end on the last line",
         "\xEF\xBB\xBF" "序,ID,公司名\n1,a1,甲\n2,b2,乙", {"a1", "b2"}},
        {"the column elsewhere, spaces around, quoted", "ID ,x\r\n\" c3 \",1\r\n,2\r\n", {"c3"}},
        {"short rows", header_gbk + "\r\n1\r\n2,d4\r\n", {"d4"}},
        {"a quoted field across lines", header_gbk + "\r\n1,e5,\"two\r\nlines\"\r\n2,f6,x\r\n", {"e5", "f6"}},
    };
    for (const Case& c : cases) {
        std::unordered_set<std::string> ids;
        std::string error;
        EXPECT_TRUE(read_known_ids(write("shape.csv", c.bytes), ids, error)) << c.what << ": " << error;
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

// Each unreadable case returns false with a message, and none of them adds an id to the set.
TEST_F(KnownIds, AFileWithoutIdsIsAnError) {
    std::unordered_set<std::string> ids;
    std::string error;
    EXPECT_FALSE(read_known_ids(write("names.csv", "name,phone\r\nx,1\r\n"), ids, error));
    EXPECT_NE(error.find("no ID column"), std::string::npos) << error;
    // An empty file has no header, so it fails like a file without an ID column.
    EXPECT_FALSE(read_known_ids(write("empty.csv", ""), ids, error));
    EXPECT_FALSE(read_known_ids((folder_ / "absent.csv").string(), ids, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_TRUE(ids.empty());
}

// Spreadsheets and other tools save the same ids with other line ends and
// quotes; each shape gives every id, read in one piece or byte by byte.
TEST_F(KnownIds, LineEndsMarksAndQuotesOfEveryShape) {
    // Each case gives the records read_csv_records must return. Outside quotes, CR, LF and CR LF
    // each end a record, and an empty line is an empty record. Inside quotes, each of them stays
    // as data.
    const struct {
        const char* what;
        std::string text;
        std::vector<CsvFields> records;
    } cases[] = {
        {"CR LF", "ID,n\r\na,1\r\nb,2\r\n", {{"ID", "n"}, {"a", "1"}, {"b", "2"}}},
        {"LF", "ID,n\na,1\nb,2", {{"ID", "n"}, {"a", "1"}, {"b", "2"}}},
        {"CR alone", "ID,n\ra,1\rb,2\r", {{"ID", "n"}, {"a", "1"}, {"b", "2"}}},
        {"mixed, blank lines kept", "ID\r\n\ra\n\r\nb", {{"ID"}, {""}, {"a"}, {""}, {"b"}}},
        {"quoted line ends of each kind", "ID,n\r\"x\ry\",\"p\r\nq\"\n", {{"ID", "n"}, {"x\ry", "p\r\nq"}}},
        {"a quote inside a plain field", "ID\nab\"c\n", {{"ID"}, {"ab\"c"}}},
        {"doubled quotes", "ID\n\"a\"\"b\"\n", {{"ID"}, {"a\"b"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_csv_records(c.text), c.records) << c.what;
        std::vector<CsvFields> by_byte;
        // Feeding one byte at a time splits every CR LF across two calls, yet the records must
        // match the one-piece read, so a split pair still ends only one record.
        CsvRecordReader reader([&](const CsvFields& fields, std::size_t) {
            by_byte.push_back(fields);
            return true;
        });
        for (char b : c.text) reader.feed(std::string_view(&b, 1));
        // finish() delivers the last record when the text does not end in a line end, as in the LF
        // case.
        reader.finish();
        EXPECT_EQ(by_byte, c.records) << c.what << ", byte by byte";
        // No case here has a quote out of place, so none should be counted as stray.
        EXPECT_EQ(reader.stray_quotes(), 0u) << c.what;
    }
}

// One stray quote does not hide the lines after it: its own line is read
// with the quote as a plain character, and the read names that line.
TEST_F(KnownIds, AStrayQuoteCostsItsOwnLineAtMostAndIsReportedWithItsLine) {
    const auto file_of = [](int stray_line, const std::string& stray) {
        std::string text = "\xEF\xBB\xBF" "序,ID,公司名\n";
        for (int line = 2; line <= 201; ++line) {
            const std::string id = "id" + std::to_string(line);
            text += line == stray_line ? stray + "," + id + ",x\n" : std::to_string(line) + "," + id + ",甲\n";
        }
        return text;
    };
    const struct {
        const char* what;
        int line;
        std::string stray;
    } cases[] = {
        {"a quote that never closes", 3, "\"5"},
        {"a closing quote followed by more", 60, "\"5\"x"},
        {"on the last line", 201, "\"5"},
    };
    for (const auto& c : cases) {
        std::unordered_set<std::string> ids;
        std::string error;
        std::vector<std::string> warnings;
        ASSERT_TRUE(read_known_ids(write("stray.csv", file_of(c.line, c.stray)), ids, error, &warnings)) << error;
        // All 200 ids are found, the stray line's own id included, and exactly one warning names
        // that line.
        EXPECT_EQ(ids.size(), 200u) << c.what;
        EXPECT_TRUE(ids.count("id" + std::to_string(c.line))) << c.what;
        ASSERT_EQ(warnings.size(), 1u) << c.what;
        EXPECT_NE(warnings[0].find("line " + std::to_string(c.line) + ":"), std::string::npos) << warnings[0];
    }
}

// Our own exports of every type give their ids back; a workbook a
// spreadsheet saved (compressed) is refused with a word on what to do.
TEST_F(KnownIds, EveryExportTypeOfOursReadsBack) {
    // 300 plain ids plus -1-1, which the CSV cell guard would prefix, must all come back exactly
    // as written in every type.
    ResultList list;
    for (int i = 0; i < 300; ++i) list.append_company(GbkText("c" + std::to_string(i)), gbk("公司"));
    list.append_company(GbkText("-1-1"), gbk("算式"));
    for (ExportFormat format : {ExportFormat::CsvGbk, ExportFormat::CsvUtf8, ExportFormat::Xlsx}) {
        const std::string path = (folder_ / (format == ExportFormat::Xlsx ? "own.xlsx" : "own.csv")).string();
        ASSERT_TRUE(write_csv_file(list, path, format).ok());
        std::unordered_set<std::string> ids;
        std::string error;
        ASSERT_TRUE(read_known_ids(path, ids, error)) << static_cast<int>(format) << ": " << error;
        EXPECT_EQ(ids.size(), 301u) << static_cast<int>(format);
        EXPECT_TRUE(ids.count("c299") && ids.count("-1-1")) << static_cast<int>(format);
    }

    std::string zipped;
    // A zip is built with the stored writer and then marked deflated, so the read meets a
    // compressed workbook and must refuse it with advice.
    StoredZipWriter zip([&](std::string_view bytes) {
        zipped += bytes;
        return true;
    });
    ASSERT_TRUE(zip.add("[Content_Types].xml", "<Types/>") && zip.finish());
    zipped[8] = 8;  // the first entry's method: deflated
    std::unordered_set<std::string> ids;
    std::string error;
    EXPECT_FALSE(read_known_ids(write("saved.xlsx", zipped), ids, error));
    EXPECT_NE(error.find("save it as CSV"), std::string::npos) << error;
}

// A --known path that is no regular file is refused by its type, before any
// open that could wait (a FIFO with no writer would block for ever), and so
// is one naming the file --out is about to replace.
TEST_F(KnownIds, HostileFileTypesAndTheOutputFileAreRefused) {
    // Each case pairs a path with a phrase its refusal must contain. out stands as the --out file
    // for every check.
    std::filesystem::create_directory(folder_ / "dir");
    const std::string out = write("out.csv", "序,ID\r\n1,a\r\n");
    const std::string other = write("other.csv", "ID\r\nb\r\n");
    struct Case {
        std::string path;
        const char* reason;  // empty: accepted
    };
    // A path through "." still names the --out file, so the check compares files, not path text.
    std::vector<Case> cases = {
        {(folder_ / "dir").string(), "folder"},
        {(folder_ / "absent.csv").string(), "does not exist"},
        {out, "the file --out writes"},
        {(folder_ / "." / "out.csv").string(), "the file --out writes"},
        {other, ""},
    };
#ifdef _WIN32
    // On Windows, the NUL device is the path that is not a regular file.
    cases.push_back({"NUL", "not a regular file"});
#else
    const std::string fifo = (folder_ / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link to a folder is refused as a folder, so links are followed before the type is checked.
    // A hard link to out has another name but is the same file, so it is refused as --out.
    std::filesystem::create_directory_symlink(folder_ / "dir", folder_ / "dir-link");
    std::filesystem::create_symlink(out, folder_ / "out-link");
    std::filesystem::create_hard_link(out, folder_ / "out-hard");
    cases.push_back({fifo, "not a regular file"});
    cases.push_back({"/dev/null", "not a regular file"});
    cases.push_back({(folder_ / "dir-link").string(), "folder"});
    cases.push_back({(folder_ / "out-link").string(), "the file --out writes"});
    cases.push_back({(folder_ / "out-hard").string(), "the file --out writes"});
#endif
    for (const auto& c : cases) {
        const std::string problem = known_file_problem(c.path, out);
        if (*c.reason == 0) {
            EXPECT_EQ(problem, "") << c.path;
            continue;
        }
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.path << ": " << problem;
        if (std::string_view(c.reason) == "the file --out writes") continue;  // readable, refused only as --out
        std::unordered_set<std::string> ids;
        std::string error;
        // Every path refused by type must also fail read_known_ids with the same wording, so the
        // read applies the same check.
        EXPECT_FALSE(read_known_ids(c.path, ids, error)) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
    // A readable file is accepted when the --out file does not exist yet.
    EXPECT_EQ(known_file_problem(other, (folder_ / "new.csv").string()), "");
}

}  // namespace
}  // namespace lanyi
