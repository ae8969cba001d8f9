/*
 * Builds the list menu's actions as lambdas that hold the session by reference, so the session
 * must outlive the menu.
 */
#include "app/session_window.h"

namespace lanyi {

ListMenuActions list_menu_actions(HarvestSession& session) {
    return {.retry_failed = [&session] { session.journals().retry_failed(); },
            .pace = [&session] { return session.pace(); },
            .set_pace = [&session](double rate) { session.set_pace(rate); }};
}

}  // namespace lanyi
