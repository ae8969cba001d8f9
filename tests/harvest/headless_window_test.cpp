/*
 * Checks the headless window: its starting values, which writes and user acts raise WindowEvents
 * and in what order, the status listener, scripted answers to questions and save dialogs, and when
 * the timer restarts. RecordingEvents logs each event as a string, so a test can compare the whole
 * sequence at once. In edit_changed it also reads the window back, which shows whether the text is
 * already stored when the event fires. Events reach only the handler given to set_events; after
 * set_events(nullptr), writes still land but nothing is raised.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harvest/headless_window.h"
#include "harvest/status_texts.h"
#include "support/gbk_printer.h"

namespace lanyi {
namespace {

// Records what the window raises; on a keyword change, notes the text the
// handler sees at that moment.
class RecordingEvents final : public WindowEvents {
public:
    // Holds the window by reference so edit_changed can read it back in the middle of the event.
    explicit RecordingEvents(HeadlessWindow& window) : window_(window) {}
    void window_created() override { log.push_back("created"); }
    void edit_changed(EditBox box, const GbkText& text) override {
        log.push_back("edit " + std::to_string(static_cast<int>(box)));
        // Read from the window rather than taken from the event, so the test can tell whether the
        // store happened before the handler ran.
        seen_text = window_.edit_text(box);
        event_text = text;
    }
    void check_changed(CheckBox box, bool checked) override {
        log.push_back("check " + std::to_string(static_cast<int>(box)) + (checked ? " on" : " off"));
    }
    void button_clicked(Button button) override {
        log.push_back("button " + std::to_string(static_cast<int>(button)));
    }
    void timer_tick() override { log.push_back("tick"); }
    void list_double_clicked(int row) override { log.push_back("double click " + std::to_string(row)); }
    bool may_close() override {
        log.push_back("may close");
        // Returning true lets request_close go on to raise close_requested, which is why the log
        // ends with "may close" and then "close".
        return true;
    }
    void close_requested() override { log.push_back("close"); }

    std::vector<std::string> log;
    GbkText seen_text;
    GbkText event_text;

private:
    HeadlessWindow& window_;
};

TEST(HeadlessWindow, StartsWithTheWindowsInitialValues) {
    HeadlessWindow w;
    EXPECT_EQ(w.edit_text(EditBox::Keyword), GbkText());
    EXPECT_EQ(w.edit_text(EditBox::Region), GbkText());
    EXPECT_EQ(w.edit_text(EditBox::Filter), GbkText());
    // The two numeric boxes start at "10"; the three text boxes start empty.
    EXPECT_EQ(w.edit_text(EditBox::Threads), GbkText("10"));
    EXPECT_EQ(w.edit_text(EditBox::Timeout), GbkText("10"));

    for (Button b : {Button::StartCompanies, Button::StartContacts, Button::Stop, Button::ClearAll,
                     Button::ClearContacts, Button::Export})
        EXPECT_TRUE(w.is_button_enabled(b));
    EXPECT_EQ(w.timer_period(), 0);
    const auto initial = initial_status_texts();
    // Each status part starts with the text initial_status_texts gives for that index; the
    // streamed index names the part that fails.
    for (int p = 0; p < kStatusParts; ++p) EXPECT_EQ(w.status_part(StatusPart(p)), initial[p]) << p;
}

TEST(HeadlessWindow, EditWriteRaisesOneEventAfterTheTextIsInPlace) {
    HeadlessWindow w;
    RecordingEvents events(w);
    w.set_events(&events);
    w.set_edit_text(EditBox::Keyword, gbk("五金"));
    EXPECT_EQ(events.log, std::vector<std::string>{"edit 0"});
    EXPECT_EQ(events.seen_text, gbk("五金"));
    EXPECT_EQ(events.event_text, gbk("五金"));

    // With no handler, the write below must still change the text but add nothing to the log, so
    // the log stays at one entry.
    w.set_events(nullptr);
    w.set_edit_text(EditBox::Keyword, GbkText("x"));
    EXPECT_EQ(events.log.size(), 1u);
    EXPECT_EQ(w.edit_text(EditBox::Keyword), GbkText("x"));
}

TEST(HeadlessWindow, UserActsRaiseTheirEvents) {
    HeadlessWindow w;
    RecordingEvents events(w);
    w.set_events(&events);
    w.create();
    EXPECT_TRUE(w.click(Button::Stop));
    w.tick_timer();
    // The first double click comes before any row is selected and reports -1; the one after
    // select_row(3) reports 3.
    w.double_click_list();
    w.select_row(3);
    w.double_click_list();
    w.set_checked(CheckBox::StrongMobile, false);
    // Disabling a button raises no event of its own; the click that follows returns false and
    // leaves no entry.
    w.set_button_enabled(Button::StartCompanies, false);
    EXPECT_FALSE(w.click(Button::StartCompanies)) << "a disabled button takes no click";
    w.request_close();
    // The numbers are the enum values cast to int: Button::Stop gives 2 and CheckBox::StrongMobile
    // gives 10.
    const std::vector<std::string> expected = {"created",         "button 2",       "tick",
                                               "double click -1", "double click 3", "check 10 off",
                                               "may close",
                                               "close"};
    EXPECT_EQ(events.log, expected);
    EXPECT_TRUE(w.closing());
}

TEST(HeadlessWindow, StatusWritesReachTheListenerAndBadPartsDoNothing) {
    HeadlessWindow w;
    std::vector<std::pair<StatusPart, GbkText>> heard;
    w.set_status_listener([&](StatusPart part, const GbkText& text) { heard.emplace_back(part, text); });
    w.set_status_part(StatusPart::Elapsed, gbk("正在开始"));
    // Parts outside the status bar, above or below it, are neither stored nor passed to the
    // listener, so only one call is heard.
    w.set_status_part(StatusPart(10), GbkText("x"));
    w.set_status_part(StatusPart(-1), GbkText("x"));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, StatusPart::Elapsed);
    EXPECT_EQ(heard[0].second, gbk("正在开始"));
    EXPECT_EQ(w.status_part(StatusPart::Elapsed), gbk("正在开始"));
    EXPECT_TRUE(w.status_part(StatusPart(10)).empty());
    EXPECT_TRUE(w.status_part(StatusPart(-1)).empty());
}

TEST(HeadlessWindow, ListenerMayWriteBackIntoTheWindow) {
    HeadlessWindow w;
    // The listener writes a second part while the first write is still being delivered; the write
    // must be accepted and stored.
    w.set_status_listener([&](StatusPart part, const GbkText&) {
        if (part == StatusPart::Keyword) w.set_status_part(StatusPart::Filter, GbkText("echo"));
    });
    w.set_status_part(StatusPart::Keyword, GbkText("x"));
    EXPECT_EQ(w.status_part(StatusPart::Filter), GbkText("echo"));
}

TEST(HeadlessWindow, QuestionsFollowThePolicyAndAreRecorded) {
    HeadlessWindow w;
    // With no policy set, the question is answered No and is still recorded as a dialog.
    EXPECT_FALSE(w.ask_yes_no(GbkText("q1"), GbkText("c1"))) << "no policy answers No";

    int asked = 0;
    w.set_question_policy([&](const GbkText& text, const GbkText&) {
        ++asked;
        return text == GbkText("q2");
    });
    EXPECT_TRUE(w.ask_yes_no(GbkText("q2"), GbkText("c2")));
    w.show_message(gbk("没有采集结果"), gbk("结果"));

    w.request_close();
    // Once the window is closing, the policy is not consulted (asked stays 1), yet the question is
    // recorded with the answer No.
    EXPECT_FALSE(w.ask_yes_no(GbkText("q2"), GbkText("c3"))) << "a closing window answers No";
    EXPECT_EQ(asked, 1);

    using K = HeadlessWindow::DialogKind;
    const auto dialogs = w.dialogs();
    // Four entries: the unanswered question, the answered one, the message, and the question asked
    // while closing.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].kind, K::Question);
    EXPECT_FALSE(dialogs[0].answer);
    EXPECT_EQ(dialogs[1].text, GbkText("q2"));
    EXPECT_EQ(dialogs[1].caption, GbkText("c2"));
    EXPECT_TRUE(dialogs[1].answer);
    EXPECT_EQ(dialogs[2].kind, K::Message);
    EXPECT_EQ(dialogs[2].text, gbk("没有采集结果"));
    EXPECT_EQ(dialogs[2].caption, gbk("结果"));
    EXPECT_FALSE(dialogs[3].answer);
}

TEST(HeadlessWindow, SaveDialogReturnsTheGivenPathAndRecordsTheProposal) {
    HeadlessWindow w;
    ExportFormat format = ExportFormat::Xlsx;
    // With no save path set, the dialog is cancelled, yet the request is recorded with its name,
    // folder and format.
    EXPECT_EQ(w.choose_save_path(gbk("五金-广州-.xlsx"), "/home/u/Desktop/", format), std::nullopt);
    w.set_save_path("/tmp/out.csv");
    format = ExportFormat::CsvGbk;
    EXPECT_EQ(w.choose_save_path(GbkText("b.csv"), "/d/", format), std::optional<std::string>("/tmp/out.csv"));
    // The format passed in by reference comes back as it went in.
    EXPECT_EQ(format, ExportFormat::CsvGbk);
    const auto requests = w.save_requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].proposed_name, gbk("五金-广州-.xlsx"));
    EXPECT_EQ(requests[0].folder, "/home/u/Desktop/");
    EXPECT_EQ(requests[0].format, ExportFormat::Xlsx);
    EXPECT_EQ(requests[1].proposed_name, GbkText("b.csv"));
    EXPECT_EQ(requests[1].format, ExportFormat::CsvGbk);
}

TEST(HeadlessWindow, ClipboardAndOpenedUrlsAreKept) {
    HeadlessWindow w;
    w.set_clipboard(GbkText("first"));
    // An empty text replaces the clipboard and does not leave the earlier one behind.
    w.set_clipboard(GbkText());
    EXPECT_TRUE(w.clipboard().empty());
    w.open_url(GbkText("http://a.shop.lanyi.test/shop/company.html"));
    EXPECT_EQ(w.opened_urls(), std::vector<GbkText>{GbkText("http://a.shop.lanyi.test/shop/company.html")});
}

TEST(HeadlessWindow, TimerRestartsOnlyOnANewPeriod) {
    HeadlessWindow w;
    w.set_timer_period(10);
    // A repeated period is not a new start, so the count stays 1 until the period changes to 20.
    w.set_timer_period(10);
    EXPECT_EQ(w.timer_starts(), 1);
    w.set_timer_period(20);
    EXPECT_EQ(w.timer_starts(), 2);
    // A negative period is stored as 0, and setting 0 afterwards does not count as a start.
    w.set_timer_period(-5);
    EXPECT_EQ(w.timer_period(), 0);
    w.set_timer_period(0);
    EXPECT_EQ(w.timer_starts(), 2);
}

}  // namespace
}  // namespace lanyi
