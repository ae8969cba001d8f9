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

ParsedPage parse_company_blocks(const GbkText& page, const GbkText& filter) {
    const BlockMarkers& m = markers();
    const bool filtering = !gbk_is_blank(filter);
    ParsedPage parsed;
    const std::vector<std::string_view> pieces = gbk_split_views(page.view(), m.separator.view());
    if (pieces.empty()) {
        parsed.processed = kEmptyPageProcessed;
        return parsed;
    }
    parsed.blocks.reserve(pieces.size());
    const TextBetween names(page.view(), m.name_start.view(), m.name_end.view());
    const TextBetween ids(page.view(), m.id_start.view(), m.id_end.view());
    for (std::string_view piece : pieces) {
        const std::size_t begin = static_cast<std::size_t>(piece.data() - page.view().data());
        const std::size_t end = begin + piece.size();
        CompanyBlock block;
        GbkText name(names.in(begin, end));
        block.named = !name.empty();
        if (filtering && gbk_find(name, filter) != -1) {
            name = GbkText();
            block.filtered = true;
        }
        if (!name.empty()) {
            const std::string_view id = ids.in(begin, end);
            if (!id.empty()) {
                block.id = GbkText(id);
                block.name = std::move(name);
            }
        }
        parsed.processed += block.named ? 1 : 0;
        parsed.filtered += block.filtered ? 1 : 0;
        parsed.valid += block.has_row() ? 1 : 0;
        parsed.blocks.push_back(std::move(block));
    }
    return parsed;
}

}  // namespace lanyi
