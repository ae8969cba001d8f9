// The window's behaviour without a toolkit: the questions (their words and
// when they are asked), the batch dialog, the number boxes, the pace, the addresses the list
// opens, the save dialog's name and type, the keys that close the window,
// and the figures of the status bar.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fetch/failure_words.h"
#include "harvest/harvest_control.h"
#include "harvest/harvest_events.h"
#include "harvest/headless_window.h"
#include "harvest/status_texts.h"
#include "presenter/form.h"
#include "presenter/input_rules.h"
#include "presenter/window_presenter.h"
#include "support/fake_clock.h"
#include "support/fake_fetcher.h"
#include "support/gbk_printer.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace lanyi {
namespace {

enum class Act { Close, NewSearch, NewSearchWhileRunning, ClearAll, ClearContacts, Retry, Batch };
enum class List { Unexported, ChangedSinceExport, Exported, Empty };

// Characters of the Basic Multilingual Plane, as the tests write them.
std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string wide;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = utf8_sequence_length(utf8.substr(i));
        wide += static_cast<char16_t>(utf8_code_point(utf8.substr(i), length));
        i += length;
    }
    return wide;
}

const char* act_name(Act act) {
    const char* names[] = {"close",          "new search", "new search while running", "clear all",
                           "clear contacts", "retry",      "batch"};
    return names[static_cast<int>(act)];
}

// A batch that records what the presenter asks of it.
struct FakeBatch final : BatchRunner {
    bool running() const override { return is_running; }
    void start(std::vector<SearchInputs> searches, bool source_columns) override {
        started.push_back(std::move(searches));
        columns = source_columns;
    }
    void stop() override { ++stops; }
    void timer_tick() override { ++ticks; }

    bool is_running = false;
    std::vector<std::vector<SearchInputs>> started;
    bool columns = false;
    int stops = 0, ticks = 0;
};

// A window over a harvest whose phases only count their starts, its events
// passing the presenter.
struct Rig {
    explicit Rig(List list_state) {
        presenter.set_batch_runner(&batch);
        window.set_events(&presenter);
        ResultList& list = harvest.list();
        list.append_company(GbkText("a1"), GbkText("name"));
        list.set_cell(0, kColContact, GbkText("person"));
        if (list_state != List::Unexported) mark_list_exported(harvest, list.version());
        if (list_state == List::ChangedSinceExport) list.set_cell(0, kColMobile, GbkText("13500000000"));
        if (list_state == List::Empty) list.delete_all_rows();
    }
    ~Rig() { window.set_events(nullptr); }

    // True when what the act does was done.
    bool act(Act act) {
        const int rows = harvest.list().row_count();
        switch (act) {
            case Act::Close: return window.request_close();
            case Act::NewSearch: window.click(Button::StartCompanies); return searches == 1;
            case Act::NewSearchWhileRunning:
                harvest.state = HarvestState::Running;
                window.click(Button::StartCompanies);
                harvest.state = HarvestState::Idle;
                return searches == 1;
            case Act::ClearAll: window.click(Button::ClearAll); return harvest.list().row_count() == 0;
            case Act::ClearContacts:
                window.click(Button::ClearContacts);
                return rows == 0 || harvest.list().get_cell(0, kColContact).empty();
            case Act::Retry: {
                bool retried = false;
                presenter.list_menu(
                    [&](const std::function<bool()>& may_replace_list) { return retried = may_replace_list(); },
                    {}, {}).retry_failed();
                return retried;
            }
            case Act::Batch: return presenter.start_batch("led\t广东省:广州市", false).started;
        }
        return false;
    }

    HeadlessWindow window;
    testing_support::FakeFetcher fetcher;
    testing_support::FakeClock clock;
    Harvest harvest{window, fetcher, clock};
    int searches = 0;
    HarvestEvents events{harvest, {.start_companies = [this] { ++searches; }}};
    FakeBatch batch;
    WindowPresenter presenter{window, harvest, events};
};

