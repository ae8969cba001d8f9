// The window's journals, through the session the window program runs: a
// search typed again after an unfinished harvest is offered to go on, and goes
// on without fetching what the journal holds.
#include "app/session/harvest_journals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/session/harvest_session.h"
#include "demo_harvest.h"
#include "harvest/harvest_control.h"
#include "harvest/headless_window.h"
#include "journal/journal_place.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::ScratchDir;

const char* const kKeyword = "led";
const char* const kRegion = "广东省：广州市";  // as typed; the journal is named by "广东省:广州市"
const GbkText kGoOn = gbk("上次采集未完成，是否继续？");

class HarvestJournalsTest : public ::testing::Test {
protected:
    HarvestJournalsTest() {
        // The journals of earlier tests in this process are not this test's.
        std::filesystem::remove_all(journal_folder());
        DemoSiteOptions options;
        options.companies = 60;  // three result pages
        site_ = std::make_unique<DemoSite>(options);
        EXPECT_TRUE(site_->start());
        CommandLine cmd;
        cmd.proxy = "127.0.0.1:" + std::to_string(site_->port());
        session_ = std::make_unique<HarvestSession>(cmd, window_);
        window_.set_events(&session_->events());
        window_.create();
        window_.set_edit_text(EditBox::Keyword, utf8_to_gbk(kKeyword));
        window_.set_edit_text(EditBox::Region, utf8_to_gbk(kRegion));
        window_.set_checked(CheckBox::ConfirmContacts, false);
        window_.set_checked(CheckBox::PromptExport, false);
    }
    ~HarvestJournalsTest() override {
        window_.set_events(nullptr);
        session_.reset();
    }

    std::string journal_path() const {
        return journal_for_search(journal_folder(), kKeyword, "广东省:广州市", "");
    }
    // A journal left by a harvest that got through page 1 only.
    void leave_unfinished_journal() {
        std::filesystem::create_directories(journal_folder());
        auto journal = create_journal(journal_path());
        ASSERT_TRUE(journal);
        const GbkText keyword = utf8_to_gbk(kKeyword), region = utf8_to_gbk("广东省:广州市");
        journal->searched(keyword, region, GbkText(), 3, 60);
        std::vector<ListedCompany> listed;
        for (const DemoCompany& c : site_->directory().page(keyword, region, 1)) listed.push_back({c.id, c.name});
        journal->page_done(1, listed, {20, 0, 20, 0, 0}, GbkText());
    }
    int resume_questions() const {
        int n = 0;
        for (const auto& dialog : window_.dialogs()) n += dialog.text == kGoOn;
        return n;
    }
    Harvest& harvest() { return session_->harvest(); }
    void harvest_to_the_end() {
        window_.click(Button::StartCompanies);
        harvest().jobs.join_all();
    }

    std::unique_ptr<DemoSite> site_;
    HeadlessWindow window_;
    std::unique_ptr<HarvestSession> session_;
};

int searches_sent(const DemoSite& site) {
    int n = 0;
    for (const auto& [request, times] : site.request_counts())
        if (request.find("&z=") != std::string::npos && request.find("&ee=") == std::string::npos) n += times;
    return n;
}

TEST_F(HarvestJournalsTest, YesGoesOnFromTheJournal) {
    leave_unfinished_journal();
    window_.set_question_policy([](const GbkText&, const GbkText&) { return true; });
    harvest_to_the_end();
    ASSERT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(resume_questions(), 1);
    EXPECT_EQ(searches_sent(*site_), 0);  // the totals came from the journal
    EXPECT_EQ(site_->requests_served(), 2 * 2 + 60);  // pages 2 and 3, every company
    EXPECT_EQ(harvest().list().row_count(), 60);
    EXPECT_TRUE(read_journal(journal_path())->replay.finished);

    // Finished: the same search starts anew, without the question (the
    // window's presenter asks whether to drop the rows not exported).
    window_.set_question_policy([](const GbkText& text, const GbkText&) { return text != kGoOn; });
    harvest_to_the_end();
    EXPECT_EQ(resume_questions(), 1);
    EXPECT_EQ(searches_sent(*site_), 1);
}

