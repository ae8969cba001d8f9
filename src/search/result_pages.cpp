#include "search/result_pages.h"

#include "harvest/harvest_control.h"
#include "search/company_search.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

GbkText fetch_text(Harvest& harvest, const GbkText& url) {
    FetchRequest request;
    request.url = url;
    request.timeout_seconds = harvest.settings.timeout_seconds.load();
    return bytes_to_gbk(fetch_page(harvest.fetcher, request).body);
}

void end_company_search(Harvest& harvest, const PhaseStamp& stamp) {
    if (!phase_ran_to_end(harvest, stamp) || !stop_harvest(harvest)) return;
    harvest.report(harvest.outcome(Phase::CompanySearch, PhaseEnd::Completed));
}

}  // namespace

void result_page_job(Harvest& harvest, std::int32_t page) {
    static const GbkText fragment_start = gbk("发发在线");
    static const GbkText fragment_end = gbk("来澜驿做生意");
    const SearchInputs inputs = harvest.inputs();
    const SiteConfig& site = harvest.site;

    // The first answer is dropped once its fragment is cut: each answer may
    // hold up to the body cap.
    const GbkText fragment = text_between(
        fetch_text(harvest, result_page_url(site, inputs.keyword, inputs.region, page, false)),
        fragment_start, fragment_end);
    const GbkText second =
        fetch_text(harvest, result_page_url(site, inputs.keyword, inputs.region, page, true));

    harvest.window.set_clipboard(fragment);
    item_timer_check(harvest);
    harvest_company_blocks(harvest, fragment + second);
}

void harvest_company_blocks(Harvest& harvest, const GbkText& page) {
    HarvestCounters& counters = harvest.counters;
    bool any_block = false;
    const PageCounts counts = visit_company_blocks(page, harvest.inputs().filter, [&](const CompanyBlock& block) {
        any_block = true;
        if (block.named) counters.processed.fetch_add(1);
        if (block.filtered) counters.filtered.fetch_add(1);
        if (block.has_row()) {
            counters.valid.fetch_add(1);
            harvest.list().append_company(GbkText(block.id), GbkText(block.name));
        }
        refresh_status(harvest);
    });
    if (!any_block) counters.processed.fetch_add(counts.processed);
}

void distribute_result_pages(Harvest& harvest, std::int32_t pages, std::int32_t workers,
                             const PhaseStamp& stamp) {
    harvest.jobs.distribute([&harvest](std::int32_t p) { result_page_job(harvest, p); }, pages,
                            workers, [&harvest, stamp] { end_company_search(harvest, stamp); });
}

}  // namespace lanyi
