/*
 * Merges a batch's searches into one list. The constructor keeps each search's three texts and
 * exposes them as added columns, looked up through task_of_row_. add_rows copies a finished
 * search's rows into the list, and in_list_ skips ids already there. note_listed grows the shared
 * id set that listed() hands to the next search. Each appended row also appends its task to
 * task_of_row_, so list row n came from task task_of_row_[n].
 */
#include "app/session/merged_list.h"

#include "text/text_ops.h"

namespace lanyi {

MergedList::MergedList(std::vector<SearchInputs> searches, ResultList* into)
    : list_(into ? into : &own_list_), listed_(std::make_shared<std::unordered_set<std::string>>()) {
    for (SearchInputs& search : searches)
        sources_.push_back({std::move(search.keyword), std::move(search.region), std::move(search.filter)});
    source_columns_.titles = {gbk("搜索词"), gbk("地区"), gbk("过滤词")};
    source_columns_.cells = [this](int row) -> std::span<const GbkText> {
        // Rows that add_rows never appended get an empty span, so they show no search texts.
        if (row < 0 || static_cast<std::size_t>(row) >= task_of_row_.size()) return {};
        return sources_[static_cast<std::size_t>(task_of_row_[static_cast<std::size_t>(row)])];
    };
}

void MergedList::note_listed(const std::vector<GbkText>& ids) {
    for (const GbkText& id : ids)
        if (!gbk_is_blank(id)) listed_->insert(id.str());
}

int MergedList::add_rows(const ResultList& rows, int task) {
    const int count = rows.row_count();
    const std::vector<RowFetchState> states = rows.fetch_states(0, count);
    int added = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<GbkText> cells = rows.row_cells(i);
        // Rows with the wrong number of cells or a blank id are skipped and not counted in the
        // result.
        if (cells.size() != kColumnCount || gbk_is_blank(cells[kColId])) continue;
        // Checked against the list itself, not listed(): the search's own ids
        // were noted when its search ended.
        if (!in_list_.insert(cells[kColId].str()).second) continue;
        // The row is appended with its id and name. Its remaining cells, from the contact column
        // to the end, are then set through the new last row's key.
        list_->append_company(cells[kColId], cells[kColName]);
        const int index = list_->row_count() - 1;
        const RowKey key = list_->key_of(index);
        list_->set_cells(key, kColContact, std::vector<GbkText>(cells.begin() + kColContact, cells.end()));
        const RowFetchState& state = states[static_cast<std::size_t>(i)];
        // Copying the fetch state keeps a row whose contacts failed counted as not fetched in the
        // merged list's tally.
        list_->set_fetch(key, state.fetch, state.failure);
        // Appended once per added row, keeping task_of_row_ as long as the rows this object
        // appended.
        task_of_row_.push_back(task);
        ++added;
    }
    return added;
}

}  // namespace lanyi
