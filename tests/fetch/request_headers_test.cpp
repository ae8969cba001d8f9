/*
 * Tests the request-header helpers: choosing the verb, adding default Accept, Referer and
 * Accept-Language lines and POST content lines unless the caller gave them, splitting a header
 * block into lines for the wire, trimming the proxy field, and building a Basic Authorization
 * line. Each test feeds GbkText in and compares the exact text out.
 */
#include "fetch/request_headers.h"

#include <gtest/gtest.h>

namespace lanyi {
namespace {

// The default Accept line, compared byte for byte, so its wording and order must match exactly.
const char* const kAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";

// An empty verb means GET, and GET and POST match in any case. Anything else, including a trailing
// space or HEAD, gives nullopt.
TEST(RequestHeaders, VerbChoice) {
    struct {
        const char* verb;
        std::optional<HttpVerb> want;
    } cases[] = {
        {"", HttpVerb::Get},     {"GET", HttpVerb::Get}, {"gEt", HttpVerb::Get}, {"POST", HttpVerb::Post},
        {"post", HttpVerb::Post}, {"PUT", std::nullopt}, {"GET ", std::nullopt}, {"HEAD", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_verb(GbkText(c.verb)), c.want) << c.verb;
}

TEST(RequestHeaders, DefaultLinesInOrder) {
    GbkText url("http://abc.shop.lanyi.test/shop/company.html");
    GbkText headers = build_request_headers({}, url, HttpVerb::Get, {});
    // With no caller lines and a GET: Accept, then Referer set to the request URL, then
    // Accept-Language, each ending in CRLF.
    EXPECT_EQ(headers.str(), std::string(kAccept) + "Referer: " + url.str() + "\r\nAccept-Language: zh-cn\r\n");
}

// The caller's lines come first and unchanged. A default is added only when no line already has
// its name, compared without regard to case, and the defaults keep their own order after.
TEST(RequestHeaders, NamesAlreadyPresentAreNotAddedAgain) {
    GbkText url("http://h/");
    const std::string referer = "Referer: http://h/\r\n", language = "Accept-Language: zh-cn\r\n";
    struct {
        std::string extra;
        std::string want;
    } cases[] = {
        // A lower-case accept line still counts as the Accept header.
        {"accept: text/plain\r\n", "accept: text/plain\r\n" + referer + language},
        {"REFERER: x\r\n", "REFERER: x\r\n" + std::string(kAccept) + language},
        {"X-Other: 1\r\n", "X-Other: 1\r\n" + std::string(kAccept) + referer + language},
    };
    for (const auto& c : cases)
        EXPECT_EQ(build_request_headers(GbkText(c.extra), url, HttpVerb::Get, {}).str(), c.want) << c.extra;
}

TEST(RequestHeaders, PostWithDataEndsWithTypeAndLength) {
    GbkText url("http://h/");
    GbkText post = build_request_headers({}, url, HttpVerb::Post, GbkText("a=1&b=2"));
    // Content-Length is the byte count of the data: "a=1&b=2" is 7.
    const std::string tail = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n";
    ASSERT_GE(post.size(), tail.size());
    EXPECT_EQ(post.str().substr(post.size() - tail.size()), tail);

    // A given Content-Type is kept; the length line comes regardless.
    GbkText typed = build_request_headers(GbkText("content-type: text/plain\r\n"), url, HttpVerb::Post,
                                          GbkText("xyz"));
    EXPECT_EQ(typed.str().find("Content-Type: application"), std::string::npos);
    EXPECT_NE(typed.str().find("Content-Length: 3\r\n"), std::string::npos);

    // Content lines need both POST and non-empty data, so a POST with no data and a GET with data
    // get neither.
    for (auto [verb, data] : {std::pair{HttpVerb::Post, ""}, std::pair{HttpVerb::Get, "a=1"}}) {
        GbkText none = build_request_headers({}, url, verb, GbkText(data));
        EXPECT_EQ(none.str().find("Content-"), std::string::npos);
    }
}

TEST(RequestHeaders, LinesForTheWire) {
    // Empty lines and lines with a stray CR are dropped; a CR before the LF is not part of the line.
    const auto lines = request_header_lines("A: 1\r\nB: 2\n\r\nC: x\ry\r\nD: 4");
    // Traced: "A: 1\r\n" gives "A: 1"; "B: 2\n" gives "B: 2"; the bare "\r\n" is dropped as empty;
    // "C: x\ry" is dropped for its inner CR; the unterminated "D: 4" is kept.
    EXPECT_EQ(lines, (std::vector<std::string_view>{"A: 1", "B: 2", "D: 4"}));
    EXPECT_TRUE(request_header_lines("").empty());
}

TEST(RequestHeaders, ProxyAndCredentialFields) {
    // Blanks around the proxy field are trimmed, and an all-blank field gives empty. unless_blank
    // returns text with content untouched, spaces included.
    EXPECT_EQ(proxy_host_port(GbkText("  127.0.0.1:8080 ")), "127.0.0.1:8080");
    EXPECT_EQ(proxy_host_port(gbk("\xE3\x80\x80 ")), "");  // a full-width space is blank too
    EXPECT_EQ(unless_blank(GbkText(" user ")), " user ");

    // As libcurl sends them: the user name as given, then ":" and the password.
    struct {
        const char* headers;
        const char* user;
        const char* password;
        const char* line;
    } cases[] = {
        {"", "user", "pass", "Authorization: Basic dXNlcjpwYXNz\r\n"},
        {"", "user", "", "Authorization: Basic dXNlcjo=\r\n"},
        {"", "us:er", "p", "Authorization: Basic dXM6ZXI6cA==\r\n"},
        {"", " ", "pass", ""},
        {"authorization: Bearer x\r\n", "user", "pass", ""},
    };
    // The line carries the Base64 of the user, a colon and the password. An empty password still
    // keeps the colon, and a colon in the user name is not escaped. A blank user gives no line,
    // and so does an Authorization header already present in any case.
    for (const auto& c : cases)
        EXPECT_EQ(basic_authorization(GbkText(c.headers), GbkText(c.user), GbkText(c.password)).str(), c.line)
            << c.user;
}

}  // namespace
}  // namespace lanyi
