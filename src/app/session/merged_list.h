// A batch's one list: the rows of each search in turn, each company once,
// with the search that found it, and every id a search listed (including
// those its required fields later dropped), which the next searches leave
// out.
//
// Used on the batch's own thread between its searches, never while one runs.
// The rows go into a list of its own, or into one it is given (the
// window's), which must outlive it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "export/added_columns.h"
#include "harvest/harvest.h"

namespace lanyi {

class MergedList {
public:
    explicit MergedList(std::vector<SearchInputs> searches, ResultList* into = nullptr);
    MergedList(const MergedList&) = delete;
    MergedList& operator=(const MergedList&) = delete;

    // The ids listed so far, for the next search's record keeping.
    std::shared_ptr<const std::unordered_set<std::string>> listed() const { return listed_; }
    // Ids a search listed, whatever became of their rows.
    void note_listed(const std::vector<GbkText>& ids);
    // Appends the rows of search `task` (0-based) that the list lacks, with
    // their contact states; returns how many it appended.
    int add_rows(const ResultList& rows, int task);

    ResultList& list() { return *list_; }
    // 搜索词, 地区 and 过滤词 of the search that found each row.
    const AddedColumns& source_columns() const { return source_columns_; }

private:
    std::vector<std::array<GbkText, 3>> sources_;  // by search
    std::vector<int> task_of_row_;
    std::unordered_set<std::string> in_list_;
    ResultList own_list_;
    ResultList* list_;
    std::shared_ptr<std::unordered_set<std::string>> listed_;
    AddedColumns source_columns_;
};

}  // namespace lanyi
