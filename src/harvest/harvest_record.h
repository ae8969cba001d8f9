// What a harvest tells its record keeper as it goes (a page handled, a
// company's contacts), and where a harvest that goes on from a record starts:
// the pages and companies already handled, with what they gave.
//
// The phases call a HarvestRecorder from their workers, so an implementation
// must take calls from many threads at once. A ResumePoint is made before a
// harvest starts and only read while it runs.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "text/gbk_text.h"

namespace lanyi {

// What one result page added to the search's counters.
struct PageTally {
    std::int32_t processed = 0, filtered = 0, valid = 0;
    std::int32_t duplicates = 0;  // companies already listed by another page
    std::int32_t known = 0;       // companies of an earlier export, left out
    friend bool operator==(const PageTally&, const PageTally&) = default;
};

struct ListedCompany {
    GbkText id, name;
    bool known = false;  // left out: an earlier export (--known) held it
    friend bool operator==(const ListedCompany&, const ListedCompany&) = default;
};

inline constexpr int kContactCells = 7;

struct ContactResult {
    bool valid = false;                       // filled; otherwise cleared for a missing required field
    std::array<GbkText, kContactCells> cells; // columns 3-9 as written (empty when cleared)
    friend bool operator==(const ContactResult&, const ContactResult&) = default;
};

// A contact result kept for later (a resume point holds one per company):
// the seven cells in one string, about a quarter of seven texts' size.
class PackedResult {
public:
    PackedResult() = default;
    explicit PackedResult(const ContactResult& result);
    ContactResult unpack() const;
    friend bool operator==(const PackedResult&, const PackedResult&) = default;

private:
    std::string bytes_;
    std::array<std::uint32_t, kContactCells> ends_{};
    bool valid_ = false;
};

inline PackedResult::PackedResult(const ContactResult& result) : valid_(result.valid) {
    for (int i = 0; i < kContactCells; ++i) {
        bytes_ += result.cells[i].view();
        ends_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(bytes_.size());
    }
    bytes_.shrink_to_fit();
}

inline ContactResult PackedResult::unpack() const {
    ContactResult result;
    result.valid = valid_;
    std::uint32_t begin = 0;
    for (int i = 0; i < kContactCells; ++i) {
        const std::uint32_t end = ends_[static_cast<std::size_t>(i)];
        result.cells[i] = GbkText(std::string_view(bytes_).substr(begin, end - begin));
        begin = end;
    }
    return result;
}

class HarvestRecorder {
public:
    virtual ~HarvestRecorder() = default;
    // The search's inputs and totals, once read from the site.
    virtual void searched(const GbkText& keyword, const GbkText& region, const GbkText& filter,
                          std::int32_t pages, std::int32_t total) = 0;
    // Result page `page` was handled: the companies it listed with an id
    // (those left out as known marked so), what it added to the counters,
    // and why it failed (empty: it did not).
    virtual void page_done(std::int32_t page, const std::vector<ListedCompany>& listed, const PageTally& counts,
                           const GbkText& failure) = 0;
    // The contact phase handled company `id`: the contact fields as its page
    // gave them (columns 3-9, before the number rules and required fields),
    // so that a harvest going on from the record applies its own.
    virtual void company_done(const GbkText& id, const std::array<GbkText, kContactCells>& found,
                              const GbkText& failure) = 0;
    // The contact phase ran to its end.
    virtual void finished() = 0;
};

struct DonePage {
    // Moved into the list by the search that replays the page, before its
    // workers start (a search started again reads its record again).
    mutable std::vector<ListedCompany> listed;
    PageTally tally;
    bool failed = false;
};

struct DoneCompany {
    PackedResult result;
    bool failed = false;
    std::string failure;  // why, when failed
    // result.cells are the fields as the page gave them, to which this
    // harvest's rules apply; otherwise (an older record) the cells as written.
    bool as_found = false;
};

// The companies a record holds, by id. The contact job that puts one into
// the list takes it out, so that the list and the record never hold the
// same contacts twice (at a million companies, hundreds of MB); a contact
// phase run again fetches the companies it took. Filled before the harvest
// starts; take() from any thread.
class DoneCompanies {
public:
    DoneCompanies() = default;
    DoneCompanies(DoneCompanies&& other) noexcept : companies_(std::move(other.companies_)) {}
    DoneCompanies& operator=(DoneCompanies&& other) noexcept {
        companies_ = std::move(other.companies_);
        return *this;
    }

    void reserve(std::size_t n) { companies_.reserve(n); }
    DoneCompany& operator[](const std::string& id) { return companies_[id]; }
    std::optional<DoneCompany> take(const std::string& id) {
        std::lock_guard lock(mutex_);
        const auto it = companies_.find(id);
        if (it == companies_.end()) return std::nullopt;
        DoneCompany done = std::move(it->second);
        companies_.erase(it);
        return done;
    }
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return companies_.size();
    }
    std::size_t count(const std::string& id) const {
        std::lock_guard lock(mutex_);
        return companies_.count(id);
    }
    // While nothing takes from it.
    const DoneCompany& at(const std::string& id) const { return companies_.at(id); }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, DoneCompany> companies_;
};

struct ResumePoint {
    GbkText keyword, region, filter;
    std::int32_t pages = 0, total = 0;
    std::unordered_map<std::int32_t, DonePage> pages_done;
    // Taken from as the contact phase goes (with its own lock), while the
    // rest of the point stays as it was made.
    mutable DoneCompanies companies_done;
};

}  // namespace lanyi
