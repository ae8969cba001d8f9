#include "contacts/contact_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "harvest/harvest_control.h"
#include "support/phase_rig.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::Gate;
using testing_support::PhaseRig;

GbkText url_of(const PhaseRig& rig, const std::string& id) {
    return company_page_url(rig.harvest.site, GbkText(id));
}

// A listed company whose page names `contact`.
void add_company(PhaseRig& rig, const std::string& id, const std::string& contact) {
    rig.list().append_company(GbkText(id), gbk("公司" + id));
    rig.fetcher.set_page(url_of(rig, id), gbk("<b><span title=\"" + contact + "\">"));
}

TEST(CompanyPage, UrlAndIdRules) {
    SiteConfig site;
    site.shop_suffix = GbkText(".shop.example.test");
    EXPECT_EQ(company_page_url(site, GbkText("hua-01")).str(),
              "http://hua-01.shop.example.test/shop/company.html");

    const std::string longest(63, 'a');
    struct Case {
        std::string id;
        bool valid;
    } cases[] = {
        {"hua", true},        {"Hua-2024", true},   {longest, true},       {longest + "a", false},
        {"", false},          {"a.b", false},       {"a/b", false},        {"evil.test/x?", false},
        {"a b", false},       {"a_b", false},       {"a@b", false},        {"\xbb\xaa", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_company_id(GbkText(c.id)), c.valid) << c.id;
}

TEST(ContactPhase, EmptyListChangesNothing) {
    PhaseRig rig;
    start_contact_collection(rig.harvest);
    rig.settle();
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartContacts));
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartCompanies));
    EXPECT_EQ(rig.fetcher.total(), 0);
    EXPECT_EQ(rig.ended(Phase::Contacts), 0);
}

TEST(ContactPhase, FillsEveryRowThenReportsItsEndOnce) {
    PhaseRig rig;
    add_company(rig, "a1", "甲");
    add_company(rig, "b2", "乙");
    add_company(rig, "c3", "丙");
    rig.harvest.counters.filtered = 7;
    start_contact_collection(rig.harvest);
    rig.settle();

    EXPECT_EQ(rig.cell(0, kColContact), "甲");
    EXPECT_EQ(rig.cell(1, kColContact), "乙");
    EXPECT_EQ(rig.cell(2, kColContact), "丙");
    EXPECT_EQ(rig.harvest.counters.processed.load(), 3);
    EXPECT_EQ(rig.harvest.counters.valid.load(), 3);
    EXPECT_EQ(rig.harvest.counters.filtered.load(), 0);
    EXPECT_EQ(rig.harvest.counters.total.load(), 3);
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
    EXPECT_TRUE(rig.window.is_button_enabled(Button::StartContacts));
    EXPECT_EQ(rig.window.timer_period(), 0);
    const auto outcomes = rig.outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].phase, Phase::Contacts);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::Completed);
    EXPECT_EQ(outcomes[0].figures.valid, 3);
    EXPECT_EQ(outcomes[0].figures.total, 3);
    EXPECT_EQ(outcomes[0].rows, 3);

    // The company pages are fetched with every optional input left out.
    for (const FetchRequest& r : rig.fetcher.requests()) EXPECT_EQ(r.timeout_seconds, 0);
    EXPECT_EQ(rig.fetcher.count(url_of(rig, "b2")), 1);
    // What follows the phase is not the phase's to ask.
    EXPECT_TRUE(rig.window.dialogs().empty());
}

TEST(ContactPhase, FilledRowsAreSkippedAndARestartedPhaseStillEnds) {
    PhaseRig rig;
    add_company(rig, "a1", "甲");
    add_company(rig, "b2", "乙");
    add_company(rig, "c3", "丙");
    rig.list().set_cell(1, kColContact, gbk("王五"));
    start_contact_collection(rig.harvest);
    rig.settle();

    EXPECT_EQ(rig.fetcher.count(url_of(rig, "b2")), 0);
    EXPECT_EQ(rig.fetcher.total(), 2);
    EXPECT_EQ(rig.cell(1, kColContact), "王五");
    EXPECT_EQ(rig.harvest.counters.processed.load(), 2);
    EXPECT_EQ(rig.ended(Phase::Contacts), 1);
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
}

