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

#include "app/harvest_session.h"
#include "app/run_setup.h"
#include "harvest/list_menu_actions.h"

namespace lanyi {

// The list menu on the session: the retry from its journals, its pace.
ListMenuActions list_menu_actions(HarvestSession& session);

// Shows the session's list in the window and sends it the window's events
// and menu. Closing the window shuts the session down, then runs
// `after_close` (on the window's thread).
template <class Display>
void connect_session_window(Display& window, HarvestSession& session, std::function<void()> after_close = {}) {
    window.show_list(session.harvest().list());
    window.set_events(&session.events());
    // Every fetch ends at once and workers take no new item; the session
    // joins the harvest's threads once the event loop has returned.
    window.set_on_closed([&session, after_close = std::move(after_close)] {
        session.shut_down();
        if (after_close) after_close();
    });
    window.set_list_menu(list_menu_actions(session));
}

// The window program: a session for `cmd` behind `window`, shown with the
// command line's box values, while `event_loop` runs; its result is the
// status. When the session cannot be set up: its error status, and why on
// standard error.
template <class Display, class EventLoop>
int run_session_window(const CommandLine& cmd, Display& window, EventLoop event_loop,
                       std::function<void()> after_close = {}) {
    HarvestSession session(cmd, window);
    if (!session.error().empty()) {
        std::fprintf(stderr, "lanyi-harvester: %s\n", session.error().c_str());
        return session.error_status();
    }
    connect_session_window(window, session, std::move(after_close));
    window.show();
    apply_boxes(cmd, window);
    const int status = event_loop();
    window.set_events(nullptr);
    return status;
}

}  // namespace lanyi
