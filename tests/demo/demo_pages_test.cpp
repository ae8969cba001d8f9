/*
 * Reads the demo page builders' output back with the harvester's text helpers, so totals, result
 * listings and company contacts must come out exactly as the directory holds them. A result page
 * arrives as two answers. In the first, the listings sit between two marker strings; the second
 * holds the rest. read_result_page joins the two before splitting them into company blocks.
 */
#include "demo/demo_pages.h"

#include <gtest/gtest.h>

#include "harvester_rules.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {
namespace {

TEST(DemoPages, SearchAnswerCarriesTheTotals) {
    struct {
        int companies;
        const char* pages;
        const char* total;
    } cases[] = {{45, "3", "45"}, {20, "1", "20"}, {0, "0", "0"}};
    // At 20 companies a page, 45 companies give 3 pages and 20 give 1. Zero companies give 0
    // pages, not 1. The empty region places no limit on which companies are counted.
    for (const auto& c : cases) {
        DemoDirectory directory(1, c.companies);
        GbkText page(demo_search_answer(directory, GbkText("led"), GbkText()));
        EXPECT_EQ(text_between(page, GbkText("total\">") + gbk("共"), gbk("页")).view(), c.pages);
        EXPECT_EQ(text_between(page, gbk("共找到"), gbk("条")).view(), c.total);
    }
}

// A company's id and name as one listing block shows them.
struct Listed {
    std::string id, name;
};

// Joins a result page's two answers and reads its blocks as the harvester does.
std::vector<Listed> read_result_page(const DemoDirectory& directory, const GbkText& keyword,
                                     const GbkText& region, int p, int repeated = 0) {
    GbkText first(demo_first_answer(directory, keyword, region, p, repeated));
    GbkText second(demo_second_answer(directory, keyword, region, p));
    // Only the part of the first answer between the two markers is kept, because that part holds
    // its listings. The second answer is appended whole.
    GbkText text = text_between(first, gbk("发发在线"), gbk("来澜驿做生意")) + second;
    std::vector<Listed> listed;
    // Splitting on the label leaves a leading piece before the first label, plus one piece per
    // company. The leading piece has neither a name nor an id, so it is skipped.
    for (const GbkText& block : gbk_split(text, gbk("成立时间"))) {
        GbkText name = text_between(block, GbkText(";\" target=\"_blank\" title=\""), GbkText("\" >"));
        GbkText id = text_between(block, GbkText("exposurelog=\""), GbkText("\" href"));
        EXPECT_EQ(name.empty(), id.empty()) << "a block with only one of name and id";
        if (!name.empty()) listed.push_back({id.str(), name.str()});
    }
    return listed;
}

TEST(DemoPages, ResultPagesYieldExactlyTheirCompanies) {
    DemoDirectory directory(9, 45);
    const GbkText keyword = gbk("阀门"), region = gbk("浙江省:温州市");
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        std::vector<DemoCompany> want = directory.page(keyword, region, p);
        std::vector<Listed> got = read_result_page(directory, keyword, region, p);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].id, want[i].id.str());
            EXPECT_EQ(got[i].name, want[i].name.str());
        }
    }
    // The first answer's fragment holds the first ten, the second answer the rest.
    GbkText first(demo_first_answer(directory, keyword, region, 1));
    GbkText fragment = text_between(first, gbk("发发在线"), gbk("来澜驿做生意"));
    // Ten company blocks plus the leading piece make 11 pieces.
    EXPECT_EQ(gbk_split(fragment, gbk("成立时间")).size(), 11u);
}

TEST(DemoPages, AShiftedListingShowsThePreviousPagesLastCompaniesFirst) {
    DemoDirectory directory(9, 45);
    const GbkText keyword = gbk("阀门"), region = gbk("浙江省:温州市");
    // With a shift of 2, page 1 has no earlier page to borrow from, so it lists only its own 20.
    EXPECT_EQ(read_result_page(directory, keyword, region, 1, 2).size(), 20u);  // nothing before page 1
    for (int p = 2; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const std::vector<DemoCompany> before = directory.page(keyword, region, p - 1);
        const std::vector<DemoCompany> own = directory.page(keyword, region, p);
        const std::vector<Listed> got = read_result_page(directory, keyword, region, p, 2);
        ASSERT_EQ(got.size(), own.size() + 2);
        // Indices 18 and 19 are the last two companies of the full 20-company previous page, and
        // they come first.
        EXPECT_EQ(got[0].id, before[18].id.str());
        EXPECT_EQ(got[1].id, before[19].id.str());
        for (std::size_t i = 0; i < own.size(); ++i) EXPECT_EQ(got[i + 2].id, own[i].id.str());
    }
}

TEST(DemoPages, CompanyPagesAgreeWithTheStoredTruth) {
    DemoDirectory directory(21, 800);
    // Each led company, with no region limit, is rendered and then read back as the harvester
    // would. The result is checked twice: against the contacts the shown page should yield, and,
    // after conversion, against what the directory stores for that company.
    for (const DemoCompany& company : directory.companies(GbkText("led"), GbkText())) {
        DemoCompanyPage shown = directory.company_page(company.id);
        GbkText page(demo_company_page(shown));
        DemoContacts read = testing::read_contacts_like_the_harvester(page);
        ASSERT_EQ(read, extracted_contacts(shown)) << company.id.str();
        ASSERT_EQ(stored_from_extracted(read), company.stored) << company.id.str();
    }
}

}  // namespace
}  // namespace lanyi
