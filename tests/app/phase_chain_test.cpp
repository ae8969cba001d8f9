// The phases chained as the program chains them: the end of the company
// search leads to the contact phase, the end of the contact phase to the
// export, each behind its question when its box says so.
#include "app/session/phase_chain.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "contacts/contact_job.h"
#include "demo_harvest.h"
#include "export/export_csv.h"
#include "search/company_search.h"
#include "support/phase_rig.h"
#include "support/search_pages.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;

// The keyword and region are both typed into the window's boxes and used to build the URLs the
// fetcher serves, so a search run from the window asks for exactly the pages the rig has set.
const std::string kKeyword = "led";
const std::string kRegion = "广东省:广州市";

// A phase rig whose phases are chained, with the search texts typed in.
struct ChainRig : PhaseRig {
    ChainRig() {
        // Every phase's outcome goes to the rig's record, which is what ended() and outcomes()
        // count afterwards; the texts are converted to GBK because the window's boxes hold
        // GbkText.
        chain_phases(harvest, [this](const PhaseOutcome& o) { record(o); });
        window.set_edit_text(EditBox::Keyword, gbk(kKeyword));
        window.set_edit_text(EditBox::Region, gbk(kRegion));
    }
    // The totals page is served at the search URL built from the same keyword and region the boxes
    // hold.
    void set_search(const std::string& totals) {
        fetcher.set_page(search_url(harvest.site, gbk(kKeyword), gbk(kRegion)), gbk(totals));
    }
    // Each result page p is served at two URLs, one for each value of the last flag, with `first`
    // and `second` as their bodies; the tests pass "" as the second.
    void set_result_page(int p, const std::string& first, const std::string& second) {
        fetcher.set_page(result_page_url(harvest.site, gbk(kKeyword), gbk(kRegion), p, false), gbk(first));
        fetcher.set_page(result_page_url(harvest.site, gbk(kKeyword), gbk(kRegion), p, true), gbk(second));
    }
    void set_company_page(const std::string& id, const std::string& contact) {
        // The contact name sits in the title of a span inside a bold tag, which is where the
        // contact phase reads it from, as the first test's contact cells show.
        fetcher.set_page(company_page_url(harvest.site, GbkText(id)), gbk("<b><span title=\"" + contact + "\">"));
    }
    // A listed company whose page names `contact`.
    void add_company(const std::string& id, const std::string& contact) {
        // The row is added straight to the list, with no search, so a test can start the contact
        // phase on its own.
        list().append_company(GbkText(id), gbk("公司" + id));
        set_company_page(id, contact);
    }
    int company_page_requests() {
        int n = 0;
        for (const FetchRequest& r : fetcher.requests())
            n += r.url.view().find("/shop/company.html") != std::string_view::npos;
        return n;
    }
    std::vector<std::string> asked() {
        // Only question dialogs are kept, as UTF-8; message boxes such as the export's report are
        // left out.
        std::vector<std::string> texts;
        for (const auto& d : window.dialogs())
            if (d.kind == HeadlessWindow::DialogKind::Question) texts.push_back(gbk_to_utf8(d.text));
        return texts;
    }
    void answer_yes() {
        // Every question is answered Yes; without this call questions get No, which the first test
        // relies on.
        window.set_question_policy([](const GbkText&, const GbkText&) { return true; });
    }
};

TEST(PhaseChain, TheSearchsEndRunsTheContactPhaseThenOffersTheExport) {
    ChainRig rig;
    rig.set_search(totals_page(2, 4));
    rig.set_result_page(1, first_answer(company_block("明亮照明", "ml")), "");
    rig.set_result_page(2, first_answer(company_block("星辰灯饰", "xc")), "");
    rig.set_company_page("ml", "甲");
    rig.set_company_page("xc", "乙");
    // Two result pages with one company each; settle() waits for the chained phases to finish
    // before anything is checked.
    start_company_search(rig.harvest);
    rig.settle();

    EXPECT_EQ(rig.ended(Phase::CompanySearch), 1);
    EXPECT_EQ(rig.ended(Phase::Contacts), 1);
    std::map<std::string, std::string> contact_by_id;
    // The rows are gathered into a map by ID, so the check does not depend on the order the
    // companies were listed in.
    for (int r = 0; r < rig.list().row_count(); ++r) contact_by_id[rig.cell(r, kColId)] = rig.cell(r, kColContact);
    EXPECT_EQ(contact_by_id, (std::map<std::string, std::string>{{"ml", "甲"}, {"xc", "乙"}}));
    EXPECT_EQ(rig.company_page_requests(), 2);
    // "信息采集确认" is off: the only question is the export offer, answered No.
    EXPECT_EQ(rig.asked(), std::vector<std::string>{"采集信息已完成\r\n是否导出"});
    // No to the export offer opens no save dialog, so only the search's and the contact phase's
    // outcomes are recorded.
    EXPECT_TRUE(rig.window.save_requests().empty());
    EXPECT_EQ(rig.outcomes().size(), 2u) << "no export was asked for";
}

