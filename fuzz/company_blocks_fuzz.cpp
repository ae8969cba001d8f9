// Cutting arbitrary bytes into company blocks: the sums match the blocks,
// a block gets a row only with a kept name and an id, and both are views into
// the page; the page in two parts, cut between characters, gives the same
// blocks as whole.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "search/company_blocks.h"
#include "text/text_ops.h"

using namespace lanyi;
using namespace lanyi::fuzzing;

namespace {

struct Walk {
    std::vector<std::string> blocks;
    PageCounts counts;
};

template <class Visit>
Walk walk(Visit visit_blocks) {
    Walk out;
    out.counts = visit_blocks([&](const CompanyBlock& b) {
        out.blocks.push_back(std::to_string(b.named) + std::to_string(b.filtered) + std::string(b.id) + "\n" +
                             std::string(b.name));
    });
    return out;
}

bool same(const Walk& a, const Walk& b) {
    return a.blocks == b.blocks && a.counts.processed == b.counts.processed &&
           a.counts.filtered == b.counts.filtered && a.counts.valid == b.counts.valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const GbkText filter = in.text();
    const GbkText page(in.rest());

    std::int32_t named = 0, filtered = 0, rows = 0, blocks = 0;
    const PageCounts counts = visit_company_blocks(page, filter, [&](const CompanyBlock& block) {
        ++blocks;
        named += block.named;
        filtered += block.filtered;
        rows += block.has_row();
        check(!block.filtered || block.named, "filtered implies named");
        check(!block.has_row() || (block.named && !block.filtered && !block.name.empty()), "row needs a kept name");
        check(block.has_row() || block.name.empty(), "name only with a row");
        for (std::string_view piece : {block.id, block.name}) {
            check(piece.find('\0') == std::string_view::npos, "no zero byte");
            check(piece.empty() || (piece.data() >= page.data() && piece.data() + piece.size() <= page.data() + page.size()),
                  "a view into the page");
        }
        if (block.has_row() && !gbk_is_blank(filter))
            check(gbk_find(GbkText(block.name), filter) == -1, "filter word dropped");
    });
    check(counts.processed == named + (blocks == 0 ? kEmptyPageProcessed : 0), "processed");
    check(counts.filtered == filtered, "filtered");
    check(counts.valid == rows, "valid");
    check((blocks == 0) == page.empty(), "no blocks only for the empty page");

    // Every cut of a short page, the middle one of a longer one.
    const Walk whole = walk([&](const auto& visit) { return visit_company_blocks(page, filter, visit); });
    for (std::size_t cut = 0; cut <= page.size();) {
        if (page.size() <= 512 || cut >= page.size() / 2) {
            const GbkText head(page.view().substr(0, cut)), tail(page.view().substr(cut));
            check(same(walk([&](const auto& visit) { return visit_company_blocks(head, tail, filter, visit); }), whole),
                  "two parts as the whole page");
            if (page.size() > 512) break;
        }
        if (cut == page.size()) break;
        cut += page.byte(cut) >= 0x80 && cut + 1 < page.size() ? 2 : 1;
    }
    return 0;
}