TEST(ContactPhase, AnIdThatIsNoHostLabelIsNeverRequested) {
    PhaseRig rig;
    rig.window.set_checked(CheckBox::RequireContact, true);
    add_company(rig, "a1", "甲");
    rig.list().append_company(gbk("evil.test/x?"), gbk("坏"));
    start_contact_collection(rig.harvest);
    rig.settle();

    EXPECT_EQ(rig.fetcher.total(), 1);
    EXPECT_EQ(rig.harvest.counters.failed_companies.load(), 1);  // treated as a failed fetch
    EXPECT_EQ(rig.harvest.counters.filtered.load(), 0);
    EXPECT_EQ(rig.harvest.counters.processed.load(), 2);
    ASSERT_EQ(rig.list().row_count(), 2);
    EXPECT_EQ(rig.list().fetch_states(1, 1).at(0).fetch, RowFetch::Failed);
}

// A company page that gives no answer is no result: its row stays (even
// with a field required), without contacts, failed and why; it counts as
// processed but neither filtered nor valid. A page missing a required field
// is a result: its row goes.
TEST(ContactPhase, AFailedCompanyKeepsItsRowAndIsNeitherFilteredNorValid) {
    PhaseRig rig;
    rig.window.set_checked(CheckBox::RequireContact, true);
    add_company(rig, "a1", "甲");
    rig.list().append_company(GbkText("b2"), gbk("公司b2"));  // its page is missing
    rig.list().append_company(GbkText("c3"), gbk("公司c3"));
    rig.fetcher.set_page(url_of(rig, "c3"), gbk("<p>no contact here</p>"));
    start_contact_collection(rig.harvest);
    rig.settle();

    ASSERT_EQ(rig.list().row_count(), 2);
    EXPECT_EQ(rig.cell(0, kColContact), "甲");
    EXPECT_EQ(rig.cell(1, kColId), "b2");
    EXPECT_EQ(rig.cell(1, kColNumber), "2");
    EXPECT_EQ(rig.cell(1, kColContact), "");
    const auto states = rig.list().fetch_states(0, 2);
    EXPECT_EQ(states[0].fetch, RowFetch::Fetched);
    EXPECT_EQ(states[1].fetch, RowFetch::Failed);
    EXPECT_EQ(states[1].failure, "no such page");
    const auto outcomes = rig.outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::Completed);
    EXPECT_EQ(outcomes[0].figures.processed, 3);
    EXPECT_EQ(outcomes[0].figures.filtered, 1);
    EXPECT_EQ(outcomes[0].figures.valid, 1);
    EXPECT_EQ(rig.harvest.counters.failed_companies.load(), 1);
    EXPECT_EQ(rig.list().fetch_tally().not_fetched(), 1);
}

// A site that stops answering: after a short run of failures the phase
// stops, reports SiteDown with the reason, says how many companies are left,
// and the rest are never asked for; they stay listed as not fetched.
TEST(ContactPhase, ARunOfFailuresStopsThePhaseAsTheSiteIsDown) {
    PhaseRig rig;
    rig.window.set_edit_text(EditBox::Threads, GbkText("1"));
    for (int i = 0; i < 10; ++i) rig.list().append_company(GbkText("r" + std::to_string(i)), gbk("某"));
    start_contact_collection(rig.harvest);
    rig.settle();

    EXPECT_EQ(rig.fetcher.total(), 3);
    const auto outcomes = rig.outcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::SiteDown);
    EXPECT_EQ(outcomes[0].reason, "no such page");
    EXPECT_EQ(outcomes[0].figures.processed, 3);
    EXPECT_EQ(outcomes[0].figures.valid, 0);
    EXPECT_EQ(rig.list().row_count(), 10);
    const ResultList::FetchTally tally = rig.list().fetch_tally();
    EXPECT_EQ(tally.failed, 3);
    EXPECT_EQ(tally.pending, 7);
    ASSERT_EQ(rig.window.dialogs().size(), 1u);
    EXPECT_EQ(rig.window.dialogs()[0].text, site_down_text("no such page", 10));
    EXPECT_EQ(gbk_to_utf8(site_down_text("HTTP 503", 7)),
              "采集网站无法访问（HTTP 503），已停止。7 家公司未采集，网站恢复后可用“重新采集失败项”继续。");
    EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
}

