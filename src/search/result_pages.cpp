#include "search/result_pages.h"

#include <algorithm>

#include "fetch/reply_headers.h"
#include "harvest/harvest_control.h"
#include "search/company_search.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

// The page's text; `failure` says why there was none (kept when already set).
// `tripped` is set when this fetch tripped the site breaker.
GbkText fetch_text(Harvest& harvest, const GbkText& url, std::string& failure, bool& tripped) {
    FetchRequest request;
    request.url = url;
    request.timeout_seconds = harvest.settings.timeout_seconds.load();
    request.want_raw_headers = true;
    const std::uint32_t sent = harvest.clock.tick_ms();
    FetchResult result = fetch_page(harvest.fetcher, request);
    if (failure.empty()) failure = fetch_failure(result);
    if (harvest.breaker.note(result, sent, harvest.clock.tick_ms())) tripped = true;
    return bytes_to_gbk(std::move(result.body));
}

void add_tally(HarvestCounters& counters, const PageTally& counts) {
    counters.processed.fetch_add(counts.processed);
    counters.filtered.fetch_add(counts.filtered);
    counters.valid.fetch_add(counts.valid);
    counters.duplicates.fetch_add(counts.duplicates);
    counters.known.fetch_add(counts.known);
}

void end_company_search(Harvest& harvest, const PhaseStamp& stamp) {
    if (!phase_ran_to_end(harvest, stamp) || !stop_harvest(harvest)) return;
    harvest.report(harvest.outcome(Phase::CompanySearch, PhaseEnd::Completed));
}

}  // namespace

void result_page_job(Harvest& harvest, std::int32_t page, const PhaseStamp* stamp) {
    static const GbkText fragment_start = gbk("发发在线");
    static const GbkText fragment_end = gbk("来澜驿做生意");
    const HarvestRecordKeeping keeping = harvest.record_keeping();
    // A page the record already holds was replayed before the pages went out.
    if (keeping.resume && keeping.resume->pages_done.count(page)) return;
    const SearchInputs inputs = harvest.inputs();
    const SiteConfig& site = harvest.site;

    std::string failure;
    bool tripped = false;
    // Each answer may hold up to the body cap: the first is dropped once its
    // fragment is cut, and the two parts are walked as they are, never
    // joined into one more copy.
    GbkText fragment = text_between(
        fetch_text(harvest, result_page_url(site, inputs.keyword, inputs.region, page, false), failure, tripped),
        fragment_start, fragment_end);
    GbkText second =
        fetch_text(harvest, result_page_url(site, inputs.keyword, inputs.region, page, true), failure, tripped);
    if (stamp && !phase_is_current(harvest, *stamp)) return;
    harvest.window.set_clipboard(fragment);
    item_timer_check(harvest);
    std::vector<ListedCompany> listed;
    const PageTally tally = harvest_company_blocks(harvest, std::move(fragment), std::move(second), &listed);
    // A page that ends after a Stop is neither counted failed nor recorded:
    // its fetches may have been cut short by the Stop, and a resumed harvest
    // fetches it again.
    const bool running = harvest.state.load() == HarvestState::Running;
    if (!failure.empty() && running) harvest.counters.failed_pages.fetch_add(1);
    if (keeping.recorder && running) keeping.recorder->page_done(page, listed, tally, GbkText(failure));
    if (tripped) stop_for_site_down(harvest, Phase::CompanySearch);
}

PageTally harvest_company_blocks(Harvest& harvest, GbkText head, GbkText tail, std::vector<ListedCompany>* listed) {
    HarvestCounters& counters = harvest.counters;
    const HarvestRecordKeeping keeping = harvest.record_keeping();
    const auto& known = keeping.known_ids;
    const auto& earlier = keeping.listed_before;
    PageTally tally;
    bool any_block = false;
    const PageCounts counts = visit_company_blocks(std::move(head), std::move(tail), harvest.inputs().filter,
                                                   [&](const CompanyBlock& block) {
        any_block = true;
        if (block.named) counters.processed.fetch_add(1);
        if (block.filtered) counters.filtered.fetch_add(1);
        if (block.has_row()) {
            // Every company goes to the record, so that a harvest going on
            // from it can apply its own --known.
            const bool is_known = known && known->count(std::string(block.id));
            if (listed) listed->push_back({GbkText(block.id), GbkText(block.name), is_known});
            if (is_known) {
                counters.known.fetch_add(1);
                ++tally.known;
            } else if (earlier && earlier->count(std::string(block.id))) {
                counters.listed_before.fetch_add(1);
                counters.duplicates.fetch_add(1);
                ++tally.duplicates;
            } else if (harvest.list().append_new_company(GbkText(block.id), GbkText(block.name)) == 0) {
                counters.duplicates.fetch_add(1);
                ++tally.duplicates;
            } else {
                counters.valid.fetch_add(1);
                ++tally.valid;
            }
        }
        refresh_status(harvest);
    });
    if (!any_block) counters.processed.fetch_add(counts.processed);
    tally.processed = counts.processed;
    tally.filtered = counts.filtered;
    return tally;
}

void replay_done_pages(Harvest& harvest, const ResumePoint& resume) {
    const HarvestRecordKeeping keeping = harvest.record_keeping();
    const auto& known = keeping.known_ids;
    const auto& earlier = keeping.listed_before;
    std::vector<std::int32_t> pages;
    for (const auto& [page, done] : resume.pages_done) pages.push_back(page);
    std::sort(pages.begin(), pages.end());
    for (std::int32_t page : pages) {
        const DonePage& done = resume.pages_done.at(page);
        // The companies are sorted again by this harvest's --known. An older
        // record holds only the companies that got a row: what it counted as
        // duplicates or known then stays counted so.
        const PageTally& then = done.tally;
        const auto recorded = static_cast<std::int64_t>(done.listed.size());
        const bool older = std::int64_t{then.valid} + then.duplicates + then.known > recorded;
        PageTally tally = then;
        tally.valid = 0;
        if (!older) tally.duplicates = tally.known = 0;
        for (const ListedCompany& company : done.listed) {
            if (known && known->count(company.id.str())) {
                ++tally.known;
            } else if (earlier && earlier->count(company.id.str())) {
                harvest.counters.listed_before.fetch_add(1);
                ++tally.duplicates;
            } else if (harvest.list().append_new_company(company.id, company.name) == 0) {
                ++tally.duplicates;
            } else {
                ++tally.valid;
            }
        }
        add_tally(harvest.counters, tally);
        if (done.failed) harvest.counters.failed_pages.fetch_add(1);
        std::vector<ListedCompany>().swap(done.listed);
    }
    refresh_status(harvest);
}

void distribute_result_pages(Harvest& harvest, std::int32_t pages, std::int32_t workers,
                             const PhaseStamp& stamp) {
    harvest.jobs.distribute([&harvest, stamp](std::int32_t p) { result_page_job(harvest, p, &stamp); }, pages,
                            workers, [&harvest, stamp] { end_company_search(harvest, stamp); });
}

}  // namespace lanyi
