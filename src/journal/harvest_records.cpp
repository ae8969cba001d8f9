#include "journal/harvest_records.h"

#include <array>
#include <charconv>
#include <string>

namespace lanyi {

namespace {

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
    const std::string_view fields[] = {s.keyword.view(), s.region.view(), s.filter.view(), pages.view(), total.view()};
    encode_record("search", fields, out);
}

void encode_row(std::int32_t page, const ListedCompany& row, std::string& out) {
    const Number p(page);
    const std::string_view fields[] = {p.view(), row.id.view(), row.name.view()};
    encode_record("row", fields, out);
}

void encode_page(std::int32_t page, const PageTally& c, std::string& out) {
    const Number n[] = {Number(page), Number(c.processed), Number(c.filtered), Number(c.valid),
                        Number(c.duplicates), Number(c.known)};
    const std::string_view fields[] = {n[0].view(), n[1].view(), n[2].view(), n[3].view(), n[4].view(), n[5].view()};
    encode_record("page", fields, out);
}

void encode_contact(const GbkText& id, const ContactResult& result, std::string& out) {
    std::array<std::string_view, 2 + kContactCells> fields{id.view(), result.valid ? kValid : kFiltered};
    for (int i = 0; i < kContactCells; ++i) fields[2 + static_cast<std::size_t>(i)] = result.cells[i].view();
    encode_record("contact", fields, out);
}

void encode_page_failed(std::int32_t page, const GbkText& reason, std::string& out) {
    const Number p(page);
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

HarvestReplay replay_records(const std::vector<JournalRecord>& records) {
    HarvestReplay replay;
    // Rows wait here for the page record that closes their batch.
    std::map<std::int32_t, std::vector<ListedCompany>> pending;
    for (const JournalRecord& r : records) {
        const auto& f = r.fields;
        bool understood = false;
        if (r.kind == "search" && f.size() == 5) {
            const auto pages = read_int(f[3]), total = read_int(f[4]);
            if (pages && total) {
                replay = HarvestReplay{};
                pending.clear();
                replay.search = JournalSearch{text(f[0]), text(f[1]), text(f[2]), *pages, *total};
                understood = true;
            }
        } else if (r.kind == "row" && f.size() == 3) {
            if (const auto page = read_int(f[0])) {
                pending[*page].push_back({text(f[1]), text(f[2])});
                understood = true;
            }
        } else if (r.kind == "page" && f.size() == 6) {
            std::optional<std::int32_t> v[6];
            for (int i = 0; i < 6; ++i) v[i] = read_int(f[static_cast<std::size_t>(i)]);
            if (v[0] && v[1] && v[2] && v[3] && v[4] && v[5]) {
                ReplayedPage& page = replay.pages[*v[0]] = ReplayedPage{};
                page.tally = {*v[1], *v[2], *v[3], *v[4], *v[5]};
                if (auto it = pending.find(*v[0]); it != pending.end()) {
                    page.rows = std::move(it->second);
                    pending.erase(it);
                }
                understood = true;
            }
        } else if (r.kind == "contact" && f.size() == 2 + kContactCells && (f[1] == kValid || f[1] == kFiltered)) {
            ReplayedContact& contact = replay.contacts[text(f[0])] = ReplayedContact{};
            contact.result.valid = f[1] == kValid;
            for (int i = 0; i < kContactCells; ++i) contact.result.cells[i] = text(f[2 + static_cast<std::size_t>(i)]);
            understood = true;
        } else if (r.kind == "failed" && f.size() == 3) {
            if (f[0] == kPage) {
                const auto page = read_int(f[1]);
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
            continue;
        }
        if (!understood) {
            ++replay.unreadable;
            continue;
        }
        if (r.kind != "search") replay.finished = false;
    }
    return replay;
}

}  // namespace lanyi

namespace lanyi {

std::optional<ResumePoint> resume_point(const HarvestReplay& replay, bool retry_failed) {
    if (!replay.search) return std::nullopt;
    ResumePoint point;
    point.keyword = replay.search->keyword;
    point.region = replay.search->region;
    point.filter = replay.search->filter;
    point.pages = replay.search->pages;
    point.total = replay.search->total;
    for (const auto& [page, done] : replay.pages) {
        if (retry_failed && done.failure) continue;
        point.pages_done[page] = DonePage{done.rows, done.tally, done.failure.has_value()};
    }
    for (const auto& [id, done] : replay.contacts) {
        if (retry_failed && done.failure) continue;
        point.companies_done[id.str()] =
            DoneCompany{done.result, done.failure.has_value(), done.failure ? done.failure->str() : std::string()};
    }
    return point;
}

}  // namespace lanyi