TEST(PhaseChain, TheConfirmationDecidesOnTheContactPhase) {
    // Both answers are tried; with the export box off, the confirmation after the search is the
    // only dialog either way.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ChainRig rig;
        rig.window.set_checked(CheckBox::ConfirmContacts, true);
        rig.window.set_checked(CheckBox::PromptExport, false);
        if (yes) rig.answer_yes();
        rig.set_search(totals_page(1, 1));
        rig.set_result_page(1, first_answer(company_block("明亮照明", "ml")), "");
        rig.set_company_page("ml", "甲");
        start_company_search(rig.harvest);
        rig.settle();

        const auto dialogs = rig.window.dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(gbk_to_utf8(dialogs[0].text), "采集公司已完成\r\n是否开始采集信息");
        EXPECT_EQ(gbk_to_utf8(dialogs[0].caption), "完成");
        // On No the contact phase never starts: no company page is fetched, the contact cell stays
        // empty and only the search's end is recorded, yet the harvest still returns to Idle.
        EXPECT_EQ(rig.company_page_requests(), yes ? 1 : 0);
        ASSERT_EQ(rig.list().row_count(), 1);
        EXPECT_EQ(rig.cell(0, kColContact), yes ? "甲" : "");
        EXPECT_EQ(rig.harvest.state.load(), HarvestState::Idle);
        EXPECT_EQ(rig.ended(Phase::CompanySearch), 1);
        EXPECT_EQ(rig.ended(Phase::Contacts), yes ? 1 : 0);
    }
}

TEST(PhaseChain, WithoutTheExportBoxTheContactPhaseEndsSilently) {
    ChainRig rig;
    rig.window.set_checked(CheckBox::PromptExport, false);
    rig.add_company("a1", "甲");
    // The contact phase is started directly on a one-row list, so nothing of the search is
    // involved.
    start_contact_collection(rig.harvest);
    rig.settle();
    EXPECT_EQ(rig.ended(Phase::Contacts), 1);
    EXPECT_TRUE(rig.window.dialogs().empty());
    EXPECT_EQ(rig.outcomes().size(), 1u);
}

// Rows missing a required field go; a company whose page failed stays,
// without contacts, and the question and the export's message count it.
TEST(PhaseChain, ExportOnYesWritesOnlyAcceptedRowsAndSaysWhere) {
    ScratchDir scratch;
    const std::string path = scratch.file("out.csv");
    ChainRig rig;
    rig.answer_yes();
    rig.window.set_save_path(path);
    // With a contact required, b2, whose page names nobody, is dropped; d4's page is never set, so
    // its fetch fails and the row is kept without contacts; the rows left are numbered 1 to 3 in
    // list order.
    rig.window.set_checked(CheckBox::RequireContact, true);
    rig.add_company("a1", "甲");
    rig.list().append_company(GbkText("b2"), gbk("公司b2"));
    rig.fetcher.set_page(company_page_url(rig.harvest.site, GbkText("b2")), gbk("<p>no contact</p>"));
    rig.list().append_company(GbkText("d4"), gbk("公司d4"));  // its page is missing
    rig.add_company("c3", "丙");
    start_contact_collection(rig.harvest);
    rig.settle();

    // The file is read as raw bytes, since the export writes GBK, and converted to UTF-8 for the
    // comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(gbk_to_utf8(GbkText(bytes.str())),
              "序,ID,公司名,联系人,手机,电话,传真,邮箱,QQ,地址\r\n"
              "1,a1,公司a1,甲,,,,,,\r\n"
              "2,d4,公司d4,,,,,,,\r\n"
              "3,c3,公司c3,丙,,,,,,\r\n");
    EXPECT_EQ(rig.asked(), std::vector<std::string>{
                               "采集信息已完成\r\n1 家公司未能采集联系方式，可用“重新采集失败项”再试\r\n是否导出"});
    const auto dialogs = rig.window.dialogs();
    ASSERT_FALSE(dialogs.empty());
    // The last dialog is the export's report, which counts the rows written and, of them, the
    // failed one.
    EXPECT_EQ(gbk_to_utf8(dialogs.back().text), "已导出 3 条（其中 1 条未能采集联系方式）到 " + path);
    const auto outcomes = rig.outcomes();
    // The chain records the contact phase's outcome first and the export's second.
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].phase, Phase::Export);
    EXPECT_EQ(outcomes[1].end, PhaseEnd::Exported);
    EXPECT_EQ(outcomes[1].path, path);
    EXPECT_EQ(outcomes[1].rows, 3);
}

