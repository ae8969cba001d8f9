/*
 * Runs start_company_search against a fake fetcher through a PhaseRig. It first fetches a totals
 * query, then fans the result pages out to workers, fetching each page twice: a first answer and a
 * second answer. The tests check the requests sent, the rows listed, the counters, the dialogs,
 * the phase outcome and the return to idle, for pages without results, for a site that does not
 * answer, for Stop at different moments and for a normal end. Gates in the fetcher hook hold
 * fetches open, so state can be checked mid-run or many pages can be made to finish together.
 */
#include "search/company_search.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harvest/harvest_control.h"
#include "support/phase_rig.h"
#include "search/result_pages.h"
#include "support/search_pages.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::company_block;
using testing_support::first_answer;
using testing_support::Gate;
using testing_support::PhaseRig;
using testing_support::totals_page;

const std::string kKeyword = "led";
const std::string kRegion = "广东省:广州市";

class CompanySearch : public ::testing::Test {
protected:
    CompanySearch() {
        rig.window.set_edit_text(EditBox::Keyword, gbk(kKeyword));
        rig.window.set_edit_text(EditBox::Region, gbk("广东省：广州市"));
    }
    // The URL the harvest must send, built from the region with an ASCII colon.
    GbkText query_url() { return search_url(rig.harvest.site, gbk(kKeyword), gbk(kRegion)); }
    GbkText page_url(int p, bool second) {
        return result_page_url(rig.harvest.site, gbk(kKeyword), gbk(kRegion), p, second);
    }
    void set_totals(const std::string& page) { rig.fetcher.set_page(query_url(), gbk(page)); }
    // Each result page is two fetches, the first answer and the second answer, registered
    // separately.
    void set_result_page(int p, const std::string& first, const std::string& second) {
        rig.fetcher.set_page(page_url(p, false), gbk(first));
        rig.fetcher.set_page(page_url(p, true), gbk(second));
    }

    PhaseRig rig;
};

TEST_F(CompanySearch, NoResultsEndsTheHarvestWithOneMessage) {
    // A row left from before; the start must clear it (row_count is 0 below).
    rig.list().append_company(GbkText("old"), gbk("旧"));
    rig.harvest.settings.timeout_seconds = 7;
    set_totals("<html>没有找到</html>");
    start_company_search(rig.harvest);
    rig.settle();

    // The region was typed with a full-width colon and is sent with ":".
    const auto requests = rig.fetcher.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].url.str(),
              "http://search.lanyi.test/?w=led&mc=enterprise&z="
              "%D6%D0%B9%FA%3A%B9%E3%B6%AB%CA%A1%3A%B9%E3%D6%DD%CA%D0");
    // The timeout from the settings travels with each request.
    EXPECT_EQ(requests[0].timeout_seconds, 7);
    // The inputs kept by the harvest hold the region with the ASCII colon.
    EXPECT_EQ(gbk_to_utf8(rig.harvest.inputs().region), kRegion);

    const auto dialogs = rig.window.dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].kind, HeadlessWindow::DialogKind::Message);
    EXPECT_EQ(gbk_to_utf8(dialogs[0].text), "没有采集结果");
    EXPECT_EQ(gbk_to_utf8(dialogs[0].caption), "结果");
    EXPECT_EQ(rig.list().row_count(), 0);
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartCompanies));
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartContacts));
    EXPECT_EQ(gbk_to_utf8(rig.window.status_part(StatusPart::State)), "状态:未开始");
    const auto outcomes = rig.outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].phase, Phase::CompanySearch);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::NoResults);
    EXPECT_EQ(outcomes[0].rows, 0);
}

