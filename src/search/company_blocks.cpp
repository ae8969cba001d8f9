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

namespace {

// Makes the blocks of one text from its pieces, each a view into it.
class BlockMaker {
public:
    BlockMaker(std::string_view text, const GbkText& filter, PageCounts& counts,
               const std::function<void(const CompanyBlock&)>& visit)
        : text_(text),
          names_(text, markers().name_start.view(), markers().name_end.view()),
          ids_(text, markers().id_start.view(), markers().id_end.view()),
          filter_(filter),
          filtering_(!gbk_is_blank(filter)),
          counts_(counts),
          visit_(visit) {}

    void piece(std::string_view piece) {
        const std::size_t begin = static_cast<std::size_t>(piece.data() - text_.data());
        const std::size_t end = begin + piece.size();
        CompanyBlock block;
        const std::string_view name = names_.in(begin, end);
        block.named = !name.empty();
        block.filtered = filtering_ && block.named && gbk_find(GbkText(name), filter_) != -1;
        if (block.named && !block.filtered) {
            block.id = ids_.in(begin, end);
            if (!block.id.empty()) block.name = name;
        }
        counts_.processed += block.named ? 1 : 0;
        counts_.filtered += block.filtered ? 1 : 0;
        counts_.valid += block.has_row() ? 1 : 0;
        visit_(block);
    }

private:
    std::string_view text_;
    TextBetween names_, ids_;
    const GbkText& filter_;
    bool filtering_;
    PageCounts& counts_;
    const std::function<void(const CompanyBlock&)>& visit_;
};

// Where the piece ends, from the start of `text`.
std::size_t end_of(std::string_view text, std::string_view piece) {
    return static_cast<std::size_t>(piece.data() - text.data()) + piece.size();
}

}  // namespace

PageCounts visit_company_blocks(const GbkText& page, const GbkText& filter,
                                const std::function<void(const CompanyBlock&)>& visit) {
    PageCounts counts;
    if (page.empty()) {
        counts.processed = kEmptyPageProcessed;
        return counts;
    }
    BlockMaker maker(page.view(), filter, counts, visit);
    gbk_for_each_piece(page.view(), markers().separator.view(), [&](std::string_view piece) {
        maker.piece(piece);
        return true;
    });
    return counts;
}

PageCounts visit_company_blocks(GbkText head, GbkText tail, const GbkText& filter,
                                const std::function<void(const CompanyBlock&)>& visit) {
    if (tail.empty()) return visit_company_blocks(head, filter, visit);
    if (head.empty()) return visit_company_blocks(tail, filter, visit);
    const std::string_view separator = markers().separator.view();
    PageCounts counts;
    // The pieces of the head but its last, which may go on in the tail. A
    // last piece is one that reaches the text's end; one that does not is
    // followed by a separator (and an empty piece, which is never handed on).
    std::size_t seam_start = head.size();
    {
        BlockMaker maker(head.view(), filter, counts, visit);
        gbk_for_each_piece(head.view(), separator, [&](std::string_view piece) {
            if (end_of(head.view(), piece) == head.size()) seam_start = end_of(head.view(), piece) - piece.size();
            else maker.piece(piece);
            return true;
        });
    }
    // The tail's first separator, found in the tail alone: the head ends on
    // a whole character, so the tail's characters start where its own do.
    std::size_t first_end = tail.size() + 1;  // none
    gbk_for_each_piece(tail.view(), separator, [&](std::string_view piece) {
        if (end_of(tail.view(), piece) < tail.size()) first_end = end_of(tail.view(), piece) + separator.size();
        return false;
    });
    // The piece across the seam, and with it any separator across it, walked
    // in a copy of its own; the head is let go of then.
    const bool tail_has_separator = first_end <= tail.size();
    std::string seam(head.view().substr(seam_start));
    const std::size_t from_head = seam.size();
    seam += tail.view().substr(0, tail_has_separator ? first_end : tail.size());
    head = GbkText();
    std::size_t tail_from = first_end;
    {
        BlockMaker maker(seam, filter, counts, visit);
        gbk_for_each_piece(seam, separator, [&](std::string_view piece) {
            const std::size_t end = end_of(seam, piece);
            // With more separators in the tail, the seam's last piece goes
            // on there.
            if (tail_has_separator && end == seam.size()) tail_from = end - piece.size() - from_head;
            else maker.piece(piece);
            return true;
        });
    }
    if (!tail_has_separator) return counts;
    seam = std::string();
    BlockMaker maker(tail.view(), filter, counts, visit);
    gbk_for_each_piece(tail.view().substr(tail_from), separator, [&](std::string_view piece) {
        maker.piece(piece);
        return true;
    });
    return counts;
}

}  // namespace lanyi