// The export's own outcome is never lost: a failed write says why; a
// cancelled dialog or an empty list says nothing was written.
TEST(PhaseChain, TheExportReportsFailureAndNothingWritten) {
    struct Case {
        const char* what;
        // An empty path means the save dialog is offered no path at all, which the rig treats as a
        // cancelled dialog.
        std::optional<std::string> path;
        PhaseEnd end;
    };
    const Case cases[] = {
        {"no such folder", "/nonexistent-folder/out.csv", PhaseEnd::ExportFailed},
        {"dialog cancelled", std::nullopt, PhaseEnd::NotExported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChainRig rig;
        rig.answer_yes();
        // One path to offer, then the dialog is cancelled: a failed write
        // offers the dialog again.
        rig.window.set_save_paths(c.path ? std::vector<std::string>{*c.path} : std::vector<std::string>{});
        // a1's page is not set, so its contacts fail, but the list is not empty and the export is
        // still offered.
        rig.list().append_company(GbkText("a1"), gbk("公司a1"));
        start_contact_collection(rig.harvest);
        rig.settle();

        const auto outcomes = rig.outcomes();
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[1].phase, Phase::Export);
        EXPECT_EQ(outcomes[1].end, c.end);
        if (c.end == PhaseEnd::ExportFailed) {
            EXPECT_EQ(outcomes[1].path, *c.path);
            EXPECT_EQ(outcomes[1].reason, "the folder does not exist");
            // After the failed write the dialog is offered a second time; with no paths left it is
            // cancelled, giving two save requests.
            EXPECT_EQ(rig.window.save_requests().size(), 2u);
        }
    }
    ChainRig empty;
    empty.window.set_save_path("/tmp/never-written.csv");
    // On an empty list export_csv returns NotExported at once, without opening the save dialog,
    // and the outcome is still recorded through the chain's callback.
    EXPECT_EQ(export_csv(empty.harvest).end, PhaseEnd::NotExported);  // "导出" on an empty list
    EXPECT_TRUE(empty.window.save_requests().empty());
    EXPECT_EQ(empty.ended(Phase::Export, PhaseEnd::NotExported), 1);
}

TEST(PhaseChain, AStoppedPhaseLeadsNowhere) {
    ChainRig rig;
    rig.answer_yes();
    rig.add_company("a1", "甲");
    rig.add_company("b2", "乙");
    // With one thread only one company page is fetched at a time, and the hook holds every fetch
    // at the gate until it is opened.
    rig.window.set_edit_text(EditBox::Threads, GbkText("1"));
    Gate gate;
    rig.fetcher.set_hook([&](const FetchRequest&) { gate.wait(); });
    start_contact_collection(rig.harvest);
    // Stop is clicked only once a fetch is waiting at the gate, so the contact phase is surely
    // running; opening the gate afterwards lets that fetch finish before settle().
    ASSERT_TRUE(gate.wait_for_waiters(1));
    rig.window.click(Button::Stop);
    gate.open();
    rig.settle();

    EXPECT_EQ(rig.ended(Phase::Contacts, PhaseEnd::Stopped), 1);
    // A stopped contact phase records only its own end: no export question, no save dialog, no
    // export outcome.
    EXPECT_EQ(rig.outcomes().size(), 1u);
    EXPECT_TRUE(rig.window.dialogs().empty());
    EXPECT_TRUE(rig.window.save_requests().empty());
}

}  // namespace
}  // namespace lanyi