// A query without an answer is no empty search: the outcome and the message
// say that the site could not be reached, and why.
TEST_F(CompanySearch, NoAnswerIsAnUnreachableSiteNotNoResults) {
    struct Case {
        const char* what;
        bool empty_page;  // answered, with zero bytes
        const char* reason;
    };
    // With no page registered the fake fetcher answers "no such page"; in the other case a page of
    // zero bytes is registered. Either way the reason follows "\r\n" in the message.
    for (const Case& c : {Case{"no answer", false, "no such page"},
                          Case{"an empty page", true, "the site sent an empty page"}}) {
        SCOPED_TRACE(c.what);
        PhaseRig local;
        local.window.set_edit_text(EditBox::Keyword, gbk(kKeyword));
        local.window.set_edit_text(EditBox::Region, gbk(kRegion));
        if (c.empty_page) local.fetcher.set_page(search_url(local.harvest.site, gbk(kKeyword), gbk(kRegion)), {});
        start_company_search(local.harvest);
        local.settle();

        const auto outcomes = local.outcomes();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].phase, Phase::CompanySearch);
        EXPECT_EQ(outcomes[0].end, PhaseEnd::Unreachable);
        EXPECT_EQ(outcomes[0].reason, c.reason);
        const auto dialogs = local.window.dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].kind, HeadlessWindow::DialogKind::Message);
        EXPECT_EQ(gbk_to_utf8(dialogs[0].text), std::string("无法访问采集网站\r\n") + c.reason);
        EXPECT_EQ(gbk_to_utf8(dialogs[0].caption), "结果");
        // The query is fetched once and not retried.
        EXPECT_EQ(local.fetcher.total(), 1);
        EXPECT_EQ(local.harvest.state.load(), HarvestState::Idle);
        EXPECT_TRUE(local.window.is_button_enabled(Button::StartCompanies));
    }
}

TEST_F(CompanySearch, StartResetsTheCountersButFilteredAndDoesNothingWhileRunning) {
    HarvestCounters& c = rig.harvest.counters;
    c.processed = 9;
    c.total = 9;
    c.pages = 9;
    c.valid = 9;
    c.filtered = 5;
    Gate gate;
    // The hook holds the totals query, so the state is checked while the harvest is still running.
    rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
    start_company_search(rig.harvest);
    ASSERT_TRUE(gate.wait_for_waiters(1));

    // Processed, total, pages and valid are reset to 0, while filtered keeps its 5.
    EXPECT_EQ(c.processed.load() + c.total.load() + c.pages.load() + c.valid.load(), 0);
    EXPECT_EQ(c.filtered.load(), 5);
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Running);
    EXPECT_FALSE(rig.window.is_button_enabled(Button::StartCompanies));
    EXPECT_FALSE(rig.window.is_button_enabled(Button::StartContacts));
    // Before the first timer tick, the Elapsed part shows "正在开始".
    EXPECT_EQ(gbk_to_utf8(rig.window.status_part(StatusPart::Elapsed)), "正在开始");

    rig.list().append_company(GbkText("kept"), gbk("留"));
    // The second start is ignored: the row appended after the first start stays, and only the one
    // query is fetched.
    start_company_search(rig.harvest);  // a harvest runs: nothing happens
    EXPECT_EQ(rig.list().row_count(), 1);
    gate.open();
    rig.settle();
    EXPECT_EQ(rig.fetcher.total(), 1);
}

TEST_F(CompanySearch, TotalsWithoutAPageCountGiveOnePage) {
    // The totals page gives 3 companies but no page count, so one page is harvested: both of its
    // fetches, and nothing for page 2.
    set_totals("<p>共找到3条</p>");
    start_company_search(rig.harvest);
    rig.settle();
    EXPECT_EQ(rig.fetcher.count(page_url(1, false)), 1);
    EXPECT_EQ(rig.fetcher.count(page_url(1, true)), 1);
    EXPECT_EQ(rig.fetcher.count(page_url(2, false)), 0);
    EXPECT_EQ(rig.harvest.counters.pages.load(), 1);
    EXPECT_EQ(rig.harvest.counters.total.load(), 3);
    EXPECT_EQ(rig.ended(Phase::CompanySearch), 1);
}

