/*
 * Checks ResultList, the table of harvested companies: dropping rows with blank ids and
 * renumbering the rest, clearing contacts, bounds on rows and columns, row keys that keep pointing
 * at the same company while rows move, the per-cell length cut, and one row per id under
 * concurrent appends. Rows are added through fill, whose names repeat the id, so a row that moves
 * can be seen to move whole. Keys come from key_of and are turned back into rows with index_of. A
 * removed or never-issued key gives -1, and writes through it are refused.
 */
#include <atomic>
#include <climits>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/text_ops.h"
#include "harvest/result_list.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// One row per id; the name repeats the id so the test sees whole rows move.
void fill(ResultList& list, const std::vector<std::string>& ids) {
    // append_company numbers each new row as it is added.
    for (const std::string& id : ids) list.append_company(gbk(id), gbk(id + "公司"));
}

// One compaction case: a name for the test, the ids filled in order, and the ids that must remain,
// in order.
struct CompactCase {
    const char* what;
    std::vector<std::string> ids;
    std::vector<std::string> kept;
};

class CompactListTest : public testing::TestWithParam<CompactCase> {};

TEST_P(CompactListTest, RemovesBlankIdsAndRenumbers) {
    const CompactCase& c = GetParam();
    ResultList list;
    fill(list, c.ids);
    // Every number cell is overwritten with "7" so that correct numbers afterwards can only come
    // from compact renumbering.
    for (int row = 0; row < list.row_count(); ++row) list.set_cell(row, kColNumber, GbkText("7"));

    list.compact();

    ASSERT_EQ(list.row_count(), static_cast<int>(c.kept.size()));
    for (int row = 0; row < list.row_count(); ++row) {
        SCOPED_TRACE(row);
        // Numbers run 1, 2, 3… by position after compaction, whatever they were before.
        EXPECT_EQ(list.get_cell(row, kColNumber), int_to_gbk(row + 1));
        EXPECT_EQ(list.get_cell(row, kColId), gbk(c.kept[row]));
        EXPECT_EQ(list.get_cell(row, kColName), gbk(c.kept[row] + "公司"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompactListTest,
    testing::Values(
        CompactCase{"blank_second_and_third", {"a", "", "", "d", "e"}, {"a", "d", "e"}},
        CompactCase{"two_blank_at_the_end", {"a", "b", "", ""}, {"a", "b"}},
        CompactCase{"blank_first", {"", "b"}, {"b"}},
        CompactCase{"ascii_spaces_only", {"a", "   ", "c"}, {"a", "c"}},
        CompactCase{"full_width_spaces_only", {"a", "\u3000\u3000", " \u3000 "}, {"a"}},
        CompactCase{"spaces_around_an_id_keep_it", {" x ", "\u3000y"}, {" x ", "\u3000y"}},
        CompactCase{"tab_is_no_space", {"\t", "a"}, {"\t", "a"}},
        CompactCase{"none_blank_only_renumbers", {"a", "b", "c"}, {"a", "b", "c"}},
        CompactCase{"all_blank", {"", " ", ""}, {}},
        CompactCase{"empty_list", {}, {}}),
    [](const testing::TestParamInfo<CompactCase>& info) { return std::string(info.param.what); });

TEST(ResultList, CompactRenumbersAfterADeletedRowThoughNoIdIsBlank) {
    ResultList list;
    fill(list, {"a", "b", "c", "d"});
    // Deleting row 1 leaves a, c, d numbered 1, 3, 4. Appending e then gives two rows numbered 4,
    // and compact must rewrite them to 1 through 4 even though no id is blank.
    list.delete_row(1);
    list.append_company(gbk("e"), gbk("e公司"));  // numbered 4 at its append
    list.compact();
    ASSERT_EQ(list.row_count(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_EQ(list.get_cell(row, kColNumber), int_to_gbk(row + 1)) << row;
}

TEST(ResultList, CompactKeepsTheContactsOfKeptRows) {
    ResultList list;
    // The blank first row is dropped, and the contact set on row 1 must move up with its row to
    // index 0.
    fill(list, {"", "b"});
    list.set_cell(1, kColMobile, GbkText("13800000000"));
    list.compact();
    EXPECT_EQ(list.get_cell(0, kColMobile), GbkText("13800000000"));
}

TEST(ResultList, ClearContactsEmptiesColumnsThreeToNineOnly) {
    ResultList list;
    fill(list, {"a", "b"});
    // Fills every column from kColContact to the last, so the check below covers exactly the
    // columns clear_contacts is meant to empty.
    for (int row = 0; row < 2; ++row)
        for (int col = kColContact; col < kColumnCount; ++col) list.set_cell(row, col, GbkText("x"));

    list.clear_contacts();

    ASSERT_EQ(list.row_count(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list.get_cell(row, kColNumber), int_to_gbk(row + 1));
        EXPECT_FALSE(list.get_cell(row, kColId).empty());
        EXPECT_FALSE(list.get_cell(row, kColName).empty());
        for (int col = kColContact; col < kColumnCount; ++col)
            EXPECT_TRUE(list.get_cell(row, col).empty()) << row << "," << col;
    }
}

TEST(ResultList, ClearListRemovesEveryRowAndRetiresTheirKeys) {
    ResultList list;
    fill(list, {"a", "b"});
    const RowKey old_key = list.key_of(0);
    list.delete_all_rows();
    EXPECT_EQ(list.row_count(), 0);
    EXPECT_EQ(list.index_of(old_key), -1);
    fill(list, {"c"});
    // A key retired by delete_all_rows is not handed out again, so writes through it keep failing
    // even after the list is refilled.
    EXPECT_NE(list.key_of(0), old_key) << "keys are never reused";
    EXPECT_FALSE(list.set_cell(old_key, kColContact, GbkText("x")));
}

TEST(ResultListBounds, CellsThatDoNotExistAreIgnored) {
    ResultList list;
    fill(list, {"a", "b"});
    // Negative, one-past-the-end and extreme rows and columns, including INT_MIN and INT_MAX, so
    // no bounds check can overflow.
    const std::pair<int, int> missing[] = {
        {-1, 0}, {2, 0}, {0, -1}, {0, kColumnCount}, {INT_MIN, 0}, {INT_MAX, INT_MAX},
    };
    for (const auto& [row, col] : missing) {
        list.set_cell(row, col, GbkText("x"));
        EXPECT_TRUE(list.get_cell(row, col).empty()) << row << "," << col;
    }
    for (int row : {-1, 2, INT_MIN, INT_MAX}) list.delete_row(row);
    EXPECT_EQ(list.row_count(), 2);
    EXPECT_EQ(list.get_cell(0, kColId), GbkText("a"));
    EXPECT_EQ(list.get_cell(1, kColId), GbkText("b"));
    // key_of a missing row gives 0, and index_of(0) below gives -1, so 0 never names a row.
    EXPECT_EQ(list.key_of(2), 0u);
    EXPECT_TRUE(list.row_cells(2).empty());

    // Titles exist only for columns 0 to 9; any other index gives an empty text.
    EXPECT_EQ(list.column_count(), 10);
    EXPECT_EQ(list.column_title(0), gbk("序"));
    EXPECT_EQ(list.column_title(9), gbk("地址"));
    EXPECT_TRUE(list.column_title(10).empty());
    EXPECT_TRUE(list.column_title(-1).empty());
}

TEST(ResultListKeys, KeysFollowTheirCompanyAcrossCompactionAndDeletes) {
    ResultList list;
    // After compaction, rows a, c and e sit at 0, 1 and 2, and the keys of the two blank rows
    // resolve to nothing.
    fill(list, {"a", "", "c", "", "e"});
    RowKey keys[5];
    for (int row = 0; row < 5; ++row) keys[row] = list.key_of(row);

    list.compact();

    EXPECT_EQ(list.index_of(keys[0]), 0);
    EXPECT_EQ(list.index_of(keys[2]), 1);
    EXPECT_EQ(list.index_of(keys[4]), 2);
    EXPECT_EQ(list.index_of(keys[1]), -1);
    EXPECT_FALSE(list.set_cell(keys[1], kColContact, GbkText("lost")));
    EXPECT_TRUE(list.get_cell(keys[3], kColId).empty());

    EXPECT_TRUE(list.set_cell(keys[4], kColContact, GbkText("e-person")));
    EXPECT_EQ(list.get_cell(2, kColContact), GbkText("e-person"));

    list.delete_row(0);
    EXPECT_EQ(list.index_of(keys[2]), 0);
    // set_cells writes consecutive columns from kColMobile, so "t" lands in kColTelephone, the
    // next column.
    EXPECT_TRUE(list.set_cells(keys[2], kColMobile, {GbkText("m"), GbkText("t")}));
    EXPECT_EQ(list.get_cell(0, kColMobile), GbkText("m"));
    EXPECT_EQ(list.get_cell(0, kColTelephone), GbkText("t"));
    EXPECT_EQ(list.get_cell(keys[2], kColId), GbkText("c"));
    EXPECT_EQ(list.index_of(0), -1);
}

// index_of finds a row by where its key says it would be when no earlier
// row has left; after every kind of removal it must still agree with a scan.
TEST(ResultListKeys, IndexOfAgreesWithAScanAfterRemovals) {
    ResultList list;
    std::vector<RowKey> issued;
    // Compares index_of for every key ever issued against a linear search of key_of; removed keys
    // must give -1 both ways.
    auto check = [&](const char* after) {
        SCOPED_TRACE(after);
        for (RowKey key : issued) {
            int scanned = -1;
            for (int row = 0; row < list.row_count(); ++row)
                if (list.key_of(row) == key) scanned = row;
            ASSERT_EQ(list.index_of(key), scanned) << "key " << key;
        }
        EXPECT_EQ(list.index_of(issued.back() + 1), -1);
    };
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // append_company returns the new row count, so subtracting 1 gives the row just added.
            // Every third id is blank so that compact has rows to drop.
            const int row = list.append_company(gbk(i % 3 == 0 ? "" : "id"), gbk("n")) - 1;
            issued.push_back(list.key_of(row));
        }
    };
    add(40);
    check("appends only");
    // Removals at the end, the start and the middle, then a compaction, each shift later rows
    // differently.
    list.delete_row(39);
    check("the last row deleted");
    list.delete_row(0);
    check("the first row deleted");
    list.delete_row(17);
    check("a middle row deleted");
    list.compact();
    check("compaction");
    add(10);
    check("appends after removals");
    list.delete_all_rows();
    add(3);
    check("a cleared list refilled");
}

// A hostile page can put megabytes into one field: the list keeps what a
// spreadsheet cell holds, whole characters only, and counts each cut.
TEST(ResultListCells, LongTextsAreCutAtTheSpreadsheetLimitAndCounted) {
    ResultList list;
    // kMaxCellChars counts characters, not bytes.
    const std::string han = "\xB0\xA1";  // one double-byte character
    const GbkText at_limit(std::string(kMaxCellChars, 'x'));
    std::string wide;
    // kMaxCellChars + 1 double-byte characters, one more than a cell may hold.
    for (std::size_t i = 0; i < kMaxCellChars + 1; ++i) wide += han;
    const GbkText long_wide(wide);
    const GbkText long_ascii(std::string(3 * kMaxCellChars, 'y'));

    // The id is three times the limit and is cut to kMaxCellChars 'y's; the name is exactly at the
    // limit and is left whole.
    list.append_company(long_ascii, at_limit);
    const RowKey key = list.key_of(0);
    EXPECT_TRUE(list.set_cells(key, kColContact, {at_limit, long_wide}));
    list.set_cell(0, kColAddress, long_ascii);
    // kMaxCellChars - 1 double-byte characters: under the limit in characters, so nothing is cut.
    EXPECT_TRUE(list.set_cell(key, kColEmail, GbkText(wide.substr(0, 2 * (kMaxCellChars - 1)))));

    EXPECT_EQ(list.get_cell(0, kColId), GbkText(std::string(kMaxCellChars, 'y')));
    EXPECT_EQ(list.get_cell(0, kColName), at_limit);
    EXPECT_EQ(list.get_cell(0, kColContact), at_limit);
    // The wide text of kMaxCellChars + 1 characters keeps kMaxCellChars of them, which is 2 *
    // kMaxCellChars bytes.
    EXPECT_EQ(list.get_cell(0, kColMobile), GbkText(wide.substr(0, 2 * kMaxCellChars)));
    EXPECT_EQ(list.get_cell(0, kColAddress), GbkText(std::string(kMaxCellChars, 'y')));
    EXPECT_EQ(list.get_cell(0, kColEmail).size(), 2 * (kMaxCellChars - 1));  // long in bytes, not in characters
    // A four-byte GB18030 form (U+1F600) across the limit goes whole, leaving no half of it.
    const std::string short_of_limit(kMaxCellChars - 1, 'z');
    // The four-byte form counts as two characters, so kMaxCellChars - 1 'z's plus it is one over
    // the limit; the form and the tail are dropped.
    list.set_cell(0, kColFax, GbkText(short_of_limit + "\x94\x39\xFC\x36" + "tail"));
    EXPECT_EQ(list.get_cell(0, kColFax), GbkText(short_of_limit));
    // With kMaxCellChars - 2 'z's, the four-byte form exactly fills the limit and stays; only
    // "tail" is cut.
    list.set_cell(0, kColQQ, GbkText(std::string(kMaxCellChars - 2, 'z') + "\x94\x39\xFC\x36" + "tail"));
    EXPECT_EQ(list.get_cell(0, kColQQ), GbkText(std::string(kMaxCellChars - 2, 'z') + "\x94\x39\xFC\x36"));
    // Five cuts: id, mobile, address, fax and QQ. The name, contact and email fit and are not
    // counted.
    EXPECT_EQ(list.cut_cells(), 5);
}

TEST(ResultListKeys, MultiColumnWriteStopsAtTheLastColumn) {
    ResultList list;
    fill(list, {"a"});
    const RowKey key = list.key_of(0);
    // Starting at the last column, the second value has no column to go to and is dropped, yet the
    // write still reports success.
    EXPECT_TRUE(list.set_cells(key, kColAddress, {GbkText("addr"), GbkText("beyond")}));
    EXPECT_EQ(list.get_cell(0, kColAddress), GbkText("addr"));
    EXPECT_EQ(list.row_cells(0).size(), 10u);
}

// Workers appending the same companies at once: each id gets one row, and
// the list forgets its ids only when emptied.
TEST(ResultListOnce, EachIdOnceUntilTheListIsEmptied) {
    ResultList list;
    // Four threads add the same 500 ids, so exactly one append per id succeeds and the other 1,500
    // return 0.
    constexpr int kThreads = 4, kIds = 500;
    std::atomic<int> dropped{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&list, &dropped] {
            for (int i = 0; i < kIds; ++i)
                if (list.append_new_company(GbkText("c" + std::to_string(i)), gbk("公司")) == 0) ++dropped;
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(list.row_count(), kIds);
    EXPECT_EQ(dropped.load(), (kThreads - 1) * kIds);
    for (int row = 0; row < list.row_count(); ++row)  // numbered in append order
        EXPECT_EQ(list.get_cell(row, kColNumber), int_to_gbk(row + 1));

    // Clearing every cell, id included, keeps the row, and c0 stays known to the list.
    list.set_cells(list.key_of(0), 0, std::vector<GbkText>(kColumnCount));  // cleared: still listed
    EXPECT_EQ(list.append_new_company(GbkText("c0"), gbk("公司")), 0);
    // A successful append returns the new row count. Blank ids, whether empty or a space, are
    // never matched against earlier ones, so each adds a row.
    EXPECT_EQ(list.append_new_company(GbkText(), gbk("无号")), kIds + 1);  // blank ids never repeat
    EXPECT_EQ(list.append_new_company(GbkText(" "), gbk("无号")), kIds + 2);
    EXPECT_EQ(list.append_new_company(GbkText(), gbk("无号")), kIds + 3);

    list.delete_all_rows();
    // Only emptying the list forgets the ids; c0 then lands as row 1 again.
    EXPECT_EQ(list.append_new_company(GbkText("c0"), gbk("公司")), 1);
}

}  // namespace
}  // namespace lanyi
