/*
 * Checks how HarvestEvents turns window events into harvest actions. Phase buttons and list
 * double-clicks call the injected PhaseActions. Stop ends a running harvest and reports a
 * PhaseOutcome through phase_ended. The clear buttons empty contacts or the whole list and zero
 * the matching figures. Each edit box writes only its own setting. The fixture starts with three
 * rows, one with a blank id, each holding a contact.
 */
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/code_page.h"
#include "text/text_ops.h"
#include "harvest/harvest_events.h"
#include "harvest/headless_window.h"
#include "harvest/harvest_control.h"
#include "harvest/status_texts.h"
#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// Members are built in declaration order, so window, fetcher and clock exist before harvest binds
// to them, and harvest exists before events is built from it.
class HarvestEventsTest : public testing::Test {
protected:
    HarvestEventsTest() {
        window.set_events(&events);
        for (const char* id : {"a", "", "c"}) {
            // append_company returns the new row count, so n - 1 is the index of the row just
            // added.
            const int n = list().append_company(GbkText(id), GbkText("name"));
            list().set_cell(n - 1, kColContact, GbkText("person"));
        }
        harvest.phase_ended = [this](const PhaseOutcome& o) { outcomes.push_back(o); };
    }
    // Runs before any member is destroyed, so the window holds no pointer to events once events
    // goes.
    ~HarvestEventsTest() override { window.set_events(nullptr); }

    PhaseActions counting_actions() {
        // Each action counts its own calls by name. The open-row action records the row it was
        // given, so a double-click with nothing selected shows up as row -1.
        return {[this] { ++calls["companies"]; }, [this] { ++calls["contacts"]; },
                [this] { ++calls["export"]; }, [this](int row) { calls["open row " + std::to_string(row)]++; }};
    }
    ResultList& list() { return harvest.list(); }

    std::map<std::string, int> calls;
    std::vector<PhaseOutcome> outcomes;
    HeadlessWindow window;
    testing_support::FakeFetcher fetcher;
    testing_support::FakeClock clock;
    Harvest harvest{window, fetcher, clock};
    HarvestEvents events{harvest, counting_actions()};
};

TEST_F(HarvestEventsTest, PhaseButtonsAndDoubleClickRunTheirActions) {
    window.set_question_policy([](const GbkText&, const GbkText&) { return true; });  // the list may go
    window.click(Button::StartCompanies);
    window.click(Button::StartContacts);
    window.click(Button::StartContacts);
    window.click(Button::Export);
    window.double_click_list();  // nothing selected
    window.select_row(2);
    window.double_click_list();
    const std::map<std::string, int> expected = {
        {"companies", 1}, {"contacts", 2}, {"export", 1}, {"open row -1", 1}, {"open row 2", 1}};
    EXPECT_EQ(calls, expected);
    // The start buttons neither clear nor compact: the blank-id row is still there.
    EXPECT_EQ(list().row_count(), 3) << "phase buttons leave the list to the phases";
}

// The harvest asks nothing itself: a new search, clearing and closing go
// ahead over any list (the window's presenter asks first).
TEST_F(HarvestEventsTest, NewSearchClearAndCloseAskNothing) {
    window.click(Button::StartCompanies);
    EXPECT_EQ(calls["companies"], 1);
    window.click(Button::ClearContacts);
    EXPECT_TRUE(list().get_cell(0, kColContact).empty());
    window.click(Button::ClearAll);
    EXPECT_EQ(list().row_count(), 0);
    list().append_company(GbkText("d"), GbkText("name"));
    EXPECT_TRUE(window.request_close());
    EXPECT_TRUE(window.dialogs().empty());
}

// A click while a search runs is the search's to ignore; it asks nothing.
TEST_F(HarvestEventsTest, StartWhileRunningAsksNothing) {
    harvest.state = HarvestState::Running;
    window.click(Button::StartCompanies);
    EXPECT_TRUE(window.dialogs().empty());
    EXPECT_EQ(calls["companies"], 1);
}