// Each act that would lose a list never exported (or changed since) asks
// first, in words that say what 是 does; No keeps the list. Nothing is
// asked when nothing would be lost, or when the click does nothing.
TEST(Questions, AskedBeforeAnUnexportedListGoesInWordsThatSayWhatYesDoes) {
    struct Case {
        Act act;
        std::optional<Question> asked;  // over an unexported list
        const char* yes_does;           // what the question says 是 does
    };
    const Case cases[] = {
        {Act::Close, Question::Close, "是否关闭窗口"},
        {Act::NewSearch, Question::NewSearch, "是否清空列表并开始采集"},
        {Act::NewSearchWhileRunning, std::nullopt, ""},
        {Act::ClearAll, Question::ClearAll, "是否清空全部结果"},
        {Act::ClearContacts, Question::ClearContacts, "是否清空采集到的信息"},
        {Act::Retry, Question::RetryFailed, "是否替换列表并重新采集"},
        {Act::Batch, Question::Batch, "是否清空列表并开始批量采集"},
    };
    for (const Case& c : cases) {
        for (const List list : {List::Unexported, List::ChangedSinceExport, List::Exported, List::Empty}) {
            for (const bool yes : {false, true}) {
                SCOPED_TRACE(testing::Message() << act_name(c.act) << ", list " << static_cast<int>(list)
                                                << (yes ? ", yes" : ", no"));
                Rig rig(list);
                rig.window.set_question_policy([yes](const GbkText&, const GbkText&) { return yes; });
                const bool unexported = list == List::Unexported || list == List::ChangedSinceExport;
                const bool asks = unexported && c.asked.has_value();
                const bool done = rig.act(c.act);
                const auto dialogs = rig.window.dialogs();
                ASSERT_EQ(dialogs.size(), asks ? 1u : 0u);
                EXPECT_EQ(done, !asks || yes);
                if (!asks) continue;
                EXPECT_EQ(dialogs[0].kind, HeadlessWindow::DialogKind::Question);
                EXPECT_EQ(dialogs[0].text, question_text(*c.asked));
                EXPECT_EQ(dialogs[0].caption, question_caption(*c.asked));
                const std::string words = gbk_to_utf8(dialogs[0].text);
                EXPECT_NE(words.find(c.yes_does), std::string::npos) << words;
                EXPECT_EQ(words.find("退出"), std::string::npos) << "the program does not quit: " << words;
            }
        }
    }
}

// The batch dialog reads its text as a batch file is read: a line at fault
// is refused with its number and the command line's words, and nothing
// starts; good lines start the batch with their searches, PROVINCE:* as the
// province's cities.
TEST(BatchDialog, RefusesALineAtFaultWithItsNumberAndStartsGoodSearches) {
    struct Refused {
        const char* text;
        const char* said;  // after the dialog's own words
    };
    const Refused refused[] = {
        {"led\t广东省:广州市\n\t广东省:深圳市\n", "line 2: no keyword"},
        {"# 灯\n\nled\t广东省\t维修\t多余\n", "line 3: more than three fields (keyword, TAB, region, TAB, filter)"},
        {"led\t火星省:*", "line 1: no such province: 火星省:* (--list-regions lists them)"},
        {"# 只有注释\n\n", "no search in it"},
        {"", "no search in it"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.text);
        Rig rig(List::Empty);
        const BatchStart answer = rig.presenter.start_batch(c.text, true);
        EXPECT_FALSE(answer.started);
        EXPECT_EQ(answer.refused, batch_refused_text(c.said));
        EXPECT_NE(answer.refused.find(c.said), std::string::npos);
        EXPECT_TRUE(rig.batch.started.empty());
        EXPECT_TRUE(rig.window.dialogs().empty());
    }

    Rig rig(List::Empty);
    const BatchStart answer =
        rig.presenter.start_batch("\xEF\xBB\xBF# 一行一个搜索\r\nled\t广东省:广州市\r\n\r\n灯具\t北京市\t维修\nled\t海南省:*", true);
    EXPECT_TRUE(answer.started);
    EXPECT_TRUE(answer.refused.empty());
    ASSERT_EQ(rig.batch.started.size(), 1u);
    EXPECT_TRUE(rig.batch.columns);
    const std::vector<SearchInputs>& searches = rig.batch.started[0];
    ASSERT_GT(searches.size(), 3u);
    EXPECT_EQ(searches[0].keyword, GbkText("led"));
    EXPECT_EQ(searches[0].region, utf8_to_gbk("广东省:广州市"));
    EXPECT_EQ(searches[1].keyword, utf8_to_gbk("灯具"));
    EXPECT_EQ(searches[1].region, utf8_to_gbk("北京市"));
    EXPECT_EQ(searches[1].filter, utf8_to_gbk("维修"));
    for (std::size_t i = 2; i < searches.size(); ++i)
        EXPECT_TRUE(gbk_to_utf8(searches[i].region).starts_with("海南省:")) << gbk_to_utf8(searches[i].region);
    EXPECT_EQ(gbk_to_utf8(searches[2].region), "海南省:海口市");
}

