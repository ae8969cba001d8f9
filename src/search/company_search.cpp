/*
 * Builds the site's search and result-page URLs and runs the first step of a company harvest.
 * start_company_search, on the GUI thread, moves the harvest from Idle to Running, clears the list
 * and counters, captures the inputs and starts run_company_search on a thread of harvest.jobs with
 * the stamp of a new phase. That thread fetches the search page unless a matching resume point
 * supplies the totals, then checks that the harvest still runs and the phase is still current. It
 * then either ends the harvest with a message or bounds the page count and hands the pages to the
 * workers.
 */
#include "search/company_search.h"

#include <algorithm>

#include "harvest/harvest_control.h"
#include "harvest/status_texts.h"
#include "search/result_pages.h"
#include "text/extract.h"
#include "text/text_ops.h"

namespace lanyi {

namespace {

struct UrlPieces {
    GbkText prefix, keyword, region;
};

// The region gets "中国:" in front before encoding, so "广东省:广州市" goes out as the encoding of
// "中国:广东省:广州市"; the static texts are built on first use and shared by both URL builders.
UrlPieces url_pieces(const SiteConfig& site, const GbkText& keyword, const GbkText& region) {
    static const GbkText scheme("http://");
    static const GbkText path("/?w=");
    static const GbkText country = gbk("中国:");
    return {gbk_concat(scheme, site.search_host, path), url_encode(keyword, true),
            url_encode(country + region, true)};
}

std::int32_t total_from(const GbkText& page, const GbkText& start, const GbkText& end) {
    return real_to_int(gbk_to_number(text_between(page, start, end)));
}

}  // namespace

GbkText search_url(const SiteConfig& site, const GbkText& keyword, const GbkText& region) {
    static const GbkText fixed("&mc=enterprise&z=");
    const UrlPieces p = url_pieces(site, keyword, region);
    return gbk_concat(p.prefix, p.keyword, fixed, p.region);
}

// For page 3: prefix, keyword, "&mc=enterprise&ee=3&z=", region, and with `second` also "&af=3" at
// the very end.
GbkText result_page_url(const SiteConfig& site, const GbkText& keyword, const GbkText& region,
                        std::int32_t page, bool second) {
    static const GbkText fixed("&mc=enterprise&ee=");
    static const GbkText region_key("&z=");
    static const GbkText second_key("&af=3");
    const UrlPieces p = url_pieces(site, keyword, region);
    const GbkText url = gbk_concat(p.prefix, p.keyword, fixed, int_to_gbk(page), region_key, p.region);
    return second ? url + second_key : url;
}

void start_company_search(Harvest& harvest) {
    HarvestState idle = HarvestState::Idle;
    // Only the caller that swaps Idle for Running goes on; from any other state the button does
    // nothing and nothing is reset.
    if (!harvest.state.compare_exchange_strong(idle, HarvestState::Running)) return;

    static const GbkText full_width_colon = gbk("：");
    static const GbkText colon(":");
    Window& window = harvest.window;
    const HarvestSettings& settings = harvest.settings;
    harvest.set_export_columns(nullptr);
    harvest.list().delete_all_rows();
    window.set_button_enabled(Button::StartContacts, false);
    window.set_button_enabled(Button::StartCompanies, false);
    SearchInputs inputs;
    inputs.keyword = settings.keyword();
    inputs.filter = settings.filter();
    // The region is kept with ASCII colons, the form that both the URL and the resume comparison
    // in run_company_search then use.
    inputs.region = gbk_replace(settings.region(), full_width_colon, colon);
    harvest.set_inputs(std::move(inputs));

    HarvestCounters& counters = harvest.counters;
    counters.processed.store(0);
    counters.total.store(0);
    counters.pages.store(0);
    counters.valid.store(0);  // filtered goes on from the last harvest
    for (auto* count : {&counters.duplicates, &counters.known, &counters.failed_pages, &counters.failed_companies})
        count->store(0);
    window.set_status_part(StatusPart::Elapsed, starting_text());
    // The thread gets the harvest by reference and the stamp by value; the stamp is what lets a
    // run that a newer one replaced notice it and end.
    const PhaseStamp stamp = begin_phase(harvest, Phase::CompanySearch);
    harvest.jobs.start_thread([&harvest, stamp] { run_company_search(harvest, stamp); });
}

void run_company_search(Harvest& harvest, const PhaseStamp& stamp) {
    static const GbkText pages_start = gbk("total\">共");
    static const GbkText pages_end = gbk("页");
    static const GbkText total_start = gbk("共找到");
    static const GbkText total_end = gbk("条");

    const SearchInputs inputs = harvest.inputs();
    const HarvestRecordKeeping keeping = harvest.record_keeping();
    // A resumed search has its totals already; the query is not sent again.
    const bool resumed = keeping.resume && keeping.resume->keyword == inputs.keyword &&
                         keeping.resume->region == inputs.region && keeping.resume->filter == inputs.filter;
    // On resume the answer stays default-made, so page is empty; the !resumed test below keeps
    // that empty page from counting as unreachable.
    FetchResult answer;
    if (!resumed) {
        FetchRequest request;
        request.url = search_url(harvest.site, inputs.keyword, inputs.region);
        request.timeout_seconds = harvest.settings.timeout_seconds.load();
        answer = fetch_page(harvest.fetcher, request);
    }
    const GbkText page = bytes_to_gbk(answer.body);

    // Stopped while the query was out: the harvest stays stopped. Stopped and
    // started again: the newer search goes on alone.
    if (harvest.state.load() != HarvestState::Running) {
        stop_harvest(harvest);
        return;
    }
    // The state check comes first, so a stopped harvest is stopped again even when its phase is no
    // longer current.
    if (!phase_is_current(harvest, stamp)) return;

    // No answer is not an empty search: the user learns that the site could
    // not be reached, and why.
    if (!page.empty()) harvest.breaker.note_answer(harvest.clock.tick_ms());
    if (!resumed && page.empty()) {
        static const GbkText unreachable = gbk("无法访问采集网站");
        static const GbkText caption = gbk("结果");
        static const GbkText line_break("\r\n");
        if (!stop_harvest(harvest)) return;  // the Stop button came first
        PhaseOutcome outcome = harvest.outcome(Phase::CompanySearch, PhaseEnd::Unreachable);
        outcome.reason = answer.failure.empty() ? "the site sent an empty page" : answer.failure;
        harvest.report(outcome);
        harvest.window.show_message(gbk_concat(unreachable, line_break, harvest.window.failure_words(outcome.reason)),
                                    caption);
        return;
    }

    std::int32_t pages = resumed ? keeping.resume->pages : total_from(page, pages_start, pages_end);
    const std::int32_t total = resumed ? keeping.resume->total : total_from(page, total_start, total_end);
    harvest.counters.pages.store(pages);
    harvest.counters.total.store(total);
    refresh_status(harvest);

    // Zero is tested on the total before the clamp below, which would turn a page count of 0 into
    // 1.
    if (total == 0) {
        static const GbkText nothing = gbk("没有采集结果");
        static const GbkText caption = gbk("结果");
        if (!stop_harvest(harvest)) return;  // the Stop button came first
        harvest.report(harvest.outcome(Phase::CompanySearch, PhaseEnd::NoResults));
        harvest.window.show_message(nothing, caption);
        return;
    }
    // A page count of 0 read from the page becomes 1, and one of 25000 becomes kMaxResultPages
    // (10000); the bounded count replaces the one stored above.
    pages = std::clamp(pages, 1, kMaxResultPages);
    harvest.counters.pages.store(pages);
    if (resumed) replay_done_pages(harvest, *keeping.resume);
    else if (keeping.recorder) keeping.recorder->searched(inputs.keyword, inputs.region, inputs.filter, pages, total);
    // No more workers than pages: with 8 workers and 3 pages, 3 start.
    const std::int32_t workers = std::min(worker_count(harvest), pages);
    harvest.breaker.begin_phase(workers, harvest.clock.tick_ms());
    distribute_result_pages(harvest, pages, workers, stamp);
}

}  // namespace lanyi
