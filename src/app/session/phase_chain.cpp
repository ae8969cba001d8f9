/*
 * Hands control from one phase to the next. chain_phases stores one callback in
 * harvest.phase_ended that gives each outcome to the observer. On a Completed company search or
 * contact phase, it then runs the follow-up here, which may ask the window before starting
 * contacts or exporting. make_phase_actions wraps the same start and export calls for the buttons.
 */
#include "app/session/phase_chain.h"

#include "contacts/contact_job.h"
#include "export/export_csv.h"
#include "search/company_search.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

void after_company_search(Harvest& harvest) {
    static const GbkText question = gbk("采集公司已完成\r\n是否开始采集信息");
    static const GbkText caption = gbk("完成");
    // With confirmation off the contact phase starts at once. With it on, answering No leaves the
    // harvest at the end of its search.
    if (!harvest.settings.confirm_contacts.load() || harvest.window.ask_yes_no(question, caption))
        start_contact_collection(harvest);
}

// How many companies got no contacts, and what to do about it; empty when none.
GbkText failed_line(Harvest& harvest) {
    static const GbkText companies = gbk(" 家公司未能采集联系方式，可用“重新采集失败项”再试");
    // For example, 3 companies not fetched gives "3" followed by the note. None gives an empty
    // text, so the question carries no extra line.
    const int failed = harvest.list().fetch_tally().not_fetched();
    return failed > 0 ? gbk_concat(int_to_gbk(failed), companies) : GbkText();
}

}  // namespace

void after_contact_phase(Harvest& harvest) {
    static const GbkText done = gbk("采集信息已完成");
    static const GbkText ask = gbk("是否导出");
    static const GbkText caption = gbk("完成");
    static const GbkText line_break("\r\n");
    const GbkText failed = failed_line(harvest);
    const GbkText question = failed.empty() ? gbk_concat(done, line_break, ask)
                                            : gbk_concat(done, line_break, failed, line_break, ask);
    // Without the export prompt nothing is exported. The user still hears of the failures when
    // there are any, and hears nothing otherwise.
    if (!harvest.settings.prompt_export.load()) {
        if (!failed.empty()) harvest.window.show_message(gbk_concat(done, line_break, failed), caption);
        return;
    }
    if (harvest.window.ask_yes_no(question, caption)) export_csv(harvest);
}

void chain_phases(Harvest& harvest, OutcomeObserver observer) {
    // The observer is moved into the callback, so it lives as long as phase_ended. It sees every
    // outcome, stopped or failed ones included, before the Completed check.
    harvest.phase_ended = [&harvest, observer = std::move(observer)](const PhaseOutcome& outcome) {
        if (observer) observer(outcome);
        if (outcome.end != PhaseEnd::Completed) return;
        switch (outcome.phase) {
            case Phase::CompanySearch: after_company_search(harvest); break;
            case Phase::Contacts: after_contact_phase(harvest); break;
            // A completed export ends the chain.
            case Phase::Export: break;
        }
    };
}

PhaseActions make_phase_actions(Harvest& harvest) {
    // The pointer is captured by value, so the actions can be copied freely and all still reach
    // the same harvest.
    Harvest* h = &harvest;
    return PhaseActions{
        .start_companies = [h] { start_company_search(*h); },
        .start_contacts = [h] { start_contact_collection(*h); },
        .export_list = [h] { export_csv(*h); },
        .open_company_page = [h](int row) { open_company_page(*h, row); },
    };
}

}  // namespace lanyi
