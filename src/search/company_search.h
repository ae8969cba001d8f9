// The company search: its URLs, the button that starts it and the first
// query that reads the totals and hands the result pages to the workers.
//
// start_company_search runs on the GUI thread and returns at once; the query
// runs on a thread owned by harvest.jobs. The URL builders are pure.
#pragma once

#include <cstdint>

#include "harvest/harvest.h"
#include "harvest/phase_stamp.h"
#include "text/gbk_text.h"

namespace lanyi {

// Result pages beyond this are not requested: a page count read from a page
// is data from the network and must not size the work without a bound.
inline constexpr std::int32_t kMaxResultPages = 10000;

// "http://" + search host + "/?w=" + keyword + "&mc=enterprise&z=" + region,
// with the keyword and "中国:" + region percent-encoded from their GBK bytes.
GbkText search_url(const SiteConfig& site, const GbkText& keyword, const GbkText& region);

// Result page p: the search URL with "&ee=" + p before "&z="; the second
// request of a page adds "&af=3".
GbkText result_page_url(const SiteConfig& site, const GbkText& keyword, const GbkText& region,
                        std::int32_t page, bool second);

// The "开始采集公司" button: does nothing while a harvest runs; otherwise
// empties the list, captures the search texts of the settings (full-width
// colons in the region become ":"), resets the counters but filtered, begins
// a phase run and starts run_company_search on its own thread.
void start_company_search(Harvest& harvest);

// The first query of the run `stamp`: totals into the counters (and to the
// harvest's recorder), then the result pages to the workers. A harvest
// resumed for the same inputs sends no query: it takes its totals from the
// resume point, and lists the pages it holds again before the rest go out.
// When the search found nothing: the end of the harvest, the NoResults
// outcome and the message "没有采集结果". When the query got no answer at
// all: the end of the harvest, the Unreachable outcome with the fetch's
// reason and the message "无法访问采集网站" with it. A harvest stopped while
// the query was out stays stopped and distributes nothing; a run that a newer
// one replaced meanwhile just ends.
void run_company_search(Harvest& harvest, const PhaseStamp& stamp);

}  // namespace lanyi
