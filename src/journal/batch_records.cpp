/*
 * Writes and reads a batch journal. batch_record, task_record and task_end_record make its
 * records, and BatchReplayer rebuilds a BatchReplay from them in order. The first record decides
 * everything: unless it is a well-formed batch record, every later one is ignored. After it, task
 * records pick the search whose HarvestReplayer gets the records that follow, and taskend records
 * mark searches ended. read_batch feeds the file's bytes through a RecordReader into the replayer
 * and stops once the first record shows the file holds no batch.
 */
#include "journal/batch_records.h"

#include <algorithm>
#include <charconv>

#include "journal/record_file.h"

namespace lanyi {

namespace {

std::optional<std::size_t> read_number(const std::string& field) {
    std::size_t value = 0;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, value);
    // Text that is not wholly decimal digits, or is too large for size_t, gives nothing;
    // from_chars takes no sign for an unsigned type.
    if (error != std::errc() || at != end || field.empty()) return std::nullopt;
    return value;
}

}  // namespace

JournalRecord batch_record(const std::vector<BatchSearch>& searches) {
    JournalRecord record{"batch", {}};
    for (const BatchSearch& search : searches) {
        // Three fields per search, in the order add reads them back.
        record.fields.push_back(search.keyword.str());
        record.fields.push_back(search.region.str());
        record.fields.push_back(search.filter.str());
    }
    return record;
}

JournalRecord task_record(int number) { return {"task", {std::to_string(number)}}; }
JournalRecord task_end_record(int number) { return {"taskend", {std::to_string(number)}}; }

bool BatchReplay::finished() const { return std::all_of(ended.begin(), ended.end(), [](bool e) { return e; }); }

void BatchReplayer::add(const JournalRecord& record) {
    const bool first = std::exchange(first_, false);
    if (first) {
        // A wrong kind, no fields, or a field count that is not a multiple of three leaves
        // is_batch_ false for good, because first_ is already cleared.
        if (record.kind != "batch" || record.fields.empty() || record.fields.size() % 3 != 0) return;
        is_batch_ = true;
        for (std::size_t i = 0; i < record.fields.size(); i += 3)
            searches_.push_back({GbkText(record.fields[i]), GbkText(record.fields[i + 1]),
                                 GbkText(record.fields[i + 2])});
        // One replayer and one ended flag per search, indexed by the 1-based number minus 1.
        tasks_.resize(searches_.size());
        ended_.assign(searches_.size(), false);
        return;
    }
    if (!is_batch_) return;
    if ((record.kind == "task" || record.kind == "taskend") && record.fields.size() == 1) {
        const auto number = read_number(record.fields[0]);
        // Numbers outside 1 to the search count are dropped, which keeps the index below in range.
        if (!number || *number < 1 || *number > searches_.size()) return;
        // A repeated task record for the same number, as a resumed task writes, selects it again,
        // and its records go on into the same replayer.
        if (record.kind == "task") current_ = *number;
        else ended_[*number - 1] = true;
        return;
    }
    // Records that come before the first task record belong to no search and are dropped.
    if (current_ > 0) tasks_[current_ - 1].add(record);
}

BatchReplay BatchReplayer::take() {
    BatchReplay replay;
    replay.searches = std::move(searches_);
    for (HarvestReplayer& task : tasks_) replay.tasks.push_back(task.take());
    replay.ended = std::move(ended_);
    return replay;
}

std::optional<BatchReplay> read_batch(AppendFile& file) {
    BatchReplayer replayer;
    RecordReader reader([&replayer](JournalRecord&& record) { replayer.add(record); });
    // A journal that does not begin with a batch is read no further.
    const auto piece = [&](std::string_view bytes) {
        // Returning false stops the reading: when the reader refuses the bytes, or once the first
        // record is known not to be a batch.
        return reader.feed(bytes) && (!replayer.decided() || replayer.is_batch());
    };
    if (!file.read_pieces(piece)) return std::nullopt;
    reader.finish();
    // An empty journal, or one that is not a batch, gives nothing.
    if (!replayer.is_batch()) return std::nullopt;
    return replayer.take();
}

}  // namespace lanyi