TEST_F(HarvestJournalsTest, NoStartsANewJournal) {
    leave_unfinished_journal();
    window_.set_question_policy([](const GbkText&, const GbkText&) { return false; });
    harvest_to_the_end();
    EXPECT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(searches_sent(*site_), 1);
    EXPECT_EQ(site_->requests_served(), 1 + 3 * 2 + 60);
    EXPECT_EQ(harvest().list().row_count(), 60);
    const auto read = read_journal(journal_path());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->replay.finished);
    EXPECT_EQ(read->replay.pages.size(), 3u);
}

// A second window on the same search finds its journal held: it says so and
// does not start, and the journal stays as the first keeps it.
TEST_F(HarvestJournalsTest, ASearchAnotherWindowHarvestsDoesNotStart) {
    std::filesystem::create_directories(journal_folder());
    auto other = create_journal(journal_path());
    ASSERT_TRUE(other);
    other->searched(utf8_to_gbk(kKeyword), utf8_to_gbk("广东省:广州市"), GbkText(), 3, 60);
    other->finished();
    harvest_to_the_end();
    ASSERT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(window_.dialogs()[0].text, gbk("另一个采集正在写入这个搜索的采集记录"));
    EXPECT_EQ(site_->requests_served(), 0);
    EXPECT_EQ(harvest().list().row_count(), 0);
    EXPECT_FALSE(session_->journals().retry_failed());
    EXPECT_EQ(window_.dialogs().size(), 2u);
    other.reset();
    harvest_to_the_end();
    EXPECT_EQ(harvest().list().row_count(), 60);
}

// "广东省_广州市" is named as "广东省:广州市" is: its harvest neither offers to go
// on from the other's journal nor overwrites it.
TEST_F(HarvestJournalsTest, NamesakeSearchesKeepJournalsOfTheirOwn) {
    leave_unfinished_journal();
    window_.set_edit_text(EditBox::Region, utf8_to_gbk("广东省_广州市"));
    window_.set_question_policy([](const GbkText&, const GbkText&) { return true; });
    harvest_to_the_end();
    EXPECT_EQ(resume_questions(), 0);
    const auto namesake = read_journal(journal_for_namesake(journal_folder(), kKeyword, "广东省_广州市", ""));
    ASSERT_TRUE(namesake);
    EXPECT_TRUE(namesake->replay.finished);
    const auto other = read_journal(journal_path());
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->replay.finished);
    EXPECT_EQ(other->replay.pages.size(), 1u);

    window_.set_edit_text(EditBox::Region, utf8_to_gbk(kRegion));
    harvest_to_the_end();
    EXPECT_EQ(resume_questions(), 1);
    EXPECT_TRUE(read_journal(journal_path())->replay.finished);
}

TEST_F(HarvestJournalsTest, RetryNeedsAJournalOfTheInputsTyped) {
    EXPECT_FALSE(session_->journals().retry_failed());
    ASSERT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(window_.dialogs()[0].text, gbk("没有这个搜索的采集记录"));
    leave_unfinished_journal();
    EXPECT_TRUE(session_->journals().retry_failed());
    harvest().jobs.join_all();
    EXPECT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(harvest().list().row_count(), 60);
    EXPECT_EQ(searches_sent(*site_), 0);
}

// A harvest run to its end with nothing failed leaves nothing to retry: the
// retry says so and leaves an exported list as it is, exported. Otherwise
// the list's guard is asked last, and No starts nothing.
TEST_F(HarvestJournalsTest, RetryStartsOnlyWhenSomethingIsLeftAndTheListMayGo) {
    harvest_to_the_end();
    ASSERT_TRUE(read_journal(journal_path())->replay.finished);
    mark_list_exported(harvest(), harvest().list().version());
    const int served = site_->requests_served();
    int guard_asked = 0;
    EXPECT_FALSE(session_->journals().retry_failed([&] { return ++guard_asked, true; }));
    EXPECT_EQ(guard_asked, 0);
    ASSERT_FALSE(window_.dialogs().empty());
    EXPECT_EQ(window_.dialogs().back().text, gbk("上次采集没有失败项"));
    EXPECT_FALSE(list_unexported(harvest()));
    EXPECT_EQ(site_->requests_served(), served);

    leave_unfinished_journal();
    EXPECT_FALSE(session_->journals().retry_failed([&] { return ++guard_asked, false; }));
    EXPECT_EQ(guard_asked, 1);
    EXPECT_EQ(site_->requests_served(), served);
    EXPECT_EQ(harvest().list().row_count(), 60);
}

}  // namespace
}  // namespace lanyi
