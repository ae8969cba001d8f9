// The journal's record file: what is written reads back exactly, and a file
// cut or damaged anywhere in its last record reads back as the records
// before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "journal/record_file.h"

namespace lanyi {
namespace {

// Builds a journal as the magic followed by each encoded record. The test fails if any record is
// refused.
std::string journal_of(const std::vector<JournalRecord>& records) {
    std::string bytes(kJournalMagic);
    for (const JournalRecord& r : records) EXPECT_TRUE(encode_record(r, bytes));
    return bytes;
}

// The samples cover non-ASCII bytes, an embedded newline and colon, empty and space-only fields,
// CR LF, and a record with no fields. Static so the returned reference outlives the call.
const std::vector<JournalRecord>& sample_records() {
    static const std::vector<JournalRecord> records = {
        {"search", {"led", "\xb9\xe3\xb6\xab:\xb9\xe3\xd6\xdd", "", "5", "95"}},
        {"row", {"1", "c0001", "name with\nnewline and 12:colon"}},
        {"row", {"1", "", " "}},
        {"contact", {"c0001", "valid", "\xff\xfe", "13800000000", "0", "", "a b", "\r\n", "x"}},
        {"finished", {}},
        {"page", {"1", "20", "0", "20", "0", "0"}},
    };
    return records;
}

TEST(RecordFile, RecordsReadBackAsWritten) {
    std::vector<JournalRecord> records = sample_records();
    // A 100000-byte field checks that a large payload under kMaxRecordPayload reads back whole.
    records.push_back({"row", {std::string(100000, '\x81'), "3"}});
    const std::string bytes = journal_of(records);
    const JournalContents read = read_records(bytes);
    EXPECT_TRUE(read.has_magic);
    EXPECT_FALSE(read.damaged_tail);
    EXPECT_EQ(read.good_bytes, bytes.size());
    EXPECT_EQ(read.records, records);
}

// Rejected are an empty kind, an uppercase kind, a kind with a space, and a payload of
// kMaxRecordPayload. The final check shows that refusals leave out untouched.
TEST(RecordFile, RefusesRecordsItCouldNotReadBack) {
    std::string out;
    EXPECT_FALSE(encode_record({"", {"x"}}, out));
    EXPECT_FALSE(encode_record({"Row", {}}, out));
    EXPECT_FALSE(encode_record({"row 1", {}}, out));
    EXPECT_FALSE(encode_record({"row", {std::string(kMaxRecordPayload, 'x')}}, out));
    EXPECT_TRUE(out.empty());
}

// Every cut inside the last record, and every single damaged byte in it,
// leaves exactly the records before it.
TEST(RecordFile, CutOrDamagedLastRecordReadsAsTheRecordsBefore) {
    const std::vector<JournalRecord>& records = sample_records();
    const std::string whole = journal_of(records);
    const std::vector<JournalRecord> before(records.begin(), records.end() - 1);
    // The byte offset where the last record begins, and so the good_bytes every cut or damaged
    // read must report.
    const std::size_t last_start = journal_of(before).size();

    // A cut exactly at last_start is a clean file with no damaged tail. Any longer cut is a torn
    // record.
    for (std::size_t cut = last_start; cut < whole.size(); ++cut) {
        const JournalContents read = read_records(std::string_view(whole).substr(0, cut));
        EXPECT_EQ(read.records, before) << "cut at " << cut;
        EXPECT_EQ(read.good_bytes, last_start) << "cut at " << cut;
        EXPECT_EQ(read.damaged_tail, cut > last_start) << "cut at " << cut;
    }
    for (std::size_t at = last_start; at < whole.size(); ++at) {
        // Flips the low bit, 0x20 (the ASCII case bit) and the high bit of every byte in the last
        // record, and each change must be caught.
        for (unsigned char flip : {0x01, 0x20, 0x80}) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ flip);
            const JournalContents read = read_records(damaged);
            EXPECT_EQ(read.records, before) << "byte " << at << " flipped by " << int(flip);
            EXPECT_TRUE(read.damaged_tail);
        }
    }
}

// Reading stops at the first bad record even though every later record is intact, and good_bytes
// marks where it began.
TEST(RecordFile, NothingAfterADamagedRecordIsRead) {
    const std::vector<JournalRecord>& records = sample_records();
    std::string bytes = journal_of(records);
    const std::size_t second = journal_of({records[0]}).size();
    bytes[second + 20] ^= 0x04;  // inside the second record's payload
    const JournalContents read = read_records(bytes);
    EXPECT_EQ(read.records, std::vector<JournalRecord>{records[0]});
    EXPECT_EQ(read.good_bytes, second);
}

// Without the whole magic, has_magic is false. With it, each malformed header, whether a
// leading-zero, negative or overflowing length or an invalid kind, yields no records.
TEST(RecordFile, OddFilesGiveNoRecords) {
    struct Case {
        std::string bytes;
        bool has_magic;
    };
    const Case cases[] = {
        {"", false},
        {"lanyi-journal 2\n", false},
        {std::string(kJournalMagic).substr(0, 5), false},
        {std::string(kJournalMagic), true},
        {std::string(kJournalMagic) + "07 00000000 row\n", true},           // leading zero
        {std::string(kJournalMagic) + "-3 00000000 row\n", true},
        {std::string(kJournalMagic) + "99999999999999999999 0 x\n", true},  // huge length
        {std::string(kJournalMagic) + "3 1297b451 ROW\n", true},            // checksum of "ROW", bad kind
    };
    for (const Case& c : cases) {
        const JournalContents read = read_records(c.bytes);
        EXPECT_TRUE(read.records.empty()) << c.bytes;
        EXPECT_EQ(read.has_magic, c.has_magic) << c.bytes;
    }
}

}  // namespace
}  // namespace lanyi
