// Columns an export writes after the list's own (a batch's source of each
// row): their titles, and each row's texts by the row's index.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "text/gbk_text.h"

namespace lanyi {

struct AddedColumns {
    std::vector<GbkText> titles;
    // As many texts as titles; called under the list's lock, so it must not
    // call back into the list.
    std::function<std::span<const GbkText>(int row)> cells;
};

}  // namespace lanyi
