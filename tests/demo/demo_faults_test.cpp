// The demo site's faults as a test predicts them: which requests draw one,
// on which attempts, and what a damaged page still gives a parser.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "demo/demo_pages.h"
#include "demo/demo_site.h"
#include "harvester_rules.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {
namespace {

// One request on a fresh connection; the raw response (empty after a reset).
std::string fetch_raw(int port, const std::string& target, int* error = nullptr) {
    // Connects to the loopback port, sends one GET with Connection: close, and collects bytes
    // until the peer closes, recv fails, or 300 polls of 100 ms have passed.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string in;
    // A failed connect skips the exchange, so the caller gets an empty string, the same as after a
    // reset.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: x.test\r\nConnection: close\r\n\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        for (int waits = 0; waits < 300; ++waits) {  // 30 s at most
            pollfd p{fd, POLLIN, 0};
            // A poll timeout or error just uses up one of the 300 waits; the loop stops only on
            // data, close or failure.
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            // errno is captured only for a failed recv; the reset tests expect ECONNRESET here.
            if (got < 0 && error) *error = errno;
            if (got <= 0) break;
            in.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return in;
}

// Offsets of possible cut points: 0, each '<' right after a '\n', and finally body.size(). For
// "a\n<b>\nc" this gives 0, 2, 7; offset 6 is skipped because 'c' is not '<'.
std::vector<std::size_t> line_starts(const std::string& body) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < body.size(); ++i)
        if (i == 0 || (body[i - 1] == '\n' && body[i] == '<')) starts.push_back(i);
    starts.push_back(body.size());
    return starts;
}

// The proxy form, an absolute URL with a differently cased host, must draw the same fault as the
// direct form. The request key must ignore an explicit ":80".
TEST(DemoFaultChoice, ProxyAndDirectFormsOfARequestDrawAlike) {
    DemoSiteOptions options;
    options.faults.reset = 0.3;
    options.faults.zero_byte = 0.3;
    for (int i = 0; i < 200; ++i) {
        const std::string path = "/?w=led&ee=" + std::to_string(i);
        EXPECT_EQ(demo_fault_for(options, "GET", "Search.Test", "http://search.test" + path),
                  demo_fault_for(options, "GET", "search.test", path));
        EXPECT_EQ(demo_request_key(options, "search.test", "http://search.test:80" + path),
                  demo_request_key(options, "search.test", path));
    }
}

// fault_attempts 0 makes the fault sticky on every attempt; a positive n faults only attempts 1 to
// n, after which the request draws None.
TEST(DemoFaultChoice, StickyOrOnlyTheFirstAttempts) {
    DemoSiteOptions options;
    options.faults.reset = 1;
    struct {
        int fault_attempts;
        DemoFault on_attempt[4];
    } cases[] = {
        {0, {DemoFault::Reset, DemoFault::Reset, DemoFault::Reset, DemoFault::Reset}},
        {1, {DemoFault::Reset, DemoFault::None, DemoFault::None, DemoFault::None}},
        {2, {DemoFault::Reset, DemoFault::Reset, DemoFault::None, DemoFault::None}},
    };
    for (const auto& c : cases) {
        options.fault_attempts = c.fault_attempts;
        for (int attempt = 1; attempt <= 4; ++attempt)
            EXPECT_EQ(demo_fault_on_attempt(options, "GET", "h", "/", attempt), c.on_attempt[attempt - 1])
                << c.fault_attempts << " attempt " << attempt;
    }
}

// Attempts are counted per target. "/b" is reset twice of its own even though "/a" already used up
// two attempts, and the third attempt of each gets a real HTTP response.
TEST(DemoFaultChoice, TheSiteCountsAttemptsPerRequest) {
    DemoSiteOptions options;
    options.faults.reset = 1;
    options.fault_attempts = 2;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    for (const char* target : {"/a", "/b"}) {
        SCOPED_TRACE(target);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            int error = 0;
            EXPECT_EQ(fetch_raw(site.port(), target, &error), "");
            EXPECT_EQ(error, ECONNRESET);
        }
        EXPECT_EQ(fetch_raw(site.port(), target).substr(0, 12), "HTTP/1.1 404");  // answered at last
    }
}

TEST(DemoFaultChoice, HugeBodyIsStreamedInFull) {
    DemoSiteOptions options;
    options.faults.huge_body = 1;
    // 3 << 20 is 3,145,728 bytes. The raw response must exceed that because it also carries
    // headers and chunk framing, while the site's own counter must match the body size exactly.
    options.huge_body_bytes = 3 << 20;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    const std::string response = fetch_raw(site.port(), "/");
    EXPECT_NE(response.find("Transfer-Encoding: chunked"), std::string::npos);
    EXPECT_GT(response.size(), static_cast<std::size_t>(options.huge_body_bytes));
    EXPECT_EQ(site.huge_body_bytes_sent(), options.huge_body_bytes);
}