TEST_F(CompanySearch, APageCountFromThePageIsBounded) {
    // The page count read from the page is capped at kMaxResultPages.
    set_totals(totals_page(999999999, 5));
    // Stop at the first result page: the rest is skipped.
    rig.fetcher.set_hook([&](const FetchRequest& r) {
        // Stop as soon as any result page is requested, so no end outcome is reported.
        if (r.url != query_url()) stop_harvest(rig.harvest);
    });
    start_company_search(rig.harvest);
    rig.settle();
    EXPECT_EQ(rig.harvest.counters.pages.load(), kMaxResultPages);
    EXPECT_EQ(rig.ended(Phase::CompanySearch), 0);
}

TEST_F(CompanySearch, HarvestsEveryPageThenReportsItsEnd) {
    // The filter word drops 华光电子. The company outside the first answer's fragment and the one
    // without an id give no row, leaving ml and xc: 2 valid and 1 filtered.
    rig.window.set_edit_text(EditBox::Filter, gbk("电子"));
    set_totals(totals_page(2, 4));
    set_result_page(1, first_answer(company_block("明亮照明", "ml"), company_block("页外公司", "out")),
                    company_block("华光电子", "hg"));
    set_result_page(2, first_answer(company_block("星辰灯饰", "xc")), company_block("无号公司", ""));
    start_company_search(rig.harvest);
    rig.settle();

    ResultList& list = rig.list();
    ASSERT_EQ(list.row_count(), 2);
    // Pages run on two workers in either order; the rows are numbered 1, 2.
    std::set<std::string> ids;
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(rig.cell(r, kColNumber), std::to_string(r + 1));
        ids.insert(rig.cell(r, kColId));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"ml", "xc"}));
    // 1 query + 2 pages × 2 fetches = 5.
    EXPECT_EQ(rig.fetcher.total(), 5);  // the query and two fetches a page: no company page
    const auto outcomes = rig.outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].phase, Phase::CompanySearch);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::Completed);
    EXPECT_EQ(outcomes[0].figures.pages, 2);
    EXPECT_EQ(outcomes[0].figures.total, 4);
    EXPECT_EQ(outcomes[0].figures.filtered, 1);
    EXPECT_EQ(outcomes[0].figures.valid, 2);
    EXPECT_EQ(outcomes[0].rows, 2);
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
    EXPECT_TRUE(rig.window.dialogs().empty());
}

TEST_F(CompanySearch, EndRunsOnceWhenFiftyPagesFinishTogether) {
    for (int iteration = 0; iteration < 25; ++iteration) {
        SCOPED_TRACE(iteration);
        PhaseRig local;
        local.window.set_edit_text(EditBox::Keyword, gbk(kKeyword));
        local.window.set_edit_text(EditBox::Region, gbk(kRegion));
        // Fifty workers, so all fifty first fetches can be held at once.
        local.window.set_edit_text(EditBox::Threads, GbkText("50"));
        const GbkText query = search_url(local.harvest.site, gbk(kKeyword), gbk(kRegion));
        local.fetcher.set_page(query, gbk(totals_page(50, 500)));
        // Pages that answer, without companies (fifty pages that all failed
        // would be a site gone away).
        for (int p = 1; p <= 50; ++p)
            for (bool second : {false, true})
                local.fetcher.set_page(result_page_url(local.harvest.site, gbk(kKeyword), gbk(kRegion), p, second),
                                       GbkText("<p></p>"));
        Gate gate;
        local.fetcher.set_hook([&](const FetchRequest& r) {
            // Every result-page fetch waits at the gate. Once fifty are waiting the gate opens,
            // and the pages finish nearly together, so the end must still be reported exactly
            // once.
            if (r.url != query) gate.wait();
        });
        start_company_search(local.harvest);
        ASSERT_TRUE(gate.wait_for_waiters(50));
        gate.open();
        local.settle();
        // 1 query + 50 pages × 2 fetches = 101.
        EXPECT_EQ(local.fetcher.total(), 1 + 50 * 2);
        EXPECT_EQ(local.ended(Phase::CompanySearch), 1);
        EXPECT_EQ(local.outcomes().size(), 1u);
    }
}

