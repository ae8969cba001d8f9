// The company ids of earlier exports, for a harvest that lists only new
// companies: each file's "ID" column, read from the files this program
// writes (CSV in GBK or in UTF-8 after a byte-order mark; an xlsx workbook)
// or a CSV as a spreadsheet saves it back (CR LF, LF or CR line ends, quotes
// where it likes).
//
// Read in pieces: memory grows with the ids, not with the file. Pure apart
// from reading the file; callable from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lanyi {

using CsvFields = std::vector<std::string>;

// CSV records from text handed over in pieces of any size: fields split at
// commas, quoted fields with doubled quotes, records ended by CR LF, LF or a
// lone CR (a missing end at the end of the text is fine). A quote inside a
// plain field is kept. A quote that opens a field and does not close it
// properly (never, or followed by something other than a comma or a line
// end) would swallow the lines after it: that line is read again with its
// stray quote as a plain character, counted, and the lines after it read as
// they are.
class CsvRecordReader {
public:
    // Each record with the line it begins on (from 1); false stops the read.
    using Visit = std::function<bool(const CsvFields& fields, std::size_t line)>;
    explicit CsvRecordReader(Visit visit) : visit_(std::move(visit)) {}

    void feed(std::string_view bytes);
    void finish();  // the last record, when its line has no end

    std::size_t stray_quotes() const { return stray_quotes_; }
    std::size_t first_stray_quote_line() const { return first_stray_line_; }

private:
    enum class State { FieldStart, Plain, Quoted, QuoteInQuoted };
    bool step(char c);      // false: the record's quote is malformed
    void push(char c);
    std::string recover();  // gives the bytes to read again
    void end_field();
    void end_record(char ending);

    Visit visit_;
    bool stopped_ = false;
    State state_ = State::FieldStart;
    bool after_cr_ = false;  // an LF right after a CR ends nothing more
    bool last_cr_ = false;
    bool lenient_ = false;   // quotes are plain characters until the line ends
    bool raw_lost_ = false;  // the record outgrew what is kept to read again
    CsvFields record_;
    std::string field_;
    std::string raw_;        // the current record's bytes, to read again
    std::size_t line_ = 1;   // the line being read
    std::size_t record_line_ = 1;
    std::size_t stray_quotes_ = 0;
    std::size_t first_stray_line_ = 0;
};

// The records of a whole CSV text, as CsvRecordReader reads them.
std::vector<CsvFields> read_csv_records(std::string_view text);

// A cell as it was before the export guarded it against running as a
// formula (the leading apostrophe dropped again).
std::string unguarded_cell(std::string_view cell);

// Adds the non-blank ids of the file's "ID" column to `ids` (as GBK, the
// form a page gives them in). False, with the reason in `error`, when the
// file is no regular file, cannot be read, is no export of ours or has no
// such column. What was read around a malformed line goes in `warnings`,
// which name the line.
bool read_known_ids(const std::string& path, std::unordered_set<std::string>& ids, std::string& error,
                    std::vector<std::string>* warnings = nullptr);

// Why `path` cannot be a --known file of a run writing `out`: it is no
// regular file (checked without waiting on a pipe or device), or it is the
// file --out names (by any link or spelling), which the run would replace.
// Empty when it can.
std::string known_file_problem(const std::string& path, const std::string& out);

}  // namespace lanyi
