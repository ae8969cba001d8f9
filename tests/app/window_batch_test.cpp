// The window's batch without a toolkit, over the in-process demo pages: how
// it ends. Run to its end it asks the export question once, whatever the
// window's question before the contact phase; stopped it asks nothing; when
// the site does not answer it says what its search said, and asks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/session/harvest_session.h"
#include "harvest/headless_window.h"
#include "support/eventually.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::eventually;

CommandLine command(std::vector<std::string> args) {
    const ParseResult parsed = parse_command_line(args);
    EXPECT_TRUE(parsed.command) << parsed.error;
    return parsed.command ? *parsed.command : CommandLine();
}

TEST(WindowBatch, EndsWithOneQuestionWhenItRanToItsEndAndNoneWhenStoppedOrTheSiteIsGone) {
    enum class End { RanToEnd, Stopped, SiteGone };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        End end;
    };
    // Port 1 on loopback: refused at once.
    const Case cases[] = {
        {"ran to its end", {"--demo"}, End::RanToEnd},
        {"stopped", {"--demo"}, End::Stopped},
        {"site gone", {"--proxy", "127.0.0.1:1"}, End::SiteGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessWindow window;
        HarvestSession session(command(c.args), window);
        window.set_events(&session.presenter());
        window.create();
        window.set_checked(CheckBox::ConfirmContacts, true);
        window.set_question_policy([](const GbkText&, const GbkText&) { return false; });

        const BatchStart start = session.presenter().start_batch("led\t广东省:广州市\n照明\t广东省:广州市", false);
        ASSERT_TRUE(start.started) << start.refused;
        if (c.end == End::Stopped) EXPECT_TRUE(window.click(Button::Stop));
        ASSERT_TRUE(eventually([&] { return !session.presenter().batch_running(); }));

        std::vector<std::string> said;
        for (const HeadlessWindow::Dialog& dialog : window.dialogs()) said.push_back(gbk_to_utf8(dialog.text));
        const int rows = session.harvest().list().row_count();
        switch (c.end) {
            case End::RanToEnd:
                EXPECT_EQ(said, std::vector<std::string>{"采集信息已完成\r\n是否导出"});
                EXPECT_GT(rows, 0);
                break;
            case End::Stopped: EXPECT_TRUE(said.empty()) << said.front(); break;
            case End::SiteGone:
                ASSERT_EQ(said.size(), 1u);
                EXPECT_EQ(said[0].find("是否导出"), std::string::npos) << said[0];
                EXPECT_EQ(rows, 0);
                break;
        }
        // The window is idle again: its buttons reach its own harvest.
        EXPECT_TRUE(window.is_button_enabled(Button::StartCompanies));
        window.set_events(nullptr);
    }
}

}  // namespace
}  // namespace lanyi
