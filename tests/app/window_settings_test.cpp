// The window's settings file: what reads back, what a damaged or hostile
// file gives (the window's own defaults for whatever is not sound), and the
// keeper that writes it as the user changes the window.
#include "app/session/window_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/session/settings_keeper.h"
#include "temp_dir.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using testing_support::TempDir;

WindowSettings full_settings() {
    WindowSettings s;
    s.edits = {std::string("灯具 led"), std::string("广东省:广州市"), std::string("有限"), std::string("25"),
               std::string("120")};
    for (int i = 0; i < kRememberedChecks; ++i) s.checks[i] = i % 2 == 0;
    s.pace = 2.5;
    s.export_folder = "/home/张三/导出 文件";
    return s;
}

TEST(WindowSettings, WhatIsWrittenReadsBack) {
    const WindowSettings s = full_settings();
    EXPECT_EQ(parse_window_settings(format_window_settings(s)), s);
    // Nothing remembered: nothing written but the section.
    EXPECT_EQ(format_window_settings(WindowSettings()), "[window]\n");
    EXPECT_EQ(parse_window_settings(""), WindowSettings());
}

// Each damaged or hostile line leaves its value out (the window's default
// applies) and nothing else: the good line after it still counts.
TEST(WindowSettings, UnsoundValuesFallBackToTheDefaults) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"threads not a number", "threads=abc"},
        {"threads out of range", "threads=0"},
        {"threads far out of range", "threads=99999999999999999999"},
        {"threads negative", "threads=-5"},
        {"threads with a tail", "threads=5x"},
        {"time-out above 3600", "timeout=3601"},
        {"time-out blank", "timeout="},
        {"check box not 0 or 1", "require_mobile=yes"},
        {"pace negative", "pace=-1"},
        {"pace not finite", "pace=inf"},
        {"pace not a number", "pace=nan"},
        {"pace too high", "pace=1e300"},
        {"keyword with a control byte", std::string("keyword=a\x01") + "b"},
        {"keyword broken UTF-8", "keyword=\xE7\x81"},
        {"keyword overlong UTF-8", "keyword=\xC0\xAF"},
        {"keyword a surrogate", "keyword=\xED\xA0\x80"},
        {"keyword too long", "keyword=" + std::string(5000, 'a')},
        {"export folder broken UTF-8", "export_folder=/tmp/\xFF"},
        {"no equals sign", "region"},
        {"unknown key", "colour=red"},
        {"outside the section", "[other]\nkeyword=x\n[window]"},
        {"a NUL in the line", std::string("filter=a\0b", 10)},
    };
    for (const auto& c : cases) {
        const WindowSettings read = parse_window_settings("[window]\n" + c.text + "\nstrong_mobile=0\n");
        WindowSettings expected;
        expected.checks[static_cast<int>(CheckBox::StrongMobile)] = false;
        EXPECT_EQ(read, expected) << c.what;
    }
    // A file larger than any this program writes is not read at all.
    EXPECT_EQ(parse_window_settings("[window]\nthreads=5\n" + std::string(70000, '\n')), WindowSettings());
    // Windows line ends and a byte-order mark, as an editor may leave them.
    WindowSettings edited;
    edited.edits[static_cast<int>(EditBox::Threads)] = "7";
    EXPECT_EQ(parse_window_settings("\xEF\xBB\xBF[window]\r\nthreads=7\r\n"), edited);
}

TEST(WindowSettings, FilesThatAreNotThereOrNotFilesGiveTheDefaults) {
    TempDir dir;
    EXPECT_EQ(load_window_settings(dir.path() + "/none/settings.ini"), WindowSettings());
    EXPECT_EQ(load_window_settings(dir.path()), WindowSettings());  // a folder
    EXPECT_EQ(load_window_settings(""), WindowSettings());
#ifndef _WIN32
    // A pipe with no writer: opening it to read would wait for ever.
    const std::string fifo = dir.path() + "/fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(load_window_settings(fifo), WindowSettings());
#endif
    // Saved into a folder made for it, then read back.
    const std::string path = dir.path() + "/设置 folder/lanyi-harvester/settings.ini";
    ASSERT_TRUE(save_window_settings(path, full_settings()));
    EXPECT_EQ(load_window_settings(path), full_settings());
    EXPECT_FALSE(save_window_settings(dir.path(), full_settings()));
}

#ifndef _WIN32
TEST(WindowSettings, PathFollowsTheXdgRule) {
    EXPECT_EQ(window_settings_path("/home/u", "/cfg"), "/cfg/lanyi-harvester/settings.ini");
    EXPECT_EQ(window_settings_path("/home/u", ""), "/home/u/.config/lanyi-harvester/settings.ini");
    EXPECT_EQ(window_settings_path("/home/u", "relative"), "/home/u/.config/lanyi-harvester/settings.ini");
    EXPECT_EQ(window_settings_path("", ""), "");
}
#endif

// Passes each event on; what the user changes is written at once, what the
// program sets while muted is not.
struct CountingEvents : WindowEvents {
    void window_created() override {}
    void edit_changed(EditBox, const GbkText&) override { ++edits; }
    void check_changed(CheckBox, bool) override { ++checks; }
    void button_clicked(Button) override {}
    void timer_tick() override {}
    void list_double_clicked(int) override {}
    bool may_close() override { return true; }
    void close_requested() override {}
    int edits = 0, checks = 0;
};

TEST(SettingsKeeper, WritesWhatTheUserChangesNotWhatTheProgramSets) {
    TempDir dir;
    const std::string path = dir.path() + "/settings.ini";
    CountingEvents session;
    {
        SettingsKeeper keeper(path);
        keeper.pass_to(session);
        EXPECT_EQ(keeper.loaded(), WindowSettings());
        keeper.set_muted(true);
        keeper.edit_changed(EditBox::Threads, GbkText("40"));
        keeper.set_muted(false);
        EXPECT_FALSE(std::filesystem::exists(testing_support::utf8(path)));
        keeper.edit_changed(EditBox::Keyword, utf8_to_gbk("灯具"));
        keeper.check_changed(CheckBox::RequireQQ, true);
        keeper.pace_changed(0.5);
        keeper.exported(dir.path() + "/导出/led.csv");
        EXPECT_EQ(session.edits, 2);
        EXPECT_EQ(session.checks, 1);
    }
    WindowSettings expected;
    expected.edits[static_cast<int>(EditBox::Keyword)] = "灯具";
    expected.checks[static_cast<int>(CheckBox::RequireQQ)] = true;
    expected.pace = 0.5;
    expected.export_folder = dir.path() + "/导出";
    EXPECT_EQ(SettingsKeeper(path).loaded(), expected);
}

}  // namespace
}  // namespace lanyi