TEST(ContactPhase, JobsWriteToTheirOwnCompanyWhileCompactionMovesRows) {
    PhaseRig rig;
    add_company(rig, "a1", "甲");
    add_company(rig, "b2", "乙");
    add_company(rig, "c3", "丙");
    Gate gate;
    rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
    start_contact_collection(rig.harvest);  // three workers, one row each
    ASSERT_TRUE(gate.wait_for_waiters(3));

    // Row a1 loses its id and goes: b2 and c3 move up one index each.
    rig.list().set_cell(0, kColId, GbkText());
    rig.list().compact();
    gate.open();
    rig.settle();

    ASSERT_EQ(rig.list().row_count(), 2);
    EXPECT_EQ(rig.cell(0, kColId), "b2");
    EXPECT_EQ(rig.cell(0, kColContact), "乙");
    EXPECT_EQ(rig.cell(1, kColId), "c3");
    EXPECT_EQ(rig.cell(1, kColContact), "丙");
    EXPECT_EQ(rig.ended(Phase::Contacts), 1);
}

TEST(ContactPhase, StopEndsThePhaseWithoutAnEnd) {
    // 3 rows on one worker: the rest is skipped. 1 row: the last item is in
    // hand when Stop comes, and its completion must not report an end, which
    // would offer the export.
    for (int rows : {3, 1}) {
        SCOPED_TRACE(rows);
        PhaseRig rig;
        rig.window.set_edit_text(EditBox::Threads, GbkText("1"));
        for (int i = 0; i < rows; ++i) add_company(rig, "r" + std::to_string(i), "某");
        Gate gate;
        rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
        start_contact_collection(rig.harvest);
        ASSERT_TRUE(gate.wait_for_waiters(1));
        stop_harvest(rig.harvest);
        gate.open();
        rig.settle();

        EXPECT_EQ(rig.fetcher.total(), 1);
        EXPECT_EQ(rig.harvest.counters.processed.load(), 1);
        EXPECT_TRUE(rig.window.dialogs().empty());
        EXPECT_TRUE(rig.window.save_requests().empty());
        EXPECT_TRUE(rig.outcomes().empty());
        EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
        EXPECT_TRUE(rig.window.is_button_enabled(Button::StartContacts));
    }
}

// Stopped with three pages in flight and started again at once (as 重新采集失败项
// or 采集公司信息 do): the late jobs of the stopped phase write and count
// nothing in the new one, whose figures stay within its total.
TEST(ContactPhase, LateJobsOfAStoppedPhaseCountNothingInTheNextOne) {
    PhaseRig rig;
    for (const char* id : {"a1", "b2", "c3"}) add_company(rig, id, "某");
    Gate gate;
    std::atomic<bool> hold{true};
    rig.fetcher.set_hook([&](const FetchRequest&) {
        if (hold.load()) gate.wait();
    });
    start_contact_collection(rig.harvest);  // three workers, one row each
    ASSERT_TRUE(gate.wait_for_waiters(3));
    stop_harvest(rig.harvest);
    hold.store(false);
    start_contact_collection(rig.harvest);
    gate.open();
    rig.settle();

    EXPECT_EQ(rig.harvest.counters.total.load(), 3);
    EXPECT_EQ(rig.harvest.counters.processed.load(), 3);
    EXPECT_EQ(rig.harvest.counters.valid.load(), 3);
    EXPECT_EQ(rig.ended(Phase::Contacts), 1);
}

TEST(ContactPhase, EndRunsOnceWhenFiftyWorkersFinishTogether) {
    for (int iteration = 0; iteration < 25; ++iteration) {
        SCOPED_TRACE(iteration);
        PhaseRig rig;
        rig.window.set_edit_text(EditBox::Threads, GbkText("50"));
        for (int i = 0; i < 50; ++i) add_company(rig, "r" + std::to_string(i), "某");
        Gate gate;
        rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
        start_contact_collection(rig.harvest);
        ASSERT_TRUE(gate.wait_for_waiters(50));
        gate.open();
        rig.settle();
        EXPECT_EQ(rig.harvest.counters.processed.load(), 50);
        EXPECT_EQ(rig.ended(Phase::Contacts), 1);
        EXPECT_EQ(rig.outcomes().size(), 1u);
    }
}

TEST(OpenCompanyPage, OnlyARowThatExistsWithAValidId) {
    PhaseRig rig;
    rig.list().append_company(GbkText("hua"), gbk("华"));
    rig.list().append_company(GbkText("x/y"), gbk("坏"));
    open_company_page(rig.harvest, -1);  // nothing selected
    open_company_page(rig.harvest, 1);
    open_company_page(rig.harvest, 2);   // a row deleted since it was selected
    open_company_page(rig.harvest, 0);
    const auto urls = rig.window.opened_urls();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], url_of(rig, "hua"));
}

}  // namespace
}  // namespace lanyi
