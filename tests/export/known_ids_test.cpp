// The ids of earlier exports: read back from our own files and from the
// shapes a spreadsheet saves them in.
#include "export/known_ids.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "export/export_csv.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

class KnownIds : public ::testing::Test {
protected:
    KnownIds() {
        folder_ = std::filesystem::temp_directory_path() / ("known-ids-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    ~KnownIds() override { std::filesystem::remove_all(folder_); }
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(KnownIds, IdsOfOurOwnExportReadBack) {
    ResultList list;
    for (const char* id : {"hua-guang", "-dash", "=x", "a,b", "q\"uote", "7"}) list.append_company(GbkText(id), gbk("公司"));
    list.append_company(GbkText(), gbk("没有号"));
    const std::string path = (folder_ / "earlier.csv").string();
    ASSERT_TRUE(write_csv_file(list, path).ok());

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

TEST_F(KnownIds, AFileWithoutIdsIsAnError) {
    std::unordered_set<std::string> ids;
    std::string error;
    EXPECT_FALSE(read_known_ids(write("names.csv", "name,phone\r\nx,1\r\n"), ids, error));
    EXPECT_NE(error.find("no ID column"), std::string::npos) << error;
    EXPECT_FALSE(read_known_ids(write("empty.csv", ""), ids, error));
    EXPECT_FALSE(read_known_ids((folder_ / "absent.csv").string(), ids, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_TRUE(ids.empty());
}

}  // namespace
}  // namespace lanyi
