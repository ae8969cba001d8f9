/*
 * Tests the URLs for the totals query and for the result pages, compared byte for byte. It also
 * tests visit_company_blocks, which splits a GBK result page into blocks at a separator, applies
 * the filter word to each company name, calls back once per block and returns the processed,
 * filtered and valid counts. The overload that takes a page in two parts must give exactly what
 * the joined page gives, wherever the cut falls between characters.
 */
#include "search/company_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "search/company_search.h"
#include "support/search_pages.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::company_block;

TEST(SearchUrls, ByteForByte) {
    SiteConfig site;
    site.search_host = GbkText("so.example.test");
    const std::string prefix = "http://so.example.test/?w=";
    const std::string region = "%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1%3A%B9%E3%D6%DD%CA%D0";
    EXPECT_EQ(search_url(site, GbkText("led"), gbk("广东省:广州市")).str(),
              prefix + "led&mc=enterprise&z=" + region);
    // With an empty keyword and region, w= is empty and z= still carries the fixed leading bytes.
    EXPECT_EQ(search_url(site, GbkText(), GbkText()).str(), prefix + "&mc=enterprise&z=%D6%D0%B9%FA%3A");
    // A space becomes %20, '_' %5F and '~' %7E, while '-' and '.' are kept.
    EXPECT_EQ(search_url(site, gbk("a b_c-1.~"), GbkText()).str(),
              prefix + "a%20b%5Fc-1.%7E&mc=enterprise&z=%D6%D0%B9%FA%3A");
    // ee= carries the page number before z=, and the second answer of a page adds &af=3 at the
    // end.
    EXPECT_EQ(result_page_url(site, GbkText("led"), gbk("广东省:广州市"), 12, false).str(),
              prefix + "led&mc=enterprise&ee=12&z=" + region);
    EXPECT_EQ(result_page_url(site, GbkText("led"), gbk("广东省:广州市"), 1, true).str(),
              prefix + "led&mc=enterprise&ee=1&z=" + region + "&af=3");
}

// One listed company, as UTF-8, compared field by field.
struct Row {
    std::string id, name;
    bool operator==(const Row&) const = default;
};

// blocks counts the callbacks. Text separated into n companies gives n + 1 blocks, a page without
// a separator gives 1 and an empty page gives 0. An empty page is nonetheless counted as 20
// processed, with no rows.
TEST(ParseCompanyBlocks, Cases) {
    struct Case {
        const char* what;
        std::string page;
        std::string filter;
        std::vector<Row> rows;
        int processed, filtered, valid;
        std::size_t blocks;
    } cases[] = {
        {"two companies", company_block("华光电子", "hg") + company_block("明亮照明", "ml"), "",
         {{"hg", "华光电子"}, {"ml", "明亮照明"}}, 2, 0, 2, 3},
        {"the filter word drops a name", company_block("华光电子", "hg") + company_block("明亮照明", "ml"),
         "电子", {{"ml", "明亮照明"}}, 2, 1, 1, 3},
        {"a filter of spaces filters nothing", company_block("a b", "x1"), " 　 ", {{"x1", "a b"}}, 1, 0, 1, 2},
        {"\" ab\" drops only ab after a space", company_block("x ab", "x1") + company_block("xab", "x2"), " ab",
         {{"x2", "xab"}}, 2, 1, 1, 3},
        {"the filter is case-sensitive", company_block("abc灯饰", "x1"), "ABC", {{"x1", "abc灯饰"}}, 1, 0, 1, 2},
        {"a name without an id counts as processed only", company_block("无号公司", ""), "", {}, 1, 0, 0, 2},
        {"a filtered name without an id still counts as filtered", company_block("坏电子", ""), "电子", {}, 1,
         1, 0, 2},
        {"a block without a name counts nothing", "<li>成立时间</li>", "", {}, 0, 0, 0, 2},
        {"no separator: the whole text is one block",
         "<a x=\";\" target=\"_blank\" title=\"单家\" >单家</a><a exposurelog=\"dj\" href=\"/\">", "",
         {{"dj", "单家"}}, 1, 0, 1, 1},
        {"an empty page", "", "", {}, 20, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Row> rows;
        std::size_t blocks = 0;
        // A block gives a row only if has_row() holds. A company without an id still counts as
        // processed, and a filtered one still counts as filtered.
        const PageCounts counts = visit_company_blocks(gbk(c.page), gbk(c.filter), [&](const CompanyBlock& b) {
            ++blocks;
            if (b.has_row()) rows.push_back({gbk_to_utf8(GbkText(b.id)), gbk_to_utf8(GbkText(b.name))});
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(counts.processed, c.processed);
        EXPECT_EQ(counts.filtered, c.filtered);
        EXPECT_EQ(counts.valid, c.valid);
        EXPECT_EQ(blocks, c.blocks);
    }
}

// Records each block's flags and text together with the counts, so two walks are compared
// completely, not only by their rows.
struct Seen {
    std::vector<std::string> blocks;  // named, filtered, id, name of each
    int processed = 0, filtered = 0, valid = 0;
    bool operator==(const Seen&) const = default;
};

// walk is handed the recording callback and must return the PageCounts of the walk it runs.
template <class Walk>
Seen seen(Walk walk) {
    Seen out;
    const PageCounts counts = walk([&](const CompanyBlock& b) {
        out.blocks.push_back(std::to_string(b.named) + std::to_string(b.filtered) + "|" + std::string(b.id) + "|" +
                             std::string(b.name));
    });
    out.processed = counts.processed;
    out.filtered = counts.filtered;
    out.valid = counts.valid;
    return out;
}

// A page in two parts gives what the joined page gives, wherever the seam
// falls between characters: in a block, in a marker, in a separator.
TEST(ParseCompanyBlocks, TwoPartsAsTheJoinedPage) {
    const std::string separator = "成立时间";
    // The pages include a block without an id, empty blocks between doubled separators, a page
    // without a separator, and a partial separator ("成立时") right before a whole one.
    const std::string pages[] = {
        company_block("华光电子", "hg") + company_block("明亮照明", "ml") + company_block("无号", ""),
        separator + separator + company_block("灯饰电子", "d1") + separator + separator,
        "<a x=\";\" target=\"_blank\" title=\"单家\" >单家</a><a exposurelog=\"dj\" href=\"/\">",
        "x成立时成立时间y" + company_block("a成立b", "z9"),
    };
    for (const std::string& utf8 : pages) {
        const GbkText page = gbk(utf8);
        for (const char* filter : {"", "电子"}) {
            const GbkText word = gbk(filter);
            const Seen joined = seen([&](const auto& visit) { return visit_company_blocks(page, word, visit); });
            // The cut steps two bytes over a GBK lead byte (0x80 or above) and one byte over
            // ASCII, so it always falls between characters. At the end, byte(0) is read instead,
            // to stay in range.
            for (std::size_t cut = 0; cut <= page.size(); cut += page.byte(cut < page.size() ? cut : 0) >= 0x80 ? 2 : 1) {
                SCOPED_TRACE(utf8 + " cut at " + std::to_string(cut) + " filter " + filter);
                const GbkText head(page.view().substr(0, cut)), tail(page.view().substr(cut));
                EXPECT_EQ(seen([&](const auto& visit) { return visit_company_blocks(head, tail, word, visit); }),
                          joined);
                // The cut at the page's end, with an empty tail, is tested once. After that the
                // loop stops, since the step would go past the end.
                if (cut == page.size()) break;
            }
        }
    }
}

}  // namespace
}  // namespace lanyi
