/*
 * Gathers the ids earlier exports already hold. read_known_ids checks the first four bytes: a zip
 * signature sends the file to read_xlsx_column, and anything else goes to read_csv_ids, which
 * feeds a CsvRecordReader a megabyte at a time. The reader is a per-byte state machine. It keeps
 * each record's raw bytes, so when a quote proves malformed it can read that record again with
 * quotes as plain characters on its first line. Ids are stored as GBK whatever the file's
 * encoding.
 */
#include "export/known_ids.h"

#include <memory>

#include "export/csv.h"
#include "export/xlsx_reader.h"
#include "platform/input_file.h"
#include "text/code_page.h"

namespace lanyi {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kZipMark = "PK\x03\x04";
constexpr std::string_view kIdTitle = "ID";
constexpr std::size_t kPieceBytes = 1 << 20;
// Far above any row of ours (ten cells of 32,767 characters with every quote
// doubled); past it a quote that has not closed is a stray one.
constexpr std::size_t kLongestRecord = std::size_t{4} << 20;
// No id is longer, and no export of ours has more columns.
constexpr std::size_t kLongestField = std::size_t{64} << 10;
constexpr std::size_t kMostFields = 1024;

// Only spaces and tabs are trimmed, at both ends.
std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
}

// The column titled "ID" in a header record, or none.
std::optional<std::size_t> id_column(const CsvFields& header) {
    // With two columns titled "ID", the first one counts.
    for (std::size_t c = 0; c < header.size(); ++c)
        if (trimmed(header[c]) == kIdTitle) return c;
    return std::nullopt;
}

}  // namespace

bool CsvRecordReader::step(char c) {
    // The LF of a CR LF is swallowed here, before it is kept in raw_ or counted, so it never ends
    // a second, empty record.
    if (after_cr_) {
        after_cr_ = false;
        if (c == '\n') return true;  // the rest of a CR LF that ended a record
    }
    // An open quote whose record has filled raw_ is taken as stray. The byte is still kept,
    // leaving raw_ one past the limit, so the reread includes it. Returning false sends push into
    // recovery.
    if (state_ == State::Quoted && raw_.size() >= kLongestRecord && !raw_lost_) {
        raw_ += c;
        return false;
    }
    if (raw_.size() < kLongestRecord) raw_ += c;
    else raw_lost_ = true;  // a huge plain line: nothing to read again
    const bool line_end = c == '\n' || c == '\r';
    switch (state_) {
        case State::Quoted:
            if (c == '"') {
                state_ = State::QuoteInQuoted;
            } else {
                // A lone CR, or an LF that does not follow a CR, counts a new line, so a CR LF
                // inside a quoted field counts once.
                if (c == '\r' || (c == '\n' && !last_cr_)) ++line_;
                if (field_.size() < kLongestField) field_ += c;
            }
            break;
        case State::QuoteInQuoted:
            if (c == '"') {
                if (field_.size() < kLongestField) field_ += c;
                state_ = State::Quoted;
            } else if (c == ',') {
                end_field();
                state_ = State::FieldStart;
            } else if (line_end) {
                end_record(c);
            } else {
                // For example, in a,"b"c the read fails here at c; recovery then reads the record
                // again leniently, as the fields a and "b"c.
                return false;
            }
            break;
        case State::FieldStart:
            // In lenient mode a leading quote is an ordinary character of a plain field.
            if (c == '"' && !lenient_) {
                state_ = State::Quoted;
                break;
            }
            [[fallthrough]];
        case State::Plain:
            if (c == ',') {
                end_field();
                state_ = State::FieldStart;
            } else if (line_end) {
                end_record(c);
            } else {
                if (field_.size() < kLongestField) field_ += c;
                state_ = State::Plain;
            }
            break;
    }
    last_cr_ = c == '\r';
    return true;
}

void CsvRecordReader::end_field() {
    // Fields past kMostFields are dropped. The clear is needed because a moved-from string has no
    // given content.
    if (record_.size() < kMostFields) record_.push_back(std::move(field_));
    field_.clear();
}

void CsvRecordReader::end_record(char ending) {
    end_field();
    // Once the visitor has returned false it is not called again, and feed stops at its next byte.
    if (!stopped_ && !visit_(record_, record_line_)) stopped_ = true;
    record_.clear();
    raw_.clear();
    raw_lost_ = false;
    lenient_ = false;
    state_ = State::FieldStart;
    // The next record starts on the line after this one ends, and line_ already counts any line
    // breaks inside quotes.
    ++line_;
    record_line_ = line_;
    after_cr_ = ending == '\r';
}

std::string CsvRecordReader::recover() {
    ++stray_quotes_;
    if (first_stray_line_ == 0) first_stray_line_ = record_line_;
    // A record whose raw bytes were lost gives nothing to read again, and the fields it had read
    // so far are dropped.
    std::string again = raw_lost_ ? std::string() : std::move(raw_);
    record_.clear();
    field_.clear();
    raw_.clear();
    raw_lost_ = false;
    state_ = State::FieldStart;
    lenient_ = true;  // until the record's first line ends
    // Lines counted inside the failed quote are taken back, since the reread counts them again.
    line_ = record_line_;
    last_cr_ = false;
    return again;
}

