/*
 * Turns window events into harvest changes. Text and check boxes store into the settings, with the
 * threads and time-out boxes going through the clamping handlers of harvest_control. Stop goes
 * through stop_harvest and reports only when that call ended a running phase. The clear buttons
 * empty the list and then zero the matching counters. Start, export and double-click are passed to
 * the application's PhaseActions, and each is skipped when its action is empty.
 */
#include "harvest/harvest_events.h"

#include "harvest/harvest_control.h"

namespace lanyi {

namespace {

// Calling an empty std::function throws bad_function_call, so this check turns an unset action
// into a no-op.
void run(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

HarvestEvents::HarvestEvents(Harvest& harvest, PhaseActions actions)
    : harvest_(harvest), actions_(std::move(actions)) {}

void HarvestEvents::window_created() { lanyi::window_created(harvest_); }

void HarvestEvents::edit_changed(EditBox box, const GbkText& text) {
    HarvestSettings& s = harvest_.settings;
    switch (box) {
        case EditBox::Keyword: s.set_keyword(text); break;
        case EditBox::Region: s.set_region(text); break;
        case EditBox::Filter: s.set_filter(text); break;
        case EditBox::Threads: threads_box_changed(harvest_, text); break;
        case EditBox::Timeout: timeout_box_changed(harvest_, text); break;
    }
}

void HarvestEvents::check_changed(CheckBox box, bool checked) {
    HarvestSettings& s = harvest_.settings;
    switch (box) {
        case CheckBox::RequireContact: s.set_required(ContactField::Contact, checked); break;
        case CheckBox::RequireMobile: s.set_required(ContactField::Mobile, checked); break;
        case CheckBox::RequireTelephone: s.set_required(ContactField::Telephone, checked); break;
        case CheckBox::RequireFax: s.set_required(ContactField::Fax, checked); break;
        case CheckBox::RequireEmail: s.set_required(ContactField::Email, checked); break;
        case CheckBox::RequireQQ: s.set_required(ContactField::QQ, checked); break;
        case CheckBox::RequireAddress: s.set_required(ContactField::Address, checked); break;
        case CheckBox::ConfirmContacts: s.confirm_contacts.store(checked); break;
        case CheckBox::PromptExport: s.prompt_export.store(checked); break;
        case CheckBox::SwapNumbers: s.swap_numbers.store(checked); break;
        case CheckBox::StrongMobile: s.strong_mobile.store(checked); break;
    }
}

void HarvestEvents::button_clicked(Button button) {
    switch (button) {
        case Button::StartCompanies:
            run(actions_.start_companies);
            break;
        case Button::StartContacts: run(actions_.start_contacts); break;
        case Button::Stop:
            // The outcome is tagged with the phase started last. A second Stop finds the harvest
            // already idle and reports nothing.
            if (stop_harvest(harvest_)) harvest_.report(harvest_.outcome(harvest_.phase.load(), PhaseEnd::Stopped));
            break;
        case Button::ClearAll:
            // The added columns are indexed by row, so they cannot stay once the rows they
            // describe are deleted.
            harvest_.set_export_columns(nullptr);
            harvest_.list().delete_all_rows();
            clear_figures(true);
            break;
        case Button::ClearContacts:
            harvest_.list().clear_contacts();
            clear_figures(false);
            break;
        case Button::Export: run(actions_.export_list); break;
    }
}

void HarvestEvents::clear_figures(bool all) {
    // A running phase keeps counting what it does; the search's figures
    // count rows that clearing the contacts leaves.
    if (harvest_.state.load() != HarvestState::Idle || (!all && harvest_.phase.load() != Phase::Contacts)) return;
    HarvestCounters& c = harvest_.counters;
    // Both clear buttons zero these contact-phase counters.
    for (auto* count : {&c.processed, &c.filtered, &c.valid, &c.failed_companies}) count->store(0);
    // Only 清空全部 zeroes the search figures. Example: after 清空信息 with 3 pages and 80 companies
    // found, pages stays 3 and total stays 80.
    if (all)
        for (auto* count : {&c.pages, &c.total, &c.duplicates, &c.known, &c.failed_pages}) count->store(0);
    refresh_status(harvest_);
}

void HarvestEvents::timer_tick() { elapsed_timer_tick(harvest_); }

void HarvestEvents::list_double_clicked(int row) {
    if (actions_.open_company_page) actions_.open_company_page(row);
}

bool HarvestEvents::may_close() { return true; }

void HarvestEvents::close_requested() { close_request(harvest_); }

}  // namespace lanyi