// The damage offset must be one of line_starts. ZeroByte inserts a single '\0' there and BadGbk
// inserts three bytes; neither removes anything. Reset leaves the body intact, and an empty body
// gives offset 0.
TEST(DemoBodyDamage, LandsAtALineStart) {
    const DemoDirectory directory(3, 40);
    const std::string body = demo_first_answer(directory, GbkText("led"), GbkText(), 1);
    const std::vector<std::size_t> starts = line_starts(body);
    for (std::uint64_t key = 0; key < 50; ++key) {
        const std::size_t at = demo_damage_offset(key, body);
        EXPECT_NE(std::find(starts.begin(), starts.end(), at), starts.end());
        const std::string zero = demo_damaged_body(DemoFault::ZeroByte, key, body);
        EXPECT_EQ(zero, body.substr(0, at) + '\0' + body.substr(at));
        const std::string bad = demo_damaged_body(DemoFault::BadGbk, key, body);
        EXPECT_EQ(bad, body.substr(0, at) + "\x80\xFF\x81" + body.substr(at));
    }
    EXPECT_EQ(demo_damaged_body(DemoFault::Reset, 7, body), body);
    EXPECT_EQ(demo_damage_offset(7, ""), 0u);
}

// Zero bytes cut pages at line starts; what survives is what the prediction
// helpers say, read the way the harvester reads pages.
TEST(DemoBodyDamage, CompanyPageCutAtEveryLineGivesThePredictedFields) {
    const DemoDirectory directory(11, 60);
    for (const DemoCompany& company : directory.companies(gbk("阀门"), GbkText())) {
        const DemoCompanyPage page = directory.company_page(company.id);
        const std::string body = demo_company_page(page);
        // Cutting at each line start models a zero byte ending the page there; the harvester-style
        // read must equal the prediction made from the page text before that cut.
        for (std::size_t kept : line_starts(body)) {
            const DemoContacts read = testing::read_contacts_like_the_harvester(GbkText(body.substr(0, kept)));
            ASSERT_EQ(read, extracted_contacts(demo_company_page_before(page, kept)))
                << company.id.str() << " cut at " << kept;
        }
        // Invalid bytes at a line start cost nothing.
        for (std::uint64_t key = 0; key < 12; ++key) {
            const std::string bad = demo_damaged_body(DemoFault::BadGbk, key, body);
            ASSERT_EQ(testing::read_contacts_like_the_harvester(bytes_to_gbk(ByteBuffer(bad))),
                      extracted_contacts(page))
                << company.id.str() << " key " << key;
        }
    }
}

// Parses a result page the way a harvest does. It takes the first answer between its two markers,
// appends the second answer, splits on the block marker and keeps the id of each block.
std::vector<std::string> read_ids(const std::string& first, const std::string& second) {
    GbkText text = text_between(bytes_to_gbk(ByteBuffer(first)), gbk("发发在线"), gbk("来澜驿做生意")) +
                   bytes_to_gbk(ByteBuffer(second));
    std::vector<std::string> ids;
    for (const GbkText& block : gbk_split(text, gbk("成立时间"))) {
        GbkText name = text_between(block, GbkText(";\" target=\"_blank\" title=\""), GbkText("\" >"));
        GbkText id = text_between(block, GbkText("exposurelog=\""), GbkText("\" href"));
        // A block lacking either a name or an id adds nothing, which is why flooded empty blocks
        // leave the id list unchanged.
        if (!name.empty() && !id.empty()) ids.push_back(id.str());
    }
    return ids;
}

std::vector<std::string> ids_of(const std::vector<DemoCompany>& companies) {
    std::vector<std::string> ids;
    for (const DemoCompany& c : companies) ids.push_back(c.id.str());
    return ids;
}

TEST(DemoBodyDamage, ResultPageCutAtEveryLineGivesThePredictedCompanies) {
    const DemoDirectory directory(5, 35);  // a full page and a short one
    const GbkText keyword("led"), region = gbk("广东省");
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const std::string first = demo_first_answer(directory, keyword, region, p);
        const std::string second = demo_second_answer(directory, keyword, region, p);
        // Each answer is cut in turn at every line start while the other stays whole; the
        // prediction receives both kept lengths.
        for (std::size_t kept : line_starts(first))
            ASSERT_EQ(read_ids(first.substr(0, kept), second),
                      ids_of(demo_page_companies_before(directory, keyword, region, p, kept, second.size())))
                << "first answer cut at " << kept;
        for (std::size_t kept : line_starts(second))
            ASSERT_EQ(read_ids(first, second.substr(0, kept)),
                      ids_of(demo_page_companies_before(directory, keyword, region, p, first.size(), kept)))
                << "second answer cut at " << kept;
        // BadGbk damage in both answers must still yield every company of the page, in page order.
        for (std::uint64_t key = 0; key < 12; ++key)
            ASSERT_EQ(read_ids(demo_damaged_body(DemoFault::BadGbk, key, first),
                               demo_damaged_body(DemoFault::BadGbk, key, second)),
                      ids_of(directory.page(keyword, region, p)));
    }
}

