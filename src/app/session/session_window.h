// What the two window programs (qt/window_main.cpp, main_win.cpp) do alike:
// one harvest session behind the toolkit's window, wired to it, until the
// window is closed.
//
// `Display` is the toolkit's window: a Window with show_list, set_events,
// set_on_closed, set_list_menu and show, all called on its own thread.
#pragma once

#include <cstdio>
#include <functional>
#include <utility>

#include "app/session/harvest_session.h"
#include "app/session/run_setup.h"
#include "app/session/settings_keeper.h"
#include "harvest/list_menu_actions.h"
#include "text/code_page.h"

namespace lanyi {

// The list menu on the session: the retry from its journals (asking first
// through the presenter), its pace.
ListMenuActions list_menu_actions(HarvestSession& session);

// Shows the session's list in the window and sends it the window's events
// and menu. Closing the window shuts the session down, then runs
// `after_close` (on the window's thread). With a `keeper`, the events pass
// through it and it hears of the pace set and the files exported, so that
// they are remembered; it must outlive the session.
template <class Display>
void connect_session_window(Display& window, HarvestSession& session, std::function<void()> after_close = {},
                            SettingsKeeper* keeper = nullptr) {
    window.show_list(session.harvest().list());
    if (keeper) keeper->pass_to(session.presenter());
    window.set_events(keeper ? static_cast<WindowEvents*>(keeper) : &session.presenter());
    // Every fetch ends at once and workers take no new item; the session
    // joins the harvest's threads once the event loop has returned.
    window.set_on_closed([&session, after_close = std::move(after_close)] {
        session.shut_down();
        if (after_close) after_close();
    });
    ListMenuActions menu = list_menu_actions(session);
    if (keeper) {
        menu.set_pace = [&session, keeper](double rate) {
            session.set_pace(rate);
            keeper->pace_changed(rate);
        };
        session.set_observer([keeper](const PhaseOutcome& outcome) {
            if (outcome.end == PhaseEnd::Exported) keeper->exported(outcome.path);
        });
    }
    window.set_list_menu(std::move(menu));
}

// Gives the window connected through `keeper` what it remembered, then the
// command line's box values and pace, which win for this run and are not
// remembered. On the window's thread, once it is shown.
template <class Display>
void apply_settings(const CommandLine& cmd, Display& window, HarvestSession& session, SettingsKeeper& keeper) {
    const WindowSettings& remembered = keeper.loaded();
    keeper.set_muted(true);
    for (int i = 0; i < kRememberedChecks; ++i)
        if (remembered.checks[i]) window.set_check(CheckBox(i), *remembered.checks[i]);
    for (int i = 0; i < kRememberedEdits; ++i)
        if (remembered.edits[i]) window.set_edit_text(EditBox(i), utf8_to_gbk(*remembered.edits[i]));
    if (remembered.pace && !cmd.rate) session.set_pace(*remembered.pace);
    session.harvest().settings.set_export_folder(remembered.export_folder);
    apply_boxes(cmd, window);
    keeper.set_muted(false);
}

// The window program: a session for `cmd` behind `window`, shown with what
// the window remembers (`settings_path`, window_settings.h) and the command
// line's box values, while `event_loop` runs; its result is the status. When
// the session cannot be set up: its error status, and why on standard error.
template <class Display, class EventLoop>
int run_session_window(const CommandLine& cmd, Display& window, EventLoop event_loop,
                       std::function<void()> after_close = {},
                       const std::string& settings_path = window_settings_path()) {
    SettingsKeeper keeper(settings_path);
    HarvestSession session(cmd, window);
    if (!session.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", session.error().c_str());
        return session.error_status();
    }
    connect_session_window(window, session, std::move(after_close), &keeper);
    window.show();
    apply_settings(cmd, window, session, keeper);
    const int status = event_loop();
    window.set_events(nullptr);
    return status;
}

}  // namespace lanyi
