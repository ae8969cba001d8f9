// Reading a harvest back from its records: the latest attempt of each page
// and company counts, rows of a torn batch are dropped, and "finished" holds
// only while nothing came after it.
#include <gtest/gtest.h>

#include "journal/harvest_records.h"

#include <functional>

namespace lanyi {
namespace {

const JournalSearch kSearch{GbkText("led"), GbkText("gz"), GbkText(), 3, 50};

// One record as the harvest writes it, read back.
using Encode = std::function<void(std::string&)>;
// Prefixes the journal magic, lets encode append one record, and parses the bytes again, so each
// test record goes through the real encoder and reader. If parsing yields no record, the
// expectation fails and a default record is returned.
JournalRecord record(const Encode& encode) {
    std::string bytes(kJournalMagic);
    encode(bytes);
    const JournalContents read = read_records(bytes);
    EXPECT_EQ(read.records.size(), 1u);
    return read.records.empty() ? JournalRecord{} : read.records.front();
}
JournalRecord search_record(const JournalSearch& s) { return record([&](std::string& o) { encode_search(s, o); }); }
JournalRecord row_record(std::int32_t page, const ListedCompany& row) {
    return record([&](std::string& o) { encode_row(page, row, o); });
}
JournalRecord page_record(std::int32_t page, const PageTally& counts) {
    return record([&](std::string& o) { encode_page(page, counts, o); });
}
JournalRecord contact_record(const GbkText& id, const ContactResult& result) {
    return record([&](std::string& o) { encode_contact(id, result, o); });
}
JournalRecord page_failed_record(std::int32_t page, const GbkText& reason) {
    return record([&](std::string& o) { encode_page_failed(page, reason, o); });
}
JournalRecord company_failed_record(const GbkText& id, const GbkText& reason) {
    return record([&](std::string& o) { encode_company_failed(id, reason, o); });
}
JournalRecord finished_record() { return record([](std::string& o) { encode_finished(o); }); }

// A valid contact result whose first cell holds the given text and whose other cells are empty.
ContactResult filled(const char* contact) {
    ContactResult r;
    r.valid = true;
    r.cells[0] = GbkText(contact);
    return r;
}

TEST(HarvestRecords, ReplayKeepsTheLatestAttemptOfEachPageAndCompany) {
    const PageTally twenty{20, 0, 20, 0, 0};
    const PageTally failed{20, 0, 0, 0, 0};
    // Page 2 first fails and page 3 never gets its page record. Company a first fails and is then
    // retried. Only the last attempt of each page or company counts.
    const std::vector<JournalRecord> records = {
        search_record(kSearch),
        row_record(1, {GbkText("a"), GbkText("A")}),
        page_record(1, twenty),
        page_record(2, failed),
        page_failed_record(2, GbkText("HTTP 500")),
        row_record(3, {GbkText("c"), GbkText("C")}),  // its page record never came
        contact_record(GbkText("a"), ContactResult{}),
        company_failed_record(GbkText("a"), GbkText("no answer")),
        // the retry
        row_record(2, {GbkText("b"), GbkText("B")}),
        page_record(2, twenty),
        contact_record(GbkText("a"), filled("Li")),
    };
    const HarvestReplay replay = replay_records(records);
    ASSERT_TRUE(replay.search);
    EXPECT_EQ(*replay.search, kSearch);
    // Page 3 is missing: rows whose page record never came are dropped as a torn batch.
    ASSERT_EQ(replay.pages.size(), 2u);
    EXPECT_EQ(replay.pages.at(1).rows, (std::vector<ListedCompany>{{GbkText("a"), GbkText("A")}}));
    EXPECT_EQ(replay.pages.at(2).rows, (std::vector<ListedCompany>{{GbkText("b"), GbkText("B")}}));
    EXPECT_EQ(replay.pages.at(2).tally, twenty);
    // The later retry of page 2 clears the failure recorded before it.
    EXPECT_FALSE(replay.pages.at(2).failure);
    EXPECT_EQ(replay.contacts.at(GbkText("a")).result.unpack(), filled("Li"));
    EXPECT_FALSE(replay.contacts.at(GbkText("a")).failure);
    EXPECT_EQ(replay.failed_pages(), 0);
    EXPECT_EQ(replay.failed_companies(), 0);
    // No finished record is present, so the harvest is read as unfinished.
    EXPECT_FALSE(replay.finished);
    EXPECT_EQ(replay.unreadable, 0);
}

TEST(HarvestRecords, FailuresAndTheFinishedMark) {
    struct Case {
        const char* name;
        std::vector<JournalRecord> records;
        std::int32_t failed_pages, failed_companies;
        bool finished;
    };
    // In order: a plain finish; failures that stay counted when finished; a record after the
    // finish that reopens the harvest; a second search that clears everything before it; and
    // failures of a page or company never recorded, which are ignored.
    const Case cases[] = {
        {"finished", {search_record(kSearch), page_record(1, {}), finished_record()}, 0, 0, true},
        {"failures stay listed when finished",
         {search_record(kSearch), page_record(1, {}), page_failed_record(1, GbkText("timed out")),
          contact_record(GbkText("x"), {}), company_failed_record(GbkText("x"), GbkText("HTTP 503")),
          finished_record()},
         1, 1, true},
        {"a retry after the end reopens it",
         {search_record(kSearch), finished_record(), page_record(1, {})}, 0, 0, false},
        {"a new search starts over",
         {search_record(kSearch), page_record(1, {}), page_failed_record(1, GbkText("x")), finished_record(),
          search_record(kSearch)},
         0, 0, false},
        {"a failure of nothing known is not counted",
         {search_record(kSearch), page_failed_record(4, GbkText("x")),
          company_failed_record(GbkText("y"), GbkText("x"))},
         0, 0, false},
    };
    for (const Case& c : cases) {
        const HarvestReplay replay = replay_records(c.records);
        EXPECT_EQ(replay.failed_pages(), c.failed_pages) << c.name;
        EXPECT_EQ(replay.failed_companies(), c.failed_companies) << c.name;
        EXPECT_EQ(replay.finished, c.finished) << c.name;
    }
}

TEST(HarvestRecords, RecordsOfAnUnknownShapeAreCountedAndSkipped) {
    // The hand-built records break the expected shapes: a page whose second field is not a number,
    // a contact whose second field is "maybe", and a record type the reader does not know.
    const std::vector<JournalRecord> records = {
        search_record(kSearch),
        {"page", {"1", "x", "0", "0", "0", "0"}},
        {"contact", {"a", "maybe", "", "", "", "", "", "", ""}},
        {"later", {"from a newer program"}},
        page_record(2, {}),
    };
    const HarvestReplay replay = replay_records(records);
    // All three are counted as unreadable and skipped; only page 2 is kept, and no contact is.
    EXPECT_EQ(replay.unreadable, 3);
    EXPECT_EQ(replay.pages.size(), 1u);
    EXPECT_TRUE(replay.contacts.empty());
}

}  // namespace
}  // namespace lanyi