TEST_F(CompanySearch, StopInTheMiddleStartsNoContactPhase) {
    // Four pages on one worker: three are skipped. One page: the last item is
    // in hand when Stop comes, and its completion must not carry on.
    for (int pages : {4, 1}) {
        SCOPED_TRACE(pages);
        PhaseRig local;
        local.window.set_edit_text(EditBox::Keyword, gbk(kKeyword));
        local.window.set_edit_text(EditBox::Region, gbk(kRegion));
        local.window.set_edit_text(EditBox::Threads, GbkText("1"));
        const GbkText query = search_url(local.harvest.site, gbk(kKeyword), gbk(kRegion));
        local.fetcher.set_page(query, gbk(totals_page(pages, 10)));
        // Only the second answer of each page holds a company.
        for (int p = 1; p <= pages; ++p)
            local.fetcher.set_page(result_page_url(local.harvest.site, gbk(kKeyword), gbk(kRegion), p, true),
                                   gbk(company_block("公司" + std::to_string(p), "c" + std::to_string(p))));
        Gate gate;
        local.fetcher.set_hook([&](const FetchRequest& r) {
            if (r.url != query) gate.wait();
        });
        start_company_search(local.harvest);
        ASSERT_TRUE(gate.wait_for_waiters(1));
        // Stop comes while one first fetch is held at the gate.
        stop_harvest(local.harvest);
        gate.open();
        local.settle();

        EXPECT_EQ(local.list().row_count(), 1);  // the page in hand still lands
        EXPECT_EQ(local.fetcher.total(), 3);            // the query and one page's two fetches
        EXPECT_TRUE(local.window.dialogs().empty());
        EXPECT_TRUE(local.outcomes().empty());
        EXPECT_EQ(local.harvest.state.load(), HarvestState::Idle);
        EXPECT_TRUE(local.window.is_button_enabled(Button::StartCompanies));
    }
}

TEST_F(CompanySearch, StopDuringTheFirstQueryDistributesNothing) {
    // Three pages are announced, but Stop comes while the query is held, so no result page is
    // fetched.
    set_totals(totals_page(3, 30));
    Gate gate;
    rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
    start_company_search(rig.harvest);
    ASSERT_TRUE(gate.wait_for_waiters(1));
    stop_harvest(rig.harvest);
    gate.open();
    rig.settle();
    EXPECT_EQ(rig.fetcher.total(), 1);
    EXPECT_TRUE(rig.window.dialogs().empty());
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartCompanies));
}

TEST_F(CompanySearch, ResultPageJoinsTheFragmentWithTheSecondAnswer) {
    // Inputs are set directly, with an empty filter, because result_page_job is called without a
    // start.
    rig.harvest.set_inputs({gbk(kKeyword), GbkText(), gbk(kRegion)});
    const std::string inside = company_block("明亮照明", "ml");
    set_result_page(3, first_answer(inside, company_block("页外公司", "out")), company_block("华光电子", "hg"));
    rig.harvest.counters.processed = 1;
    // Page 3 gives ml from the first answer's fragment and then hg from the second answer.
    // processed goes from 1 to 3, and hg is numbered 2.
    result_page_job(rig.harvest, 3);

    ResultList& list = rig.list();
    ASSERT_EQ(list.row_count(), 2);
    EXPECT_EQ(rig.cell(0, kColId), "ml");
    EXPECT_EQ(rig.cell(1, kColId), "hg");
    EXPECT_EQ(rig.cell(1, kColNumber), "2");
    EXPECT_EQ(rig.cell(1, kColName), "华光电子");
    // The fragment taken from the first answer is put on the clipboard.
    EXPECT_EQ(gbk_to_utf8(rig.window.clipboard()), inside);
    EXPECT_EQ(rig.harvest.counters.processed.load(), 3);
    EXPECT_EQ(rig.harvest.counters.valid.load(), 2);
    EXPECT_EQ(gbk_to_utf8(rig.window.status_part(StatusPart::Processed)), "第3条");

    // Both fetches of a page fail: twenty companies seen, no row.
    result_page_job(rig.harvest, 4);
    EXPECT_EQ(rig.harvest.counters.processed.load(), 23);
    EXPECT_EQ(list.row_count(), 2);
    EXPECT_TRUE(rig.window.clipboard().empty());
}

}  // namespace
}  // namespace lanyi
