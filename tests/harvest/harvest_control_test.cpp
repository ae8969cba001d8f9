/*
 * Drives harvest control through the HarvestTest fixture's Harvest and HeadlessWindow, and reads
 * back status texts, timer period, button states and settings. Covers refresh_status, stop_harvest
 * racing a live job distribution, item_timer_check, elapsed-time ticks from a fake clock, and how
 * edit boxes and check boxes become HarvestSettings, including clamping of the time-out and thread
 * boxes. Some tests wrap the fixture's event handler to count events.
 */
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harvest_fixture.h"
#include "text/text_ops.h"
#include "harvest/harvest_control.h"
#include "harvest/status_texts.h"

namespace lanyi {
namespace {

// Reads the parts in enum order, so comparing against a vector also checks which text sits in
// which part.
std::vector<GbkText> status_of(HeadlessWindow& window) {
    std::vector<GbkText> parts;
    for (int p = 0; p < kStatusParts; ++p) parts.push_back(window.status_part(static_cast<StatusPart>(p)));
    return parts;
}

TEST_F(HarvestTest, RefreshStatusShowsInputsCountersAndState) {
    // The expected texts show the three inputs in the order keyword, filter, region.
    harvest.set_inputs({gbk("五金"), gbk("厂"), gbk("广东省:广州市")});
    harvest.counters.pages = 3;
    harvest.counters.total = 57;
    harvest.counters.processed = 12;
    harvest.counters.filtered = 4;
    harvest.counters.valid = 8;
    harvest.state = HarvestState::Running;
    window.set_status_part(StatusPart::Elapsed, gbk("2.5秒"));

    refresh_status(harvest);

    const std::vector<GbkText> expected = {
        gbk(" 关键字:五金"), gbk("过滤字:厂"), gbk("地址:广东省:广州市"),
        gbk("共3页"),        gbk("共57条"),    gbk("第12条"),
        gbk("过滤4条"),      gbk("有效8条"),   gbk("状态:已开始"),
        gbk("2.5秒"),  // the elapsed part is not refresh_status's
    };
    EXPECT_EQ(status_of(window), expected);

    harvest.state = HarvestState::Idle;
    refresh_status(harvest);
    EXPECT_EQ(window.status_part(StatusPart::State), gbk("状态:未开始"));
}

// A fresh window already shows what an idle refresh with zero counters writes, so the first
// refresh changes nothing on screen.
TEST_F(HarvestTest, NewWindowShowsWhatAnIdleRefreshWrites) {
    const std::vector<GbkText> initial = {
        gbk(" 关键字:"), gbk("过滤字:"), gbk("地址:"),    gbk("共0页"),      gbk("共0条"),
        gbk("第0条"),    gbk("过滤0条"), gbk("有效0条"), gbk("状态:未开始"), GbkText(),
    };
    EXPECT_EQ(status_of(window), initial);
    refresh_status(harvest);
    EXPECT_EQ(status_of(window), initial);
}

TEST_F(HarvestTest, StopHarvestReturnsToIdleAndCompactsTheList) {
    ResultList& list = harvest.list();
    // The blank and all-space ids are both dropped by the stop's compaction, leaving a1, c3 and e5
    // renumbered 1 to 3.
    for (const char* id : {"a1", "", "c3", "  ", "e5"}) list.append_company(GbkText(id), gbk("公司"));
    // A distribution whose single worker is held inside item 1 of 3.
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> handled{0};
    // Three items on one worker. Since handled ends at 1, the blocking item is the first one
    // taken, and the other two must be skipped after the stop.
    harvest.jobs.distribute(
        [&](std::int32_t item) {
            ++handled;
            if (item == 1) {
                started.set_value();
                released.wait();
            }
        },
        3, 1);
    // Waits until the worker is inside the item, so the stop meets a distribution still running.
    started.get_future().wait();
    make_running();
    window.set_timer_period(10);

    EXPECT_TRUE(stop_harvest(harvest));
    // The first stop already set the state to Idle, so this call has nothing to end.
    EXPECT_FALSE(stop_harvest(harvest)) << "only the first stop ends a running harvest";

    EXPECT_EQ(harvest.state.load(), HarvestState::Idle);
    EXPECT_EQ(window.status_part(StatusPart::State), gbk("状态:未开始"));
    EXPECT_EQ(window.timer_period(), 0);
    EXPECT_TRUE(window.is_button_enabled(Button::StartCompanies));
    EXPECT_TRUE(window.is_button_enabled(Button::StartContacts));
    EXPECT_TRUE(harvest.jobs.stopped());
    EXPECT_EQ(list.row_count(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(list.get_cell(row, kColNumber), int_to_gbk(row + 1));
    EXPECT_EQ(list.get_cell(2, kColId), GbkText("e5"));

    // The worker is released only after the checks. stop_harvest therefore returned while the job
    // was still blocked, and join_all is what waits for it.
    release.set_value();
    harvest.jobs.join_all();
    EXPECT_EQ(handled.load(), 1) << "items not yet begun must be skipped after a stop";
}

TEST_F(HarvestTest, ItemTimerCheckStartsTheTimerOnceWhileRunning) {
    make_running();
    item_timer_check(harvest);
    // The second check sees the timer already running: timer_starts stays at 1.
    item_timer_check(harvest);
    EXPECT_EQ(window.timer_period(), 10);
    EXPECT_EQ(window.timer_starts(), 1);
    EXPECT_EQ(harvest.state.load(), HarvestState::Running);
    EXPECT_FALSE(window.is_button_enabled(Button::StartCompanies));
}

// When idle, the check takes the stop path. The timer goes off, the start buttons are enabled, and
// compaction removes the single blank-id row.
TEST_F(HarvestTest, ItemTimerCheckWhenIdleStopsAgain) {
    harvest.list().append_company(GbkText(), gbk("被拒绝"));
    item_timer_check(harvest);
    EXPECT_EQ(window.timer_period(), 0);
    EXPECT_TRUE(window.is_button_enabled(Button::StartCompanies));
    EXPECT_EQ(harvest.list().row_count(), 0);
}

// Elapsed is (now - start) in milliseconds modulo 2^32, shown as seconds without trailing zeros.
// For the wrapped case, 2^32 - 0xFFFFFC18 = 1000, and 1000 + 500 = 1500 ms, shown as "1.5秒".
TEST_F(HarvestTest, ElapsedTickShowsSecondsSinceTheStartTick) {
    struct Case {
        std::uint32_t start, now;
        const char* shown;
    };
    const Case cases[] = {
        {1000, 2500, "1.5秒"},
        {0, 0, "0秒"},
        {5000, 65000, "60秒"},
        {0, 16, "0.016秒"},
        {0xFFFFFC18u, 500, "1.5秒"},  // the tick wrapped past 2^32 meanwhile
        {0, 0xFFFFFFFFu, "4294967.295秒"},
    };
    for (const Case& c : cases) {
        harvest.start_tick = c.start;
        clock.now = c.now;
        window.tick_timer();
        EXPECT_EQ(window.status_part(StatusPart::Elapsed), gbk(c.shown)) << c.start << " -> " << c.now;
    }
}

// Text is truncated to its leading number and held to 0..3600. "-0.5" truncates to 0, so it stays
// 0, while "-1" takes the cap.
TEST_F(HarvestTest, TimeoutBoxSetsTheTimeoutByTruncation) {
    // A negative or huge value would leave the search waiting for ever on a
    // silent host; it gets the longest time-out instead.
    const std::pair<const char*, int> cases[] = {
        {"10.9", 10},   {"abc", 0},     {"", 0},          {"100", 100},          {"0", 0},
        {"7x", 7},      {"3600", 3600}, {"3601", 3600},   {"99999999999", 3600}, {"-5", 3600},
        {"-1", 3600},   {"-0.5", 0},
    };
    for (const auto& [text, seconds] : cases) {
        // Reset before each write, so a match proves this write set the value.
        harvest.settings.timeout_seconds = 999;
        window.set_edit_text(EditBox::Timeout, GbkText(text));
        EXPECT_EQ(harvest.settings.timeout_seconds.load(), seconds) << text;
    }
}

// The settings start with what a new window's boxes show, so a harvest
// started before any edit uses the values on screen.
TEST_F(HarvestTest, WindowCreatedIsIdleAndTheSettingsHoldANewWindowsValues) {
    harvest.state = HarvestState::Running;
    // Creating the window resets the state to Idle, even from Running.
    window.create();
    EXPECT_EQ(harvest.state.load(), HarvestState::Idle);

    const HarvestSettings fresh;
    // Threads is a real-valued setting, so it is printed with real_to_gbk; the time-out is an
    // integer.
    EXPECT_EQ(GbkText(real_to_gbk(fresh.threads.load())), window.edit_text(EditBox::Threads));
    EXPECT_EQ(int_to_gbk(fresh.timeout_seconds.load()), window.edit_text(EditBox::Timeout));
    EXPECT_TRUE(fresh.keyword().empty() && fresh.region().empty() && fresh.filter().empty());
    for (int f = 0; f < kContactFields; ++f) EXPECT_FALSE(fresh.required(ContactField(f))) << f;
    EXPECT_FALSE(fresh.confirm_contacts.load());
    EXPECT_TRUE(fresh.prompt_export.load());
    EXPECT_TRUE(fresh.swap_numbers.load());
    EXPECT_TRUE(fresh.strong_mobile.load());
}

// Every box and check box lands in its own setting.
TEST_F(HarvestTest, EditsAndCheckBoxesWriteTheSettings) {
    window.set_edit_text(EditBox::Keyword, gbk("五金"));
    window.set_edit_text(EditBox::Region, gbk("广东省：广州市"));
    window.set_edit_text(EditBox::Filter, gbk("厂"));
    EXPECT_EQ(harvest.settings.keyword(), gbk("五金"));
    EXPECT_EQ(harvest.settings.region(), gbk("广东省：广州市"));  // as typed
    EXPECT_EQ(harvest.settings.filter(), gbk("厂"));

    const std::pair<CheckBox, ContactField> required[] = {
        {CheckBox::RequireContact, ContactField::Contact}, {CheckBox::RequireMobile, ContactField::Mobile},
        {CheckBox::RequireTelephone, ContactField::Telephone}, {CheckBox::RequireFax, ContactField::Fax},
        {CheckBox::RequireEmail, ContactField::Email},     {CheckBox::RequireQQ, ContactField::QQ},
        {CheckBox::RequireAddress, ContactField::Address},
    };
    // Each box is ticked alone, and only its own field may become required. Unticking it
    // afterwards gives the next round a clean start.
    for (const auto& [box, field] : required) {
        window.set_checked(box, true);
        for (const auto& [other_box, other] : required)
            EXPECT_EQ(harvest.settings.required(other), other == field) << static_cast<int>(box);
        window.set_checked(box, false);
    }
    const std::pair<CheckBox, const std::atomic<bool>*> flags[] = {
        {CheckBox::ConfirmContacts, &harvest.settings.confirm_contacts},
        {CheckBox::PromptExport, &harvest.settings.prompt_export},
        {CheckBox::SwapNumbers, &harvest.settings.swap_numbers},
        {CheckBox::StrongMobile, &harvest.settings.strong_mobile},
    };
    for (const auto& [box, flag] : flags) {
        for (bool checked : {true, false}) {
            window.set_checked(box, checked);
            EXPECT_EQ(flag->load(), checked) << static_cast<int>(box);
        }
    }
}

// Counts edit_changed per write and passes every event on.
class CountingEvents final : public WindowEvents {
public:
    // Forwards every event to inner_. Threads edits are counted, including the rewrite made by the
    // handler itself when it corrects the box.
    explicit CountingEvents(WindowEvents& inner) : inner_(inner) {}
    void window_created() override { inner_.window_created(); }
    void edit_changed(EditBox box, const GbkText& text) override {
        if (box == EditBox::Threads) ++threads_changes;
        inner_.edit_changed(box, text);
    }
    void check_changed(CheckBox box, bool checked) override { inner_.check_changed(box, checked); }
    void button_clicked(Button button) override { inner_.button_clicked(button); }
    void timer_tick() override { inner_.timer_tick(); }
    void list_double_clicked(int row) override { inner_.list_double_clicked(row); }
    bool may_close() override { return inner_.may_close(); }
    void close_requested() override { inner_.close_requested(); }
    int threads_changes = 0;

private:
    WindowEvents& inner_;
};

TEST_F(HarvestTest, ThreadsBoxIsHeldBetweenOneAndFifty) {
    struct Case {
        const char* written;
        const char* kept;
        int events;  // the write itself, plus one for the handler's own write
        int workers;
    };
    // Out-of-range or unreadable text is rewritten to "1" or "50", which fires a second
    // edit_changed. Values within the tolerance stay as typed, but worker_count truncates them and
    // keeps at least 1: 3.9 gives 3 workers, 0.99999999 gives 1.
    const Case cases[] = {
        {"-5", "1", 2, 1},
        {"0", "1", 2, 1},
        {"abc", "1", 2, 1},
        {"", "1", 2, 1},
        {"80", "50", 2, 50},
        {"50", "50", 1, 50},
        {"1", "1", 1, 1},
        {"3.9", "3.9", 1, 3},
        {"50.00000001", "50.00000001", 1, 50},  // within the tolerance
        {"0.99999999", "0.99999999", 1, 1},      // within the tolerance, yet one worker
    };
    // Wraps the fixture's handler for this test. The last line restores it so the window is not
    // left pointing at the local wrapper.
    CountingEvents counting(events);
    window.set_events(&counting);
    for (const Case& c : cases) {
        counting.threads_changes = 0;
        window.set_edit_text(EditBox::Threads, GbkText(c.written));
        EXPECT_EQ(window.edit_text(EditBox::Threads), GbkText(c.kept)) << c.written;
        EXPECT_EQ(counting.threads_changes, c.events) << c.written;
        EXPECT_EQ(worker_count(harvest), c.workers) << c.written;
    }
    window.set_events(&events);
}

TEST_F(HarvestTest, WorkerCountStaysInRangeWhateverTheSettingHolds) {
    // A value the box's clamp never saw.
    const std::pair<double, int> cases[] = {
        {0, 1}, {-3, 1}, {std::nan(""), 1}, {99, 50}, {3.9, 3}, {10, 10},
    };
    for (const auto& [threads, workers] : cases) {
        harvest.settings.threads = threads;
        EXPECT_EQ(worker_count(harvest), workers) << threads;
    }
}

TEST_F(HarvestTest, CloseRequestSetsTheStopFlag) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    harvest.jobs.distribute(
        [&](std::int32_t) {
            started.set_value();
            released.wait();
        },
        1, 1);
    started.get_future().wait();

    // The worker is still blocked here, so the stop flag can only have come from the close
    // request.
    window.request_close();

    EXPECT_TRUE(harvest.jobs.stopped());
    release.set_value();
    harvest.jobs.join_all();
}

}  // namespace
}  // namespace lanyi
