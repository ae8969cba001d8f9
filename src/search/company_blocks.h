// Cutting a joined result page into company blocks: names, ids, the filter
// word, and what each block adds to the counters. Pure; callable from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "text/gbk_text.h"

namespace lanyi {

// processed rises by this much for a page that yields no block at all.
inline constexpr std::int32_t kEmptyPageProcessed = 20;

// One piece of the page between "成立时间" markers. The id and the name are
// views into the page, valid while it lives.
struct CompanyBlock {
    std::string_view id;    // set only for a company that gets a row
    std::string_view name;  // likewise
    bool named = false;     // the block had a name: processed + 1
    bool filtered = false;  // the name held the filter word: filtered + 1
    bool has_row() const { return !id.empty(); }  // valid + 1 and a row
};

struct PageCounts {
    std::int32_t processed = 0, filtered = 0, valid = 0;  // the sums over the page
};

// Hands every block of the page to `visit`, in page order, and returns the
// sums; the empty page has no block and counts kEmptyPageProcessed. Blocks
// are made one at a time and none is kept, so a page of millions of markers
// costs no memory beyond its own. The filter word takes effect only when it
// is not blank; it is then searched as typed, spaces and letter case included.
PageCounts visit_company_blocks(const GbkText& page, const GbkText& filter,
                                const std::function<void(const CompanyBlock&)>& visit);
// The same over the page `head` + `tail`, without joining them: only the
// block across the seam is copied, and the head is let go of once it is.
// `head` must end on a whole character (as a text cut out between two
// markers does).
PageCounts visit_company_blocks(GbkText head, GbkText tail, const GbkText& filter,
                                const std::function<void(const CompanyBlock&)>& visit);

}  // namespace lanyi
