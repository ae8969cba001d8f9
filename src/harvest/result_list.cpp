/*
 * Implements the locked row store. Each row packs its ten cells into one string with a byte size
 * per cell, rows sit in a deque in key order, and failure reasons live in a side map by key. Every
 * public method takes the one mutex. A write cuts each text through kept_text, rebuilds the row
 * with Row::set, then calls touch to raise the version. Key lookups use index_of_locked, which
 * relies on the sorted, append-only order. The append paths and compact keep column 0 in step with
 * the row order, and numbers_off_ marks when it may not be.
 */
#include "harvest/result_list.h"

#include <algorithm>
#include <string>

#include "text/text_ops.h"

namespace lanyi {

namespace {

bool valid_column(int column) { return column >= 0 && column < kColumnCount; }

// Built once on first use; the caller must pass a valid column, as column_title checks.
const GbkText& title_of(int column) {
    static const GbkText titles[kColumnCount] = {
        gbk("序"),   gbk("ID"),   gbk("公司名"), gbk("联系人"), gbk("手机"),
        gbk("电话"), gbk("传真"), gbk("邮箱"),   gbk("QQ"),     gbk("地址"),
    };
    return titles[column];
}

// A cell of the limit's characters takes at most two bytes each.
static_assert(2 * kMaxCellChars <= 0xFFFF);

}  // namespace

// A cell's offset is the sum of the earlier sizes: with sizes {1, 3, 5, ...}, column 2 starts at
// byte 4 and is 5 bytes long.
std::string_view ResultList::Row::cell(int column) const {
    std::size_t begin = 0;
    for (int c = 0; c < column; ++c) begin += sizes[static_cast<std::size_t>(c)];
    return std::string_view(bytes).substr(begin, sizes[static_cast<std::size_t>(column)]);
}

// Takes texts for columns [first, first + texts.size()) and the current cells elsewhere; texts
// past the last column are dropped. The views into the old bytes stay valid because the join goes
// into a separate string that replaces bytes only at the end.
void ResultList::Row::set(int first, std::span<const std::string_view> texts) {
    std::string_view cells[kColumnCount];
    std::size_t total = 0;
    for (int c = 0; c < kColumnCount; ++c) {
        const auto i = static_cast<std::size_t>(c - first);
        cells[c] = c >= first && i < texts.size() ? texts[i] : cell(c);
        total += cells[c].size();
    }
    std::string joined;
    joined.reserve(total);
    for (int c = 0; c < kColumnCount; ++c) {
        joined += cells[c];
        // Fits in 16 bits because every text was cut to kMaxCellChars characters of at most two
        // bytes each.
        sizes[static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(cells[c].size());
    }
    bytes = std::move(joined);
}

int ResultList::row_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(rows_.size());
}

int ResultList::append_row() {
    std::lock_guard lock(mutex_);
    rows_.emplace_back().key = next_key_++;
    // The new row's number cell is empty, so column 0 is out of step until the next compact.
    numbers_off_ = true;  // its number cell is empty
    touch();
    return static_cast<int>(rows_.size()) - 1;
}

int ResultList::append_new_company(const GbkText& id, const GbkText& name) {
    std::lock_guard lock(mutex_);
    // Blank ids bypass the set, so any number of blank-id rows may be added. A repeated id returns
    // 0 and appends nothing. Only delete_all_rows empties the set.
    if (!gbk_is_blank(id) && !listed_ids_.insert(id.str()).second) return 0;
    return append_company_locked(id, name);
}

int ResultList::append_company(const GbkText& id, const GbkText& name) {
    std::lock_guard lock(mutex_);
    return append_company_locked(id, name);
}

int ResultList::append_company_locked(const GbkText& id, const GbkText& name) {
    Row& row = rows_.emplace_back();
    row.key = next_key_++;
    // The count after the append is the row's 1-based position: the third row gets "3".
    const int count = static_cast<int>(rows_.size());
    const GbkText number = int_to_gbk(count);
    const std::string_view cells[] = {number.view(), kept_text(id), kept_text(name)};
    row.set(kColNumber, cells);
    touch();
    return count;
}

void ResultList::set_cell(int row, int column, const GbkText& text) {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !valid_column(column)) return;
    const std::string_view cells[] = {kept_text(text)};
    rows_[row].set(column, cells);
    // A number written by hand may break the order, so it is flagged for compact.
    numbers_off_ = numbers_off_ || column == kColNumber;
    touch();
}

GbkText ResultList::get_cell(int row, int column) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || !valid_column(column)) return {};
    return GbkText(rows_[row].cell(column));
}

std::vector<GbkText> ResultList::row_cells(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
    std::vector<GbkText> cells;
    for (int c = 0; c < kColumnCount; ++c) cells.emplace_back(rows_[row].cell(c));
    return cells;
}

