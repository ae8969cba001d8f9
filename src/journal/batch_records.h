// A batch's journal: the records of a harvest journal (harvest_records.h),
// each task's after the record that starts it, and three more kinds:
//   batch    keyword region filter (three fields a search)...
//                                   the batch's searches, in order; the
//                                   file's first record
//   task     number                 the records that follow belong to search
//                                   `number` (1-based), until the next task
//   taskend  number                 that search ran to its end
// A resumed task writes its task record again and goes on after it.
//
// Pure functions and plain values, but read_batch (which reads a file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/harvest_records.h"
#include "platform/append_file.h"
#include "text/gbk_text.h"

namespace lanyi {

struct BatchSearch {
    GbkText keyword, region, filter;
    friend bool operator==(const BatchSearch&, const BatchSearch&) = default;
};

JournalRecord batch_record(const std::vector<BatchSearch>& searches);
JournalRecord task_record(int number);
JournalRecord task_end_record(int number);

struct BatchReplay {
    std::vector<BatchSearch> searches;
    std::vector<HarvestReplay> tasks;  // one a search: what its records say
    std::vector<bool> ended;           // one a search: it ran to its end

    bool finished() const;
};

// Reads the records of a journal in order; a journal that does not begin
// with a batch record is none.
class BatchReplayer {
public:
    void add(const JournalRecord& record);
    bool is_batch() const { return is_batch_; }
    // Whether the first record has been read (and so is_batch() known).
    bool decided() const { return !first_; }
    BatchReplay take();

private:
    bool first_ = true, is_batch_ = false;
    std::size_t current_ = 0;  // 1-based; 0 before the first task record
    std::vector<BatchSearch> searches_;
    std::vector<HarvestReplayer> tasks_;
    std::vector<bool> ended_;
};

// The batch an open journal file holds (read from its start); nothing when
// it holds no batch or cannot be read.
std::optional<BatchReplay> read_batch(AppendFile& file);

}  // namespace lanyi