void CsvRecordReader::push(char c) {
    if (step(c)) return;
    // Read the record again from its start, its first line without quotes; a
    // later quote that fails again starts another such reading.
    std::string again = recover();
    for (std::size_t k = 0; k < again.size();) {
        if (step(again[k])) {
            ++k;
            continue;
        }
        std::string more = recover();
        // raw_ already holds again up to and including k, the byte that failed, so the rest from k
        // + 1 follows it.
        more.append(again, k + 1, std::string::npos);
        again = std::move(more);
        k = 0;
    }
}

void CsvRecordReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (stopped_) return;
        push(c);
    }
}

void CsvRecordReader::finish() {
    // Text that ends inside an open quote is read again until no quote is left open.
    while (!stopped_ && state_ == State::Quoted) {
        std::string again = recover();
        for (char c : again) push(c);
    }
    // A last line without an end still makes a record: "a," gives the field a and an empty one.
    // Text that ends with a line end adds nothing here.
    if (!stopped_ && (state_ != State::FieldStart || !record_.empty())) end_record('\n');
}

std::vector<CsvFields> read_csv_records(std::string_view text) {
    std::vector<CsvFields> records;
    CsvRecordReader reader([&](const CsvFields& fields, std::size_t) {
        records.push_back(fields);
        return true;
    });
    reader.feed(text);
    reader.finish();
    return records;
}

std::string unguarded_cell(std::string_view cell) {
    // A cell that is only an apostrophe stays as it is, since there is nothing after it to guard.
    if (cell.size() > 1 && cell.front() == '\'' && csv_cell_runs_as_formula(cell.substr(1))) cell.remove_prefix(1);
    return std::string(cell);
}

namespace {

// The ids of a CSV export whose first piece is `first`.
bool read_csv_ids(InputFile& file, std::string_view first, const std::string& path,
                  std::unordered_set<std::string>& ids, std::string& error, std::vector<std::string>* warnings) {
    // Only a byte-order mark marks UTF-8; without one the text is taken as GBK.
    const bool utf8 = first.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (utf8) first.remove_prefix(kUtf8Mark.size());
    std::optional<std::size_t> column;
    bool header = true;
    CsvRecordReader reader([&](const CsvFields& fields, std::size_t) {
        if (header) {
            header = false;
            column = id_column(fields);
            // A header without an ID column returns false, which stops the reader, so no later
            // record reaches the dereference of column below.
            return column.has_value();
        }
        if (*column >= fields.size()) return true;
        const std::string id = unguarded_cell(trimmed(fields[*column]));
        if (!trimmed(id).empty()) ids.insert(utf8 ? utf8_to_gbk(id).str() : id);
        return true;
    });
    reader.feed(first);
    std::unique_ptr<char[]> piece(new char[kPieceBytes]);
    for (;;) {
        const long long got = file.read(piece.get(), kPieceBytes);
        if (got < 0) {
            error = "cannot read " + path;
            return false;
        }
        if (got == 0) break;
        reader.feed(std::string_view(piece.get(), static_cast<std::size_t>(got)));
    }
    reader.finish();
    // This is also reached for an empty file, where no header record ever came.
    if (!column) {
        error = path + " has no ID column";
        return false;
    }
    if (reader.stray_quotes() > 0 && warnings) {
        warnings->push_back(path + " line " + std::to_string(reader.first_stray_quote_line()) +
                            ": a quote that does not close" +
                            (reader.stray_quotes() > 1
                                 ? " (and " + std::to_string(reader.stray_quotes() - 1) + " more such lines)"
                                 : std::string()) +
                            "; read as plain text, the lines after it as they are");
    }
    return true;
}

}  // namespace

bool read_known_ids(const std::string& path, std::unordered_set<std::string>& ids, std::string& error,
                    std::vector<std::string>* warnings) {
    InputFile file(path);
    if (!file.ok()) {
        error = path + " " + input_problem_message(file.problem());
        return false;
    }
    // The first piece tells a workbook from a CSV text.
    std::string first(kZipMark.size(), '\0');
    std::size_t have = 0;
    while (have < first.size()) {
        const long long got = file.read(first.data() + have, first.size() - have);
        if (got < 0) {
            error = "cannot read " + path;
            return false;
        }
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    // A file shorter than the mark leaves fewer bytes here; they cannot match the mark, so the
    // file is read as CSV.
    first.resize(have);
    if (first == kZipMark) {
        std::vector<std::string> texts;
        const bool read = read_xlsx_column(file, first, std::string(kIdTitle), [&](std::string_view id) {
            if (!trimmed(id).empty()) ids.insert(utf8_to_gbk(trimmed(id)).str());
        }, error);
        if (!read) error = path + " " + error;
        return read;
    }
    return read_csv_ids(file, first, path, ids, error, warnings);
}

std::string known_file_problem(const std::string& path, const std::string& out) {
    const InputFile file(path);
    if (!file.ok()) return path + " " + input_problem_message(file.problem());
    const std::optional<FileIdentity> known = file_identity(path);
    // An out file that does not exist has no identity, and an empty optional never equals a known
    // one.
    if (known && known == file_identity(out))
        return path + " is the file --out writes; the run would replace it (give the earlier export another name)";
    return {};
}

}  // namespace lanyi
