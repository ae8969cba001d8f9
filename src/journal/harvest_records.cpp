/*
 * Turns a harvest's progress into journal records and back. The encode_ functions each append one
 * record through encode_record. HarvestReplayer folds records, in order, into a HarvestReplay, and
 * resume_point turns that replay into a ResumePoint the harvest continues from. Row records wait
 * per page in pending_ until their page record claims them, and failed records attach only to a
 * page or contact already replayed. A search record starts the replay over, so only the records
 * after the last search count. A record that is not understood adds to unreadable instead of
 * stopping the replay.
 */
#include "journal/harvest_records.h"

#include <array>
#include <charconv>
#include <string>
#include <type_traits>

namespace lanyi {

namespace {

// Takes an optional minus sign and digits spanning the whole text, within int32; anything else
// gives nothing.
std::optional<std::int32_t> read_int(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// Fields hold GBK text; a zero byte can only come from a damaged file, and
// GbkText keeps what precedes it.
GbkText text(const std::string& field) { return GbkText(std::string_view(field)); }

constexpr std::string_view kPage = "page";
constexpr std::string_view kCompany = "company";
constexpr std::string_view kValid = "valid";
constexpr std::string_view kFiltered = "filtered";

// A number as a field, its text held here.
class Number {
public:
    explicit Number(std::int64_t value)
        : size_(static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr - text_)) {}
    std::string_view view() const { return {text_, size_}; }

private:
    char text_[24];
    std::size_t size_;
};

}  // namespace

void encode_search(const JournalSearch& s, std::string& out) {
    const Number pages(s.pages), total(s.total);
    // Field order keyword, region, filter, pages, total; add reads them back by these positions.
    const std::string_view fields[] = {s.keyword.view(), s.region.view(), s.filter.view(), pages.view(), total.view()};
    encode_record("search", fields, out);
}

void encode_row(std::int32_t page, const ListedCompany& row, std::string& out) {
    const Number p(page);
    const std::string_view fields[] = {p.view(), row.id.view(), row.name.view()};
    encode_record(row.known ? "known" : "row", fields, out);
}

void encode_page(std::int32_t page, const PageTally& c, std::string& out) {
    const Number n[] = {Number(page), Number(c.processed), Number(c.filtered), Number(c.valid),
                        Number(c.duplicates), Number(c.known)};
    // Order: page, processed, filtered, valid, duplicates, known; add builds the tally in the same
    // order.
    const std::string_view fields[] = {n[0].view(), n[1].view(), n[2].view(), n[3].view(), n[4].view(), n[5].view()};
    encode_record("page", fields, out);
}

void encode_contact(const GbkText& id, const ContactResult& result, std::string& out) {
    // The initialiser sets the id and the verdict; the loop fills the cells after them.
    std::array<std::string_view, 2 + kContactCells> fields{id.view(), result.valid ? kValid : kFiltered};
    for (int i = 0; i < kContactCells; ++i) fields[2 + static_cast<std::size_t>(i)] = result.cells[i].view();
    encode_record("contact", fields, out);
}

bool encode_found(const GbkText& id, const std::array<GbkText, kContactCells>& found, std::string& out) {
    std::array<std::string_view, 1 + kContactCells> fields{id.view()};
    for (int i = 0; i < kContactCells; ++i) fields[1 + static_cast<std::size_t>(i)] = found[i].view();
    return encode_record("found", fields, out);
}

void encode_page_failed(std::int32_t page, const GbkText& reason, std::string& out) {
    const Number p(page);
    // The first field tells a page failure from a company failure, since both share the failed
    // kind.
    const std::string_view fields[] = {kPage, p.view(), reason.view()};
    encode_record("failed", fields, out);
}

void encode_company_failed(const GbkText& id, const GbkText& reason, std::string& out) {
    const std::string_view fields[] = {kCompany, id.view(), reason.view()};
    encode_record("failed", fields, out);
}

void encode_finished(std::string& out) { encode_record("finished", {}, out); }

std::int32_t HarvestReplay::failed_pages() const {
    std::int32_t n = 0;
    for (const auto& [page, replayed] : pages) n += replayed.failure ? 1 : 0;
    return n;
}

std::int32_t HarvestReplay::failed_companies() const {
    std::int32_t n = 0;
    for (const auto& [id, replayed] : contacts) n += replayed.failure ? 1 : 0;
    return n;
}

void HarvestReplayer::add(const JournalRecord& r) {
    HarvestReplay& replay = replay_;
    const auto& f = r.fields;
    bool understood = false;
    if (r.kind == "search" && f.size() == 5) {
        const auto pages = read_int(f[3]), total = read_int(f[4]);
        if (pages && total) {
            // A new search throws away everything replayed so far, rows still waiting for their
            // page included.
            replay = HarvestReplay{};
            pending_.clear();
            replay.search = JournalSearch{text(f[0]), text(f[1]), text(f[2]), *pages, *total};
            understood = true;
        }
    } else if ((r.kind == "row" || r.kind == "known") && f.size() == 3) {
        if (const auto page = read_int(f[0])) {
            // Rows wait here by page number; until a page record for that number arrives they are
            // not in replay.pages.
            pending_[*page].push_back({text(f[1]), text(f[2]), r.kind == "known"});
            understood = true;
        }
    } else if (r.kind == "page" && f.size() == 6) {
        std::optional<std::int32_t> v[6];
        for (int i = 0; i < 6; ++i) v[i] = read_int(f[static_cast<std::size_t>(i)]);
        if (v[0] && v[1] && v[2] && v[3] && v[4] && v[5]) {
            // A repeated page record replaces the earlier one, dropping its failure and keeping
            // only the rows pending since.
            ReplayedPage& page = replay.pages[*v[0]] = ReplayedPage{};
            page.tally = {*v[1], *v[2], *v[3], *v[4], *v[5]};
            if (auto it = pending_.find(*v[0]); it != pending_.end()) {
                page.rows = std::move(it->second);
                pending_.erase(it);
            }
            understood = true;
        }
    } else if ((r.kind == "found" && f.size() == 1 + kContactCells) ||
               (r.kind == "contact" && f.size() == 2 + kContactCells && (f[1] == kValid || f[1] == kFiltered))) {
        const bool found = r.kind == "found";
        // A later record for the same id replaces the earlier one and clears its failure.
        ReplayedContact& contact = replay.contacts[text(f[0])] = ReplayedContact{};
        contact.as_found = found;
        ContactResult result;
        result.valid = found || f[1] == kValid;
        const std::size_t first = found ? 1 : 2;
        for (int i = 0; i < kContactCells; ++i) result.cells[i] = text(f[first + static_cast<std::size_t>(i)]);
        contact.result = PackedResult(result);
        understood = true;
    } else if (r.kind == "failed" && f.size() == 3) {
        if (f[0] == kPage) {
            const auto page = read_int(f[1]);
            // A failure for a page or company not yet replayed is not understood, and counts as
            // unreadable.
            auto it = page ? replay.pages.find(*page) : replay.pages.end();
            if (it != replay.pages.end()) {
                it->second.failure = text(f[2]);
                understood = true;
            }
        } else if (f[0] == kCompany) {
            auto it = replay.contacts.find(text(f[1]));
            if (it != replay.contacts.end()) {
                it->second.failure = text(f[2]);
                understood = true;
            }
        }
    } else if (r.kind == "finished" && f.empty()) {
        replay.finished = true;
        return;
    }
    if (!understood) {
        ++replay.unreadable;
        return;
    }
    // Any understood record after finished means the harvest went on, so finished is cleared;
    // unreadable records leave it. A search record already starts a fresh, unfinished replay.
    if (r.kind != "search") replay.finished = false;
}

HarvestReplay replay_records(const std::vector<JournalRecord>& records) {
    HarvestReplayer replayer;
    for (const JournalRecord& r : records) replayer.add(r);
    return replayer.take();
}

namespace {

template <class Replay>
std::optional<ResumePoint> make_resume_point(Replay&& replay, bool retry_failed) {
    if (!replay.search) return std::nullopt;
    ResumePoint point;
    point.keyword = replay.search->keyword;
    point.region = replay.search->region;
    point.filter = replay.search->filter;
    point.pages = replay.search->pages;
    point.total = replay.search->total;
    constexpr bool take = !std::is_lvalue_reference_v<Replay>;
    // Taken, each entry leaves the replay as it is kept: one copy at a time.
    for (auto it = replay.pages.begin(); it != replay.pages.end();) {
        auto& [page, done] = *it;
        // With retry_failed, failed pages and companies are left out of the point, so they run
        // again; otherwise they are kept with failed set.
        if (!(retry_failed && done.failure)) {
            DonePage& kept = point.pages_done[page];
            if constexpr (take) kept.listed = std::move(done.rows);
            else kept.listed = done.rows;
            kept.tally = done.tally;
            kept.failed = done.failure.has_value();
        }
        if constexpr (take) it = replay.pages.erase(it);
        else ++it;
    }
    point.companies_done.reserve(replay.contacts.size());
    for (auto it = replay.contacts.begin(); it != replay.contacts.end();) {
        auto& [id, done] = *it;
        if (!(retry_failed && done.failure)) {
            // companies_done is keyed by the id's string, not the GbkText.
            DoneCompany& kept = point.companies_done[id.str()];
            if constexpr (take) kept.result = std::move(done.result);
            else kept.result = done.result;
            kept.failed = done.failure.has_value();
            // The failure's text is kept as a std::string next to the flag.
            if (done.failure) kept.failure = done.failure->str();
            kept.as_found = done.as_found;
        }
        if constexpr (take) it = replay.contacts.erase(it);
        else ++it;
    }
    return point;
}

}  // namespace

std::optional<ResumePoint> resume_point(const HarvestReplay& replay, bool retry_failed) {
    // A const lvalue replay: make_resume_point copies its rows and results and leaves it
    // unchanged.
    return make_resume_point(replay, retry_failed);
}

std::optional<ResumePoint> resume_point(HarvestReplay&& replay, bool retry_failed) {
    // The moved replay is emptied entry by entry as the point is built.
    return make_resume_point(std::move(replay), retry_failed);
}

}  // namespace lanyi
