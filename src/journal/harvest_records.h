// What a harvest writes to its journal, record by record, and what reading
// the journal back gives: the harvest as far as it got.
//
// Records (kind word, then fields; numbers in decimal, texts as GBK bytes):
//   search   keyword region filter pages total   the search and its totals
//   row      page id name                          a company listed on a page
//   known    page id name                          one left out as known (--known)
//   page     page processed filtered valid duplicates known
//                                                  a result page handled, with
//                                                  what it added to the counters
//   found    id fields...(7)                       a company's contact fields as
//                                                  its page gave them (before the
//                                                  number rules and required fields)
//   contact  id outcome cells...(7)                (older journals) a company's
//                                                  cells as written; outcome
//                                                  "valid" or "filtered"
//   failed   what key reason                       what "page" (key: page number)
//                                                  or "company" (key: its id)
//                                                  failed, and why
//   finished                                       the contact phase ran to its end
//
// A page's rows, its page record and its failure (if any) are appended as one
// batch, rows first; a company's contact record and its failure likewise. A
// later batch for the same page or company replaces the earlier one, so a
// retried page's rows replace its first attempt's. Rows left without their
// page record (a torn batch) are dropped.
//
// Pure functions and plain values; callable from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "journal/record_file.h"
#include "harvest/harvest_record.h"
#include "text/gbk_text.h"

namespace lanyi {

struct JournalSearch {
    GbkText keyword, region, filter;
    std::int32_t pages = 0, total = 0;
    friend bool operator==(const JournalSearch&, const JournalSearch&) = default;
};

// Each appends one record's bytes to `out`.
void encode_search(const JournalSearch& search, std::string& out);
void encode_row(std::int32_t page, const ListedCompany& row, std::string& out);
void encode_page(std::int32_t page, const PageTally& counts, std::string& out);
void encode_contact(const GbkText& id, const ContactResult& result, std::string& out);
// False (nothing appended) when the record would be larger than a record holds.
bool encode_found(const GbkText& id, const std::array<GbkText, kContactCells>& found, std::string& out);
void encode_page_failed(std::int32_t page, const GbkText& reason, std::string& out);
void encode_company_failed(const GbkText& id, const GbkText& reason, std::string& out);
void encode_finished(std::string& out);

struct ReplayedPage {
    PageTally tally;
    std::vector<ListedCompany> rows;  // the companies listed, known ones marked
    std::optional<GbkText> failure;   // the reason, when the page failed
};

struct ReplayedContact {
    PackedResult result;   // as_found: the cells are the fields as found
    bool as_found = false;
    std::optional<GbkText> failure;
};

struct GbkTextHash {
    std::size_t operator()(const GbkText& text) const { return std::hash<std::string_view>()(text.view()); }
};

struct HarvestReplay {
    std::optional<JournalSearch> search;
    std::map<std::int32_t, ReplayedPage> pages;      // the latest attempt of each page
    // The latest result for each id. Hashed like a resume point's companies,
    // so that the memory each entry frees as it moves there takes the next.
    std::unordered_map<GbkText, ReplayedContact, GbkTextHash> contacts;
    bool finished = false;
    std::int64_t unreadable = 0;                     // records of an unknown kind or shape

    std::int32_t failed_pages() const;
    std::int32_t failed_companies() const;
};

// Replays records one at a time, as a streaming reader hands them on.
class HarvestReplayer {
public:
    void add(const JournalRecord& record);
    HarvestReplay take() { return std::move(replay_); }

private:
    HarvestReplay replay_;
    // Rows wait here for the page record that closes their batch.
    std::map<std::int32_t, std::vector<ListedCompany>> pending_;
};

HarvestReplay replay_records(const std::vector<JournalRecord>& records);

// Where a harvest that goes on from this replay starts: every page and
// company the journal holds, less those that failed when `retry_failed`.
// Nothing when the journal holds no search. The second form takes what it
// keeps from the replay instead of copying it.
std::optional<ResumePoint> resume_point(const HarvestReplay& replay, bool retry_failed);
std::optional<ResumePoint> resume_point(HarvestReplay&& replay, bool retry_failed);

}  // namespace lanyi