// Inserts copies of splice.unit at splice.at until at least splice.bytes bytes are added. For
// example, 800 bytes of a 2-byte unit gives 400 copies.
std::string with_splice(const std::string& body, const DemoSplice& splice) {
    std::string out = body.substr(0, splice.at);
    for (std::int64_t i = 0; i < splice.bytes; i += static_cast<std::int64_t>(splice.unit.size())) out += splice.unit;
    return out + body.substr(splice.at);
}

// Hostile pages change nothing a harvest keeps but the long address itself.
TEST(DemoHostilePages, FloodsAddEmptyBlocksAndLongAddressesOnlyTheirFiller) {
    const DemoDirectory directory(13, 35);
    const GbkText keyword("led"), region = gbk("广东省");
    for (int p = 1; p <= 2; ++p) {
        const std::string first = demo_first_answer(directory, keyword, region, p);
        const std::string second = demo_second_answer(directory, keyword, region, p);
        for (std::uint64_t key = 0; key < 12; ++key) {
            const auto a = demo_hostile_splice(DemoFault::BlockFlood, key, first, 800);
            // The second answer uses key + 1, so its splice can land at a different place than the
            // first answer's.
            const auto b = demo_hostile_splice(DemoFault::BlockFlood, key + 1, second, 800);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->bytes, 800);
            ASSERT_EQ(read_ids(with_splice(first, *a), with_splice(second, *b)),
                      ids_of(directory.page(keyword, region, p)))
                << "key " << key;
        }
        // A long-address fault gives no splice on a result page, only on company pages.
        EXPECT_FALSE(demo_hostile_splice(DemoFault::LongAddress, 1, first, 800));
    }
    int long_addresses = 0;
    for (const DemoCompany& company : directory.companies(keyword, region)) {
        const DemoCompanyPage page = directory.company_page(company.id);
        const std::string body = demo_company_page(page);
        const auto flood = demo_hostile_splice(DemoFault::BlockFlood, 5, body, 800);
        ASSERT_TRUE(flood);
        EXPECT_EQ(testing::read_contacts_like_the_harvester(GbkText(with_splice(body, *flood))),
                  extracted_contacts(page));

        const auto long_address = demo_hostile_splice(DemoFault::LongAddress, 5, body, 801);
        DemoContacts expected = extracted_contacts(page);
        // A long-address splice exists exactly when the page's predicted address is non-empty.
        ASSERT_EQ(long_address.has_value(), !expected.address.empty()) << company.id.str();
        if (!long_address) continue;
        ++long_addresses;
        // 800 bytes must equal the 400 filler characters built below, so the splice length is kept
        // to whole characters.
        EXPECT_EQ(long_address->bytes, 800);  // whole characters
        std::string filler;
        for (int i = 0; i < 400; ++i) filler += demo_long_address_char().str();
        // The filler is expected in front of the original address, joined into one value.
        expected.address = GbkText(filler + expected.address.str());
        EXPECT_EQ(testing::read_contacts_like_the_harvester(GbkText(with_splice(body, *long_address))), expected);
    }
    EXPECT_GT(long_addresses, 0);
}

TEST(DemoHostilePages, ServedWithTheFillerInside) {
    // Runs once per hostile fault, using a pointer to member to set that fault's rate to 1 and
    // leave the other at its default.
    for (double DemoFaultRates::*fault : {&DemoFaultRates::block_flood, &DemoFaultRates::long_address}) {
        DemoSiteOptions options;
        options.faults.*fault = 1;
        options.hostile_bytes = 100000;
        DemoSite site(options);
        ASSERT_TRUE(site.start());
        DemoCompany company;
        for (const DemoCompany& c : site.directory().companies(GbkText("led"), GbkText()))
            if (!extracted_contacts(site.directory().company_page(c.id)).address.empty()) company = c;
        const std::string target = "http://" + company.id.str() + ".shop.lanyi.test/shop/company.html";
        const std::string body = demo_company_page(site.directory().company_page(company.id));
        // Predicts the fault and request key for the proxy-form target. The body that follows the
        // header end must be the page with exactly that splice applied.
        const DemoFault drawn = demo_fault_for(options, "GET", company.id.str() + ".shop.lanyi.test", target);
        const auto splice =
            demo_hostile_splice(drawn, demo_request_key(options, company.id.str() + ".shop.lanyi.test", target),
                                body, options.hostile_bytes);
        ASSERT_TRUE(splice);
        const std::string response = fetch_raw(site.port(), target);
        const std::size_t head_end = response.find("\r\n\r\n");
        ASSERT_NE(head_end, std::string::npos);
        EXPECT_EQ(response.substr(head_end + 4), with_splice(body, *splice));
    }
}

}  // namespace
}  // namespace lanyi