// A batch does not start over a running harvest or batch; while one runs,
// 停止 and the timer are its, closing stops it, and the buttons that would
// start, clear or export do nothing.
TEST(BatchDialog, WhileABatchRunsStopAndTheTimerAreItsAndTheOtherButtonsRest) {
    Rig rig(List::Exported);
    rig.harvest.state = HarvestState::Running;
    EXPECT_EQ(rig.presenter.start_batch("led", false).refused, batch_busy_text());
    rig.harvest.state = HarvestState::Idle;

    ASSERT_TRUE(rig.presenter.start_batch("led", false).started);
    rig.batch.is_running = true;
    EXPECT_EQ(rig.presenter.start_batch("led", false).refused, batch_busy_text());
    EXPECT_EQ(rig.batch.started.size(), 1u);

    for (const Button button : {Button::StartCompanies, Button::StartContacts, Button::ClearAll,
                                Button::ClearContacts, Button::Export})
        rig.presenter.button_clicked(button);
    EXPECT_EQ(rig.searches, 0);
    EXPECT_EQ(rig.harvest.list().row_count(), 1);
    EXPECT_TRUE(rig.window.dialogs().empty());

    rig.presenter.button_clicked(Button::Stop);
    rig.presenter.timer_tick();
    rig.presenter.timer_tick();
    EXPECT_EQ(rig.batch.stops, 1);
    EXPECT_EQ(rig.batch.ticks, 2);
    bool retried = false;
    rig.presenter.list_menu([&](const std::function<bool()>&) { return retried = true; }, {}, {}).retry_failed();
    EXPECT_FALSE(retried);
    rig.presenter.close_requested();
    EXPECT_EQ(rig.batch.stops, 2);

    rig.batch.is_running = false;
    rig.presenter.timer_tick();
    EXPECT_EQ(rig.batch.ticks, 2);
}

// The title says which search of the batch runs, and is the window's own
// again after it.
TEST(BatchDialog, TheTitleSaysWhichSearchRuns) {
    EXPECT_EQ(gbk_to_utf8(batch_title(2, 5)), std::string(kWindowCaption) + "  任务 2/5");
    EXPECT_EQ(gbk_to_utf8(batch_title(12, 12)), std::string(kWindowCaption) + "  任务 12/12");
    EXPECT_EQ(gbk_to_utf8(batch_title(0, 0)), kWindowCaption);
}

// A double click acts on the row under the pointer; blank space opens nothing.
TEST(Presenter, DoubleClickOnBlankSpaceOpensNothing) {
    Rig rig(List::Exported);
    std::vector<int> opened;
    HarvestEvents events{rig.harvest, {.open_company_page = [&](int row) { opened.push_back(row); }}};
    WindowPresenter presenter{rig.window, rig.harvest, events};
    presenter.list_double_clicked(-1);
    presenter.list_double_clicked(0);
    EXPECT_EQ(opened, std::vector<int>{0});
}