std::vector<std::array<GbkText, kColumnCount>> ResultList::rows_cells(int first, int count) const {
    std::vector<std::array<GbkText, kColumnCount>> out;
    visit_rows(first, count, [&](std::span<const GbkText> cells) {
        std::copy(cells.begin(), cells.end(), out.emplace_back().begin());
    });
    return out;
}

int ResultList::visit_rows(int first, int count, const std::function<void(std::span<const GbkText>)>& visit) const {
    std::lock_guard lock(mutex_);
    const int size = static_cast<int>(rows_.size());
    // Clipped to the list: with 10 rows, first 8 and count 5 visit rows 8-9 and return 2. A count
    // of 0 or less visits none.
    first = std::clamp(first, 0, size);
    const int last = count > 0 ? std::min(size, first + count) : first;
    // One array is reused for every row; the span handed to visit is only valid during that call.
    std::array<GbkText, kColumnCount> cells;
    for (int i = first; i < last; ++i) {
        for (int c = 0; c < kColumnCount; ++c) cells[static_cast<std::size_t>(c)] = GbkText(rows_[i].cell(c));
        visit(cells);
    }
    return last - first;
}

ResultList::Shape ResultList::shape(RowKey key) const {
    std::lock_guard lock(mutex_);
    Shape shape;
    shape.rows = static_cast<int>(rows_.size());
    // Key 0 means no row, so no lookup is made.
    shape.index_of_key = key != 0 ? index_of_locked(key) : -1;
    shape.last_key = rows_.empty() ? 0 : rows_.back().key;
    return shape;
}

void ResultList::delete_row(int row) {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    // The failure reason goes with its row, so failures_ holds only keys still in the list.
    failures_.erase(rows_[row].key);
    rows_.erase(rows_.begin() + row);
    numbers_off_ = true;
    touch();
}

void ResultList::delete_all_rows() {
    std::lock_guard lock(mutex_);
    rows_.clear();
    failures_.clear();
    // Emptying the set lets ids be listed again; next_key_ is kept, so keys are never reused.
    listed_ids_.clear();
    numbers_off_ = false;
    touch();
}

GbkText ResultList::column_title(int column) const {
    return valid_column(column) ? title_of(column) : GbkText();
}

RowKey ResultList::key_of(int row) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
    return rows_[row].key;
}

int ResultList::index_of_locked(RowKey key) const {
    // A key below the front key belongs to a deleted row.
    if (rows_.empty() || key < rows_.front().key) return -1;
    // Keys are handed out one by one and rows leave but never come in
    // between, so a row is at most `key - first key` places from the front,
    // and exactly there until a row before it leaves: the usual case during a
    // harvest, found without a search.
    const auto most = static_cast<std::size_t>(std::min<RowKey>(key - rows_.front().key, rows_.size() - 1));
    // For keys 5, 6, 8, 9 and key 9: most = min(4, 3) = 3, and rows_[3] holds 9, so it is found
    // directly. For key 7: most = 2, rows_[2] holds 8, and the search in [0, 2) reaches end, so it
    // returns -1.
    if (rows_[most].key == key) return static_cast<int>(most);
    const auto end = rows_.begin() + static_cast<std::ptrdiff_t>(most);
    // Binary search is valid because keys ascend through the deque.
    auto it = std::lower_bound(rows_.begin(), end, key, [](const Row& r, RowKey k) { return r.key < k; });
    if (it == end || it->key != key) return -1;
    return static_cast<int>(it - rows_.begin());
}

std::string_view ResultList::kept_text(const GbkText& text) {
    // Within the limit in bytes is within it in characters.
    if (text.size() <= kMaxCellChars) return text.view();
    // Only a text longer in bytes than the limit is cut by characters; 20,000 two-byte characters
    // (40,000 bytes) come back whole and are not counted.
    const std::string_view kept = gbk_first_chars(text.view(), kMaxCellChars);
    if (kept.size() < text.size()) cut_cells_.fetch_add(1);
    return kept;
}

int ResultList::index_of(RowKey key) const {
    std::lock_guard lock(mutex_);
    return index_of_locked(key);
}

GbkText ResultList::get_cell(RowKey key, int column) const {
    std::lock_guard lock(mutex_);
    const int row = index_of_locked(key);
    if (row < 0 || !valid_column(column)) return {};
    return GbkText(rows_[row].cell(column));
}

bool ResultList::set_cell(RowKey key, int column, const GbkText& text) {
    // Goes through set_cells so a single write shares its range check and number flag.
    return set_cells(key, column, {text});
}

