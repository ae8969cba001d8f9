#include "search/company_blocks.h"

#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

struct BlockMarkers {
    GbkText separator = gbk("成立时间");
    GbkText name_start{";\" target=\"_blank\" title=\""};
    GbkText name_end{"\" >"};
    GbkText id_start{"exposurelog=\""};
    GbkText id_end{"\" href"};
};

const BlockMarkers& markers() {
    static const BlockMarkers m;
    return m;
}

}  // namespace

PageCounts visit_company_blocks(const GbkText& page, const GbkText& filter,
                                const std::function<void(const CompanyBlock&)>& visit) {
    const BlockMarkers& m = markers();
    const bool filtering = !gbk_is_blank(filter);
    PageCounts counts;
    if (page.empty()) {
        counts.processed = kEmptyPageProcessed;
        return counts;
    }
    const TextBetween names(page.view(), m.name_start.view(), m.name_end.view());
    const TextBetween ids(page.view(), m.id_start.view(), m.id_end.view());
    gbk_for_each_piece(page.view(), m.separator.view(), [&](std::string_view piece) {
        const std::size_t begin = static_cast<std::size_t>(piece.data() - page.view().data());
        const std::size_t end = begin + piece.size();
        CompanyBlock block;
        const std::string_view name = names.in(begin, end);
        block.named = !name.empty();
        block.filtered = filtering && block.named && gbk_find(GbkText(name), filter) != -1;
        if (block.named && !block.filtered) {
            block.id = ids.in(begin, end);
            if (!block.id.empty()) block.name = name;
        }
        counts.processed += block.named ? 1 : 0;
        counts.filtered += block.filtered ? 1 : 0;
        counts.valid += block.has_row() ? 1 : 0;
        visit(block);
        return true;
    });
    return counts;
}

}  // namespace lanyi
