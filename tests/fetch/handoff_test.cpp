/*
 * Checks the record formats that carry a fetch request out and its reply back as flat bytes. A
 * request record is the magic "Quorbit" with its NUL, then NUL-separated texts beginning with the
 * URL and the verb. A reply record is a status word with its NUL, the header text with its NUL, a
 * four-byte count and that many body bytes. A failure record carries only its reason. The readers
 * must take any bytes without fault, a cut record yielding at most the fields it fully holds, and
 * the in-place encode and decode forms must match the copying ones byte for byte.
 */
#include "fetch/handoff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lanyi {
namespace {

using namespace std::string_literals;

TEST(HandOff, RequestRecordRoundTripsEveryField) {
    FetchRequest request;
    request.url = GbkText("http://search.lanyi.test/?w=led");
    request.verb = GbkText("post");
    request.proxy = GbkText("127.0.0.1:8080");
    request.user_name = GbkText("user");
    // An empty password must survive the round trip as empty, not vanish or shift the fields after
    // it.
    request.password = GbkText("");
    request.extra_headers = GbkText("X-A: 1\r\n");
    // Non-ASCII post data checks that the body travels as raw GBK bytes.
    request.post_data = gbk("a=中文");

    ByteBuffer bytes = encode_request_record(request);
    // The magic is eight bytes, its NUL included, so the comparison uses a std::string literal
    // that keeps the NUL.
    EXPECT_EQ(bytes.view().substr(0, 8), "Quorbit\0"s);

    RequestRecord record = decode_request_record(bytes.view());
    EXPECT_TRUE(record.has_magic());
    EXPECT_EQ(record.url, request.url);
    EXPECT_EQ(record.verb, request.verb);
    EXPECT_EQ(record.proxy, request.proxy);
    EXPECT_EQ(record.user_name, request.user_name);
    EXPECT_TRUE(record.password.empty());
    EXPECT_EQ(record.extra_headers, request.extra_headers);
    EXPECT_EQ(record.post_data, request.post_data);
}

TEST(HandOff, ReplyRecordKeepsZeroBytesInTheBody) {
    // Zero bytes and 0xFF inside the body show the body is counted, not NUL-terminated.
    std::string body = "a\0b\0\xFF"s;
    ByteBuffer bytes = encode_reply_record(GbkText("HTTP/1.1 200 OK\r\n\r\n"), body);
    EXPECT_EQ(bytes.view().substr(0, 11), "Quorbit_OK\0"s);
    ReplyRecord reply = decode_reply_record(bytes.view());
    EXPECT_TRUE(reply.is_ok());
    EXPECT_EQ(reply.raw_headers.view(), "HTTP/1.1 200 OK\r\n\r\n");
    EXPECT_EQ(reply.body.view(), body);
}

struct ReplyCase {
    const char* what;
    std::string bytes;
    std::string status;
    std::string headers;
    std::string body;
};

TEST(HandOff, ReplyReadingRules) {
    // The count is four bytes read least significant first: "\x04\0\0\0" is 4 and fits "abcd"
    // exactly, "\x05..." asks for one byte more than remains and gives no body, and four 0xFF
    // bytes are refused as negative. A count cut to three bytes also gives no body, while the
    // status and headers read so far are kept.
    const ReplyCase cases[] = {
        {"nothing at all", "", "", "", ""},
        {"status cut short: the bytes so far", "Quorbit", "Quorbit", "", ""},
        {"no byte left for the headers", "Quorbit_OK\0"s, "Quorbit_OK", "", ""},
        {"headers without their NUL", "Quorbit_OK\0H: 1"s, "Quorbit_OK", "H: 1", ""},
        {"count of three bytes", "Quorbit_OK\0h\0\x02\0\0"s, "Quorbit_OK", "h", ""},
        {"count beyond the bytes left", "Quorbit_OK\0h\0\x05\0\0\0abcd"s, "Quorbit_OK", "h", ""},
        {"negative count", "Quorbit_OK\0h\0\xFF\xFF\xFF\xFF"s, "Quorbit_OK", "h", ""},
        {"count exactly fits", "Quorbit_OK\0h\0\x04\0\0\0abcd"s, "Quorbit_OK", "h", "abcd"},
        {"bytes after the block ignored", "Quorbit_OK\0h\0\x01\0\0\0abcd"s, "Quorbit_OK", "h", "a"},
        {"empty block", "Quorbit_OK\0\0\0\0\0\0"s, "Quorbit_OK", "", ""},
        {"wrong magic still read", "Quorbit_XX\0h\0\x01\0\0\0x"s, "Quorbit_XX", "h", "x"},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyRecord reply = decode_reply_record(c.bytes);
        EXPECT_EQ(reply.status.view(), c.status);
        EXPECT_EQ(reply.raw_headers.view(), c.headers);
        EXPECT_EQ(reply.body.view(), c.body);
    }
    // Only the status "Quorbit_OK" counts as ok; another status, or one cut short, does not, even
    // though its fields are still read.
    EXPECT_FALSE(decode_reply_record("Quorbit_NO\0"s).is_ok());
    EXPECT_FALSE(decode_reply_record("Quorbit_O").is_ok());
}

TEST(HandOff, FailureRecordCarriesItsReasonOnly) {
    const ReplyRecord failed = decode_reply_record(encode_failure_record("Couldn't connect to server").view());
    EXPECT_FALSE(failed.is_ok());
    EXPECT_EQ(failed.failure.view(), "Couldn't connect to server");
    EXPECT_TRUE(failed.raw_headers.empty());
    EXPECT_TRUE(failed.body.empty());
    // An ordinary reply record carries no failure text.
    EXPECT_TRUE(decode_reply_record(encode_reply_record(GbkText("H: 1"), "x").view()).failure.empty());
}

TEST(HandOff, RequestReadingStopsAtTheFirstMissingField) {
    // The record stops after the verb with no NUL behind it, yet the verb is still taken whole.
    RequestRecord record = decode_request_record("Quorbit\0http://a/\0GET"s);
    EXPECT_TRUE(record.has_magic());
    EXPECT_EQ(record.url.view(), "http://a/");
    EXPECT_EQ(record.verb.view(), "GET");
    EXPECT_TRUE(record.proxy.empty());
    EXPECT_TRUE(record.post_data.empty());

    EXPECT_FALSE(decode_request_record("Quorbi").has_magic());
    // The reply magic does not pass as the request magic.
    EXPECT_FALSE(decode_request_record("Quorbit_OK\0"s).has_magic());
}

// Every prefix of a valid record, and random bytes, read without fault; a
// prefix never yields a field the full record does not have.
TEST(HandOff, ReadersAcceptAnyBytes) {
    ByteBuffer full = encode_reply_record(GbkText("HTTP/1.1 200 OK\r\n"), "body bytes");
    for (std::size_t n = 0; n <= full.size(); ++n) {
        ReplyRecord part = decode_reply_record(full.view().substr(0, n));
        // "body bytes" is ten bytes; any prefix that cuts into them leaves fewer bytes than the
        // count asks for, so the body must stay empty until the whole record is there.
        EXPECT_TRUE(part.body.empty() || n == full.size()) << n;
    }
    // A fixed seed keeps the random rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        // About one byte in six is forced to zero, so the NUL-delimited fields and counts are hit
        // often rather than never.
        for (char& c : bytes) c = static_cast<char>(random() % 6 == 0 ? 0 : random());
        decode_reply_record(bytes);
        decode_request_record(bytes);
    }
}