bool ResultList::set_cells(RowKey key, int first_column, const std::vector<GbkText>& texts) {
    std::lock_guard lock(mutex_);
    const int row = index_of_locked(key);
    if (row < 0) return false;
    std::string_view cells[kColumnCount];
    int first = first_column, count = 0;
    // Columns outside the list are skipped, and the rest stay contiguous: first_column -2 with
    // four texts writes texts 2 and 3 into columns 0 and 1.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int column = first_column + static_cast<int>(i);
        numbers_off_ = numbers_off_ || column == kColNumber;
        if (!valid_column(column)) continue;
        if (count == 0) first = column;
        cells[count++] = kept_text(texts[i]);
    }
    if (count > 0) rows_[row].set(first, std::span<const std::string_view>(cells, static_cast<std::size_t>(count)));
    touch();
    return true;
}

std::vector<std::pair<RowKey, GbkText>> ResultList::column_with_keys(int column) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<RowKey, GbkText>> cells;
    if (!valid_column(column)) return cells;
    cells.reserve(rows_.size());
    for (const Row& r : rows_) cells.emplace_back(r.key, GbkText(r.cell(column)));
    return cells;
}

void ResultList::compact() {
    std::lock_guard lock(mutex_);
    // Rows before the first blank one keep their place, and their numbers
    // unless something put them out of order; with no blank row and numbers
    // in order (the usual case at the end of a phase) nothing changes, and
    // the lock that every worker and the window wait on is held for one scan.
    auto blank = [](const Row& r) { return gbk_is_blank(GbkText(r.cell(kColId))); };
    const auto first = std::find_if(rows_.begin(), rows_.end(), blank);
    if (first == rows_.end() && !numbers_off_) return;
    // With numbers off, renumbering starts at the top; otherwise only rows from the first blank
    // one can have moved. If the first blank row is index 2 of 5, rows 0-1 keep their numbers and
    // the survivors after them are renumbered from 3.
    const std::size_t from = numbers_off_ ? 0 : static_cast<std::size_t>(first - rows_.begin());
    // Reasons are erased before remove_if, which leaves moved-from rows whose keys cannot be
    // relied on.
    for (auto it = first; it != rows_.end(); ++it)
        if (blank(*it)) failures_.erase(it->key);
    rows_.erase(std::remove_if(first, rows_.end(), blank), rows_.end());
    for (std::size_t j = from; j < rows_.size(); ++j) {
        const GbkText number = int_to_gbk(static_cast<std::int64_t>(j) + 1);
        const std::string_view cells[] = {number.view()};
        // Only differing numbers are rewritten, since each set rebuilds the whole row string.
        if (rows_[j].cell(kColNumber) != cells[0]) rows_[j].set(kColNumber, cells);
    }
    numbers_off_ = false;
    touch();
}

void ResultList::clear_contacts() {
    std::lock_guard lock(mutex_);
    // Seven empty views, one for each of columns 3-9.
    static constexpr std::string_view blank[kColumnCount - kColContact] = {};
    for (Row& r : rows_) {
        r.set(kColContact, blank);
        // Every row is Listed again and every reason is dropped, so fetch_tally then counts zero.
        r.fetch = RowFetch::Listed;
    }
    failures_.clear();
    touch();
}

bool ResultList::set_fetch(RowKey key, RowFetch fetch, std::string failure) {
    std::lock_guard lock(mutex_);
    const int row = index_of_locked(key);
    if (row < 0) return false;
    rows_[row].fetch = fetch;
    // A reason is kept only for Failed; any other state erases it.
    if (fetch == RowFetch::Failed) failures_[key] = std::move(failure);
    else failures_.erase(key);
    touch();
    return true;
}

std::vector<RowFetchState> ResultList::fetch_states(int first, int count) const {
    std::lock_guard lock(mutex_);
    const int size = static_cast<int>(rows_.size());
    first = std::clamp(first, 0, size);
    const int last = count > 0 ? std::min(size, first + count) : first;
    std::vector<RowFetchState> out;
    out.reserve(static_cast<std::size_t>(last - first));
    for (int i = first; i < last; ++i) {
        RowFetchState& state = out.emplace_back();
        state.fetch = rows_[i].fetch;
        // A Failed row with no stored reason reports an empty failure.
        if (state.fetch == RowFetch::Failed)
            if (const auto it = failures_.find(rows_[i].key); it != failures_.end()) state.failure = it->second;
    }
    return out;
}

ResultList::FetchTally ResultList::fetch_tally() const {
    std::lock_guard lock(mutex_);
    FetchTally tally;
    for (const Row& r : rows_) {
        // Each comparison adds 1 when true and 0 when false.
        tally.pending += r.fetch == RowFetch::Pending;
        tally.failed += r.fetch == RowFetch::Failed;
    }
    return tally;
}

}  // namespace lanyi
