/*
 * Builds the list menu from the presenter, giving it the journals' retry and the session's pace
 * getter and setter.
 */
#include "app/session/session_window.h"

namespace lanyi {

ListMenuActions list_menu_actions(HarvestSession& session) {
    return session.presenter().list_menu(
        [&session](const std::function<bool()>& may_replace_list) {
            return session.journals().retry_failed(may_replace_list);
        },
        [&session] { return session.pace(); }, [&session](double rate) { session.set_pace(rate); });
}

}  // namespace lanyi