// The forms that work in the body's own bytes (a body may be tens of MB)
// give what the copying ones give, for whole records, their prefixes and
// any bytes.
TEST(HandOff, RecordsMadeAndReadInPlaceAsCopied) {
    // Compares every field a reply record exposes.
    const auto same = [](const ReplyRecord& a, const ReplyRecord& b) {
        return a.status == b.status && a.failure == b.failure && a.raw_headers == b.raw_headers && a.body == b.body;
    };
    for (const std::string& body : {""s, "x"s, "body\0with a zero"s, std::string(100000, 'b')}) {
        const ByteBuffer copied = encode_reply_record(GbkText("HTTP/1.1 200 OK\r\n"), body);
        // The moving form gets its own copy of the body to consume, leaving `body` intact for the
        // comparisons below.
        const ByteBuffer moved = encode_reply_record_moving(GbkText("HTTP/1.1 200 OK\r\n"), std::string(body));
        ASSERT_EQ(moved, copied);
        // Prefixes of length 0, 5, one short of whole, and whole cover no bytes, a cut magic, a
        // body one byte short and the full record.
        for (std::size_t n : {std::size_t{0}, std::size_t{5}, copied.size() - 1, copied.size()}) {
            const std::string_view bytes = copied.view().substr(0, n);
            // The ByteBuffer overload reads in place; the string_view overload is the copying
            // reference.
            EXPECT_TRUE(same(decode_reply_record(ByteBuffer(bytes)), decode_reply_record(bytes))) << n;
        }
        EXPECT_EQ(decode_reply_record(ByteBuffer(copied.view())).body.view(), body);
    }
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 64, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 6 == 0 ? 0 : random());
        EXPECT_TRUE(same(decode_reply_record(ByteBuffer(bytes)), decode_reply_record(std::string_view(bytes))));
    }
}

}  // namespace
}  // namespace lanyi
