// The result list: the only store of harvested data, ten GbkText cells a row.
//
// Thread-safe: one mutex guards everything, so workers, the compaction and the
// window's view may call any method at any time. Indices are 0-based and shift
// when rows are deleted; every row also carries a RowKey that never changes
// and is never reused, so a job can write to "its" company whatever happened
// to the indices meanwhile. Keys grow with every append and rows are only
// appended at the end, so the rows stay sorted by key.
//
// version() rises with every change; a view polls it to coalesce updates.
// No cell holds more than kMaxCellChars characters, so a hostile page costs
// the list no more than that per cell.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "text/gbk_text.h"

namespace lanyi {

using RowKey = std::uint64_t;  // 0 is "no row"

enum Column : int {
    kColNumber = 0,
    kColId = 1,
    kColName = 2,
    kColContact = 3,
    kColMobile = 4,
    kColTelephone = 5,
    kColFax = 6,
    kColEmail = 7,
    kColQQ = 8,
    kColAddress = 9,
};
inline constexpr int kColumnCount = 10;
// The list's column widths in the window, in pixels; the id column is hidden
// there (0).
inline constexpr int kColumnPixels[kColumnCount] = {55, 0, 200, 60, 100, 110, 70, 70, 70, 120};

// The most characters a cell keeps: what a spreadsheet cell holds. A longer
// text is cut there on its way into the list, and counted.
inline constexpr std::size_t kMaxCellChars = 32767;

// Where a row's contacts stand. A row the contact phase took on is Pending
// until its company page gave an answer (Fetched) or none (Failed, with why);
// a row no contact phase took on is Listed. Pending and Failed rows are the
// ones whose contacts were not fetched.
enum class RowFetch : std::uint8_t { Listed, Pending, Fetched, Failed };

struct RowFetchState {
    RowFetch fetch = RowFetch::Listed;
    std::string failure;  // Failed: why, in English
};

class ResultList {
public:
    int row_count() const;
    // Appends an empty row; returns its index.
    int append_row();
    // Appends a row holding id and name and writes the row count right after
    // the append into column 0, all under the one lock; returns that count.
    int append_company(const GbkText& id, const GbkText& name);
    // The same for a company listed once per harvest: 0, and no row, when a
    // row with this id was appended since the list was last emptied (even
    // when that row was cleared or deleted since). A blank id is never a
    // repeat.
    int append_new_company(const GbkText& id, const GbkText& name);
    void set_cell(int row, int column, const GbkText& text);   // no such cell: nothing
    GbkText get_cell(int row, int column) const;               // no such cell: empty
    std::vector<GbkText> row_cells(int row) const;            // empty when no such row
    // Rows [first, first + count) clipped to the list, ten cells each, read
    // under one lock: a view fetches what it paints in one step.
    std::vector<std::array<GbkText, kColumnCount>> rows_cells(int first, int count) const;
    // Calls `visit` with the ten cells of each row in [first, first + count)
    // clipped to the list, in order, under the one lock, without copying
    // them; returns how many rows it visited. `visit` must not call back into
    // the list.
    int visit_rows(int first, int count, const std::function<void(std::span<const GbkText>)>& visit) const;
    // What a view needs to follow the list, read under one lock: the row
    // count, the index of `key` (-1 when gone) and the key of the last row.
    struct Shape {
        int rows = 0;
        int index_of_key = -1;
        RowKey last_key = 0;
    };
    Shape shape(RowKey key) const;
    void delete_row(int row);
    void delete_all_rows();
    int column_count() const { return kColumnCount; }
    GbkText column_title(int column) const;  // empty for no such column

    RowKey key_of(int row) const;       // 0 when no such row
    int index_of(RowKey key) const;     // -1 when the row is gone
    GbkText get_cell(RowKey key, int column) const;
    bool set_cell(RowKey key, int column, const GbkText& text);  // false when the row is gone
    // Writes several columns of one row in one step; false when the row is gone.
    bool set_cells(RowKey key, int first_column, const std::vector<GbkText>& texts);

    // One column of every row with the row's key, read under one lock: the
    // list as it stood at one moment.
    std::vector<std::pair<RowKey, GbkText>> column_with_keys(int column) const;

    // Removes rows whose id column is blank, renumbers column 0 from 1. One pass.
    void compact();
    // Empties columns 3-9 of every row; every row is Listed again.
    void clear_contacts();

    // A row's contact state; false when the row is gone.
    bool set_fetch(RowKey key, RowFetch fetch, std::string failure = {});
    // The states of rows [first, first + count) clipped to the list.
    std::vector<RowFetchState> fetch_states(int first, int count) const;
    // How many rows are Pending and Failed: those whose contacts were not fetched.
    struct FetchTally {
        int pending = 0, failed = 0;
        int not_fetched() const { return pending + failed; }
    };
    FetchTally fetch_tally() const;

    std::uint64_t version() const { return version_.load(std::memory_order_acquire); }
    // How many texts were cut to kMaxCellChars on their way into a cell since
    // the list was made.
    std::int64_t cut_cells() const { return cut_cells_.load(); }

private:
    // A row's ten cells one after another in one string: a list of a
    // million rows holds a quarter of what ten strings a row took.
    struct Row {
        RowKey key = 0;
        std::string bytes;
        std::array<std::uint16_t, kColumnCount> sizes{};  // each cell's bytes
        RowFetch fetch = RowFetch::Listed;

        std::string_view cell(int column) const;
        // Writes cells [first, first + count), already cut to the limit.
        void set(int first, std::span<const std::string_view> texts);
    };
    int index_of_locked(RowKey key) const;
    int append_company_locked(const GbkText& id, const GbkText& name);
    // `text` as a cell keeps it: cut to kMaxCellChars, and counted when cut.
    std::string_view kept_text(const GbkText& text);
    void set_cells_locked(Row& row, int first_column, std::span<const GbkText> texts);
    void touch() { version_.fetch_add(1, std::memory_order_acq_rel); }

    mutable std::mutex mutex_;
    // A deque: appending never moves the rows already there (a vector moved
    // every row under the lock when it grew, stalling everyone for tens of
    // milliseconds at 100,000 rows).
    std::deque<Row> rows_;
    // Why a Failed row failed, by key: few rows have one.
    std::unordered_map<RowKey, std::string> failures_;
    // Set when a change may have left column 0 out of step with the row
    // order (append_company keeps it in step; compact() sets it right).
    bool numbers_off_ = false;
    RowKey next_key_ = 1;
    // The ids append_new_company took since the list was last emptied.
    std::unordered_set<std::string> listed_ids_;
    std::atomic<std::uint64_t> version_{0};
    std::atomic<std::int64_t> cut_cells_{0};
};

}  // namespace lanyi