// With a running contact phase, Stop returns to Idle and turns the timer off. Compaction drops the
// blank-id row, leaving 2 rows. One Stopped outcome carries the phase, the processed figure and
// the row count. No phase action is called.
TEST_F(HarvestEventsTest, StopButtonEndsTheHarvestAndReportsTheRunningPhaseStopped) {
    harvest.state = HarvestState::Running;
    harvest.phase = Phase::Contacts;
    harvest.counters.processed = 4;
    window.set_timer_period(10);
    window.click(Button::Stop);
    EXPECT_EQ(harvest.state.load(), HarvestState::Idle);
    EXPECT_EQ(window.timer_period(), 0);
    EXPECT_EQ(list().row_count(), 2);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].phase, Phase::Contacts);
    EXPECT_EQ(outcomes[0].end, PhaseEnd::Stopped);
    EXPECT_EQ(outcomes[0].figures.processed, 4);
    EXPECT_EQ(outcomes[0].rows, 2);

    // The state is already Idle, so no second outcome is sent.
    window.click(Button::Stop);  // nothing runs: nothing to report
    EXPECT_EQ(outcomes.size(), 1u);
}

// While a search runs, the clear buttons change rows only: counters and state are left as they
// were.
TEST_F(HarvestEventsTest, ClearButtonsTouchTheListOnly) {
    harvest.counters.valid = 5;
    harvest.state = HarvestState::Running;

    window.click(Button::ClearContacts);
    EXPECT_EQ(list().row_count(), 3);
    EXPECT_TRUE(list().get_cell(0, kColContact).empty());
    EXPECT_EQ(list().get_cell(0, kColId), GbkText("a"));

    window.click(Button::ClearAll);
    EXPECT_EQ(list().row_count(), 0);

    EXPECT_EQ(harvest.counters.valid.load(), 5);
    EXPECT_EQ(harvest.state.load(), HarvestState::Running);
}

// Idle after a contact phase: 清空信息 sets the contact figures to 0 and
// 清空全部 every figure, and the status bar shows them so.
TEST_F(HarvestEventsTest, ClearingSetsTheFiguresItClearsToZero) {
    harvest.phase = Phase::Contacts;
    for (auto* count : {&harvest.counters.pages, &harvest.counters.total, &harvest.counters.processed,
                        &harvest.counters.valid, &harvest.counters.filtered, &harvest.counters.failed_companies})
        count->store(3);
    // Only the contact figures are zeroed. total keeps 3 because the rows remain.
    window.click(Button::ClearContacts);
    EXPECT_EQ(harvest.counters.processed.load(), 0);
    EXPECT_EQ(harvest.counters.valid.load(), 0);
    EXPECT_EQ(harvest.counters.failed_companies.load(), 0);
    EXPECT_EQ(harvest.counters.total.load(), 3);  // the rows are still there

    window.click(Button::ClearAll);
    const auto blank = initial_status_texts();
    // The loop stops at State, so the Elapsed part is not compared.
    for (int part = 0; part <= static_cast<int>(StatusPart::State); ++part)
        EXPECT_EQ(window.status_part(static_cast<StatusPart>(part)), blank[static_cast<std::size_t>(part)]) << part;
}

TEST_F(HarvestEventsTest, SearchBoxesChangeOnlyTheirOwnSetting) {
    harvest.settings.timeout_seconds = 33;
    // Numeric text in the search boxes must not reach the time-out or thread settings; threads
    // keeps its default of 10.
    window.set_edit_text(EditBox::Keyword, GbkText("99"));
    window.set_edit_text(EditBox::Region, GbkText("0"));
    window.set_edit_text(EditBox::Filter, GbkText("abc"));
    EXPECT_EQ(harvest.settings.timeout_seconds.load(), 33);
    EXPECT_EQ(harvest.settings.threads.load(), 10);
    EXPECT_EQ(window.edit_text(EditBox::Threads), GbkText("10"));
    EXPECT_EQ(harvest.settings.region(), GbkText("0"));
}

TEST(HarvestEventsWithoutActions, MissingActionsDoNothing) {
    HeadlessWindow window;
    testing_support::FakeFetcher fetcher;
    testing_support::FakeClock clock;
    Harvest harvest{window, fetcher, clock};
    // Empty PhaseActions: clicks are still accepted, and the double-click runs nothing.
    HarvestEvents events{harvest, PhaseActions{}};
    window.set_events(&events);
    for (Button b : {Button::StartCompanies, Button::StartContacts, Button::Export})
        EXPECT_TRUE(window.click(b));
    window.double_click_list();
    EXPECT_EQ(harvest.state.load(), HarvestState::Idle);
    // Detached before events, declared after window, is destroyed.
    window.set_events(nullptr);
}

}  // namespace
}  // namespace lanyi
