// The window's journals: a search typed again after an unfinished harvest is
// offered to go on, and goes on without fetching what the journal holds.
#include "app/window_journals.h"

#include <gtest/gtest.h>

#include "contacts/contact_job.h"
#include "demo_harvest.h"
#include "fetch/curl_fetcher.h"
#include "journal/journal_place.h"
#include "search/company_search.h"
#include "text/code_page.h"
#include "ui/harvest_events.h"
#include "ui/headless_window.h"

namespace lanyi {
namespace {

using testing_support::ScratchDir;

// The search that leave_unfinished_journal records and journal_path looks up, with an empty
// filter. harvest_to_the_end runs the same search, because the constructor types these into the
// window.
const char* const kKeyword = "led";
const char* const kRegion = "广东省:广州市";
// resume_questions counts the dialogs whose text equals this question exactly.
const GbkText kGoOn = gbk("上次采集未完成，是否继续？");

class WindowJournalsTest : public ::testing::Test {
protected:
    // The order matters. The site must be listening before its port goes into the fetcher's proxy.
    // The journals need the harvest. The start action consults the journal through before_search,
    // and only then starts the company search.
    WindowJournalsTest() {
        DemoSiteOptions options;
        options.companies = 60;  // three result pages
        site_ = std::make_unique<DemoSite>(options);
        EXPECT_TRUE(site_->start());
        fetcher_.set_default_proxy("127.0.0.1:" + std::to_string(site_->port()));
        harvest_ = std::make_unique<Harvest>(window_, fetcher_, clock_);
        journals_ = std::make_unique<WindowJournals>(*harvest_, folder_.file("journals"));
        PhaseActions actions;
        actions.start_companies = [this] {
            journals_->before_search();
            start_company_search(*harvest_);
        };
        actions.start_contacts = [this] { start_contact_collection(*harvest_); };
        // Only the end of the contact phase marks the journal finished. A run stopped after the
        // company phase leaves it unfinished.
        harvest_->phase_ended = [this](Phase phase) {
            if (phase == Phase::Contacts) journals_->finished();
        };
        events_ = std::make_unique<HarvestEvents>(*harvest_, std::move(actions));
        window_.set_events(events_.get());
        window_.create();
        window_.set_edit_text(EditBox::Keyword, utf8_to_gbk(kKeyword));
        window_.set_edit_text(EditBox::Region, utf8_to_gbk(kRegion));
        // With both boxes cleared, neither the question before the contact phase nor the export
        // question opens. The only dialogs a test sees come from the journals and the window.
        window_.set_checked(CheckBox::ConfirmContacts, false);
        window_.set_checked(CheckBox::PromptExport, false);
    }
    // Fetches are aborted and the jobs stopped and joined before the members go, so no worker
    // outlives the harvest, window or site it uses.
    ~WindowJournalsTest() override {
        fetcher_.abort();
        harvest_->jobs.set_stop();
        harvest_->jobs.join_all();
    }

    std::string journal_path() const {
        return journal_for_search(folder_.file("journals"), kKeyword, kRegion, "");
    }
    // A journal left by a harvest that got through page 1 only.
    void leave_unfinished_journal() {
        std::filesystem::create_directories(folder_.file("journals"));
        auto journal = create_journal(journal_path());
        ASSERT_TRUE(journal);
        const GbkText keyword = utf8_to_gbk(kKeyword), region = utf8_to_gbk(kRegion);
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
    void harvest_to_the_end() {
        window_.click(Button::StartCompanies);
        // join_all returns once the harvest's jobs are done, so the checks that follow see the
        // whole run.
        harvest_->jobs.join_all();
    }

    ScratchDir folder_;
    std::unique_ptr<DemoSite> site_;
    CurlFetcher fetcher_;
    SteadyClock clock_;
    HeadlessWindow window_;
    std::unique_ptr<Harvest> harvest_;
    std::unique_ptr<WindowJournals> journals_;
    std::unique_ptr<HarvestEvents> events_;
};

// Each distinct request is weighted by how many times the site served it.
int searches_sent(const DemoSite& site) {
    int n = 0;
    for (const auto& [request, times] : site.request_counts())
        if (request.find("&z=") != std::string::npos && request.find("&ee=") == std::string::npos) n += times;
    return n;
}

TEST_F(WindowJournalsTest, YesGoesOnFromTheJournal) {
    leave_unfinished_journal();
    window_.set_question_policy([](const GbkText&, const GbkText&) { return true; });
    harvest_to_the_end();
    ASSERT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(resume_questions(), 1);
    EXPECT_EQ(searches_sent(*site_), 0);  // the totals came from the journal
    EXPECT_EQ(site_->requests_served(), 2 * 2 + 60);  // pages 2 and 3, every company
    EXPECT_EQ(window_.list().row_count(), 60);
    EXPECT_TRUE(read_journal(journal_path())->replay.finished);

    // Finished: the same search starts anew, without the question (the
    // window still asks whether to drop the rows not exported).
    window_.set_question_policy([](const GbkText& text, const GbkText&) { return text != kGoOn; });
    // The second run answers yes to every question except the resume one. The resume count
    // therefore stays at 1 while one search is sent.
    harvest_to_the_end();
    EXPECT_EQ(resume_questions(), 1);
    EXPECT_EQ(searches_sent(*site_), 1);
}

TEST_F(WindowJournalsTest, NoStartsANewJournal) {
    leave_unfinished_journal();
    window_.set_question_policy([](const GbkText&, const GbkText&) { return false; });
    harvest_to_the_end();
    EXPECT_EQ(window_.dialogs().size(), 1u);
    EXPECT_EQ(searches_sent(*site_), 1);
    // 1 + 3 * 2 + 60 = 67: one search, two requests for each of the three pages, and one company
    // page for each of the 60 companies.
    EXPECT_EQ(site_->requests_served(), 1 + 3 * 2 + 60);
    EXPECT_EQ(window_.list().row_count(), 60);
    const auto read = read_journal(journal_path());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->replay.finished);
    EXPECT_EQ(read->replay.pages.size(), 3u);
}

// Without a journal for the typed inputs, retry_failed refuses. With one, it resumes from it
// silently, sending no search.
TEST_F(WindowJournalsTest, RetryNeedsAJournalOfTheInputsTyped) {
    EXPECT_FALSE(journals_->retry_failed());
    leave_unfinished_journal();
    EXPECT_TRUE(journals_->retry_failed());
    harvest_->jobs.join_all();
    EXPECT_TRUE(window_.dialogs().empty());
    EXPECT_EQ(window_.list().row_count(), 60);
    EXPECT_EQ(searches_sent(*site_), 0);
}

}  // namespace
}  // namespace lanyi