TEST(InputRules, NumberBoxesTakeTypedDigitsAndMinusUpToTheirLength) {
    struct Case {
        EditBox box;
        std::u16string typed;
        int kept;  // characters of the box that stay
        bool takes;
    };
    const Case cases[] = {
        {EditBox::Threads, u"7", 0, true},
        {EditBox::Threads, u"-", 0, true},
        {EditBox::Threads, u"a", 0, false},
        {EditBox::Threads, u".", 0, false},
        {EditBox::Threads, u"１", 0, false},      // a full-width digit
        {EditBox::Threads, u"十二", 0, false},    // an input method's whole result
        {EditBox::Threads, u"12", 0, true},
        {EditBox::Threads, u"\b", 2, true},       // backspace
        {EditBox::Threads, u"9", 40, true},       // no length of its own
        {EditBox::Timeout, u"0", 2, true},
        {EditBox::Timeout, u"0", 3, false},       // a fourth character
        {EditBox::Timeout, u"12", 2, false},
        {EditBox::Timeout, u"\b", 3, true},
        {EditBox::Keyword, u"五金 led-1.", 9, true},  // the text boxes take anything
        {EditBox::Region, u"广东省:广州市", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.box) << " kept " << c.kept << " typed "
                                        << std::string(c.typed.begin(), c.typed.end()));
        EXPECT_EQ(box_takes_typed(c.box, c.typed, c.kept), c.takes);
    }
    // Only the typing is held to the time-out box's length: a written value
    // (--timeout 1000) goes in whole, in both toolkits.
    EXPECT_EQ(edit_form(EditBox::Timeout).typed_length, 3);
}

TEST(InputRules, EscAloneClosesTheWindow) {
    EXPECT_TRUE(closes_window(true, {}));
    EXPECT_FALSE(closes_window(false, {}));
    for (const KeyModifiers held : {KeyModifiers{.shift = true}, KeyModifiers{.control = true},
                                    KeyModifiers{.alt = true}, KeyModifiers{.meta = true}})
        EXPECT_FALSE(closes_window(true, held));
}

TEST(InputRules, ThePaceIsANumberFromZeroToAThousandWithOneDecimal) {
    const std::pair<std::u16string, double> accepted[] = {
        {u"0", 0}, {u"12.5", 12.5}, {u" 7 ", 7}, {u".5", 0.5}, {u"5.", 5}, {u"1000", 1000}, {u"1000.0", 1000},
        {u"0001", 1},
    };
    for (const auto& [text, value] : accepted) EXPECT_EQ(read_pace(text), value);
    for (const char16_t* text : {u"", u" ", u".", u"1000.1", u"1001", u"99999999999", u"12.25", u"1.2.3", u"-1",
                                 u"1e3", u"１２"})
        EXPECT_EQ(read_pace(text), std::nullopt) << std::string(text, text + std::char_traits<char16_t>::length(text));
    EXPECT_EQ(pace_text(2.5), u"2.5");
    EXPECT_EQ(pace_text(0), u"0.0");
    EXPECT_EQ(read_pace(pace_text(kMostPace)), kMostPace) << "what the dialog shows, it takes back";
    EXPECT_TRUE(pace_takes_typed(u"12.5"));
    EXPECT_TRUE(pace_takes_typed(u"\b"));
    for (const char16_t* text : {u"-", u"e", u"１", u"五"}) EXPECT_FALSE(pace_takes_typed(text));
}

