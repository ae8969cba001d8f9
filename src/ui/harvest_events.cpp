/*
 * Turns each window event into a call on the harvest or one of the application's actions, keeping
 * only the harvest reference and the actions, so each event runs to its end on the window's
 * thread.
 */
#include "ui/harvest_events.h"

#include "ui/harvest_control.h"
#include "ui/list_upkeep.h"

namespace lanyi {

namespace {

// Calling an empty std::function would throw bad_function_call; this skips it instead.
void run(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

HarvestEvents::HarvestEvents(Harvest& harvest, PhaseActions actions)
    : harvest_(harvest), actions_(std::move(actions)) {}

void HarvestEvents::window_created() { lanyi::window_created(harvest_); }

void HarvestEvents::edit_changed(EditBox box) {
    switch (box) {
        case EditBox::Threads: threads_box_changed(harvest_); break;
        case EditBox::Timeout: timeout_box_changed(harvest_); break;
        case EditBox::Keyword:
        case EditBox::Region:
        case EditBox::Filter: break;  // read when a phase starts
    }
}

void HarvestEvents::button_clicked(Button button) {
    switch (button) {
        case Button::StartCompanies:
            // A running search ignores the click; only a search that would
            // clear the list asks.
            if (harvest_.state.load() != kIdle || may_discard_list(harvest_)) run(actions_.start_companies);
            break;
        case Button::StartContacts: run(actions_.start_contacts); break;
        // Runs on the window's thread and only signals the threads; it does not wait for them to
        // end.
        case Button::Stop: stop_harvest(harvest_); break;
        case Button::ClearAll: clear_list(harvest_.list()); break;
        case Button::ClearContacts: clear_contacts(harvest_.list()); break;
        case Button::Export: run(actions_.export_list); break;
    }
}

void HarvestEvents::timer_tick() { elapsed_timer_tick(harvest_); }

void HarvestEvents::list_double_clicked() { run(actions_.open_company_page); }

// True without asking when there are no rows or nothing changed since the last export.
bool HarvestEvents::may_close() { return may_discard_list(harvest_); }

void HarvestEvents::close_requested() { close_request(harvest_); }

}  // namespace lanyi