TEST(InputRules, OnlyWebAddressesAreOpened) {
    const struct {
        const char* url;
        bool web;
    } cases[] = {
        {"http://a1b2.shop.lanyi.test/shop/company.html", true},
        {"HTTPS://example.test", true},
        {"http://127.0.0.1:8080/x?y=1", true},
        {"http://", false},
        {"http:///path", false},
        {"ftp://example.test/", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"http://example.test/a b", false},
        {"http://example.test/\" --flag", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_web_address(c.url), c.web) << c.url;
}

// The file's type always matches its name: never a workbook under ".csv".
TEST(InputRules, TheSavedNameCarriesTheChosenTypesExtension) {
    const struct {
        const char* name;
        ExportFormat type;
        const char* saved;
    } cases[] = {
        {"led-广东省-.csv", ExportFormat::Xlsx, "led-广东省-.xlsx"},
        {"led-广东省-.xlsx", ExportFormat::CsvGbk, "led-广东省-.csv"},
        {"led-广东省-.xlsx", ExportFormat::CsvUtf8, "led-广东省-.csv"},
        {"x.csv", ExportFormat::CsvUtf8, "x.csv"},
        {"x.CSV", ExportFormat::CsvGbk, "x.CSV"},
        {"x.XLSX", ExportFormat::CsvGbk, "x.csv"},
        {"/home/u/x.csv", ExportFormat::Xlsx, "/home/u/x.xlsx"},
        {"C:\\Users\\u\\x", ExportFormat::Xlsx, "C:\\Users\\u\\x.xlsx"},
        {"x", ExportFormat::CsvGbk, "x.csv"},
        {"x.", ExportFormat::Xlsx, "x.xlsx"},
        {"/home/u.v/x", ExportFormat::CsvGbk, "/home/u.v/x.csv"},  // a dot in a folder is no extension
        {"x.txt", ExportFormat::Xlsx, "x.txt"},  // an extension of the user's own stays
        {"报告.表格", ExportFormat::CsvGbk, "报告.表格"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(name_for_type(std::string_view(c.name), c.type), c.saved);
        // The same in UTF-16, as the dialogs hold it.
        const std::u16string wide = name_for_type(std::u16string_view(utf8_to_utf16(c.name)), c.type);
        EXPECT_EQ(wide, utf8_to_utf16(c.saved));
    }
}

// A fetch's failure reads in Chinese in the window; the English stays for
// the command line (the headless window keeps it).
TEST(FailureWords, AFailedFetchSaysWhyInChinese) {
    const std::pair<const char*, const char*> cases[] = {
        {"Couldn't connect to server", "连接被拒绝"},
        {"Couldn't resolve host name", "无法解析主机名"},
        {"no answer within 10 s", "超时 10 秒"},
        {"HTTP 503", "网站返回 HTTP 503"},
        {"HTTP 404, no page", "网站返回 HTTP 404，没有页面"},
        {"the site sent an empty page", "网站返回了空页面"},
        {"no answer within s", "no answer within s"},  // no wording: as it is
        {"something new", "something new"},
    };
    HeadlessWindow headless;
    for (const auto& [english, chinese] : cases) {
        EXPECT_EQ(fetch_failure_in_chinese(english), chinese);
        EXPECT_EQ(headless.failure_words(english), GbkText(english));
    }
    EXPECT_EQ(not_fetched_tip(true, "no answer within 7 s"), "未能采集联系方式：超时 7 秒");
    EXPECT_EQ(not_fetched_tip(false, ""), "未采集联系方式");
}

TEST(Figures, TheStatusBarShowsTheFiguresAndTheState) {
    StatusFigures figures;
    figures.inputs = {gbk("五金"), gbk("有限"), gbk("广东省")};
    figures.counters = {.pages = 12, .total = 356, .processed = 120, .filtered = 3, .valid = 117};
    figures.state = HarvestState::Running;
    const std::string expected[] = {" 关键字:五金", "过滤字:有限", "地址:广东省", "共12页", "共356条",
                                    "第120条",      "过滤3条",     "有效117条",   "状态:已开始"};
    const auto texts = status_texts(figures);
    ASSERT_EQ(texts.size(), std::size(expected));
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(gbk_to_utf8(texts[i]), expected[i]) << i;
    const auto fresh = initial_status_texts();
    EXPECT_EQ(gbk_to_utf8(fresh[static_cast<int>(StatusPart::State)]), "状态:未开始");
    EXPECT_EQ(gbk_to_utf8(fresh[static_cast<int>(StatusPart::Total)]), "共0条");
    EXPECT_TRUE(fresh[static_cast<int>(StatusPart::Elapsed)].empty());
    EXPECT_EQ(gbk_to_utf8(elapsed_text(12370)), "12.37秒");
}

}  // namespace
}  // namespace lanyi
