// Whole headless harvests against a demo site that misbehaves on a share of
// its requests, and against servers that never answer or close at once.
// Each run must end, return to idle and write exactly the rows the demo data
// predicts once the faults are taken into account: which requests fault is
// known in advance (the site draws faults from the seed and the request), and
// so is what each fault leaves of a page.
#include "support/loopback_listener.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "app/cli/headless_run.h"
#include "contacts/contact_job.h"
#include "demo/demo_pages.h"
#include "demo_harvest.h"
#include "fetch/cookie_jar.h"
#include "fetch/url.h"
#include "harvest/result_list.h"
#include "search/company_search.h"
#include "text/code_page.h"
#include "text/text_ops.h"

namespace lanyi {
namespace {

using namespace testing_support;

const char* const kKeyword = "led";
const char* const kRegion = "广东省:广州市";
constexpr int kCompanies = 70;  // four result pages, the last one short

struct Scenario {
    const char* name;
    double DemoFaultRates::*fault;
    int fault_attempts = 0;      // 0: sticky
    // The time-out box (result pages and the search): long enough that no
    // page that answers misses it, even on a loaded machine.
    const char* timeout = "60";
    int stall_ms = 8000;
    bool require_mobile = false;
    const char* threads = "50";
    // Run by the program in a process of its own, whose peak memory is
    // then printed.
    bool own_process = false;
};

// What the harvester gets from one request.
struct PageOutcome {
    DemoFault fault = DemoFault::None;
    bool failed_fetch = false;  // the fetch gives the empty body
    std::size_t kept = 0;       // bytes of the page a parser sees
    bool long_address = false;  // the address runs hostile_bytes longer
};

struct Prediction {
    std::map<std::string, CsvRow> rows;
    int result_faults = 0, company_faults = 0;
    int failed_pages = 0, failed_companies = 0;  // no answer, or an error page
    long requests = 0, failed = 0;
    long retryable_faults = 0;  // faulted requests a retry may heal
    long cut_cells = 0;         // stored cells over the spreadsheet limit
    bool search_clean = false;
};

class Predictor {
public:
    Predictor(const Scenario& scenario, const DemoSiteOptions& options, const DemoDirectory& directory)
        : scenario_(scenario), options_(options), directory_(directory) {}

    Prediction predict() {
        Prediction out;
        const GbkText keyword = utf8_to_gbk(kKeyword), region = utf8_to_gbk(kRegion);
        const SiteConfig site;
        const std::string search_body = demo_search_answer(directory_, keyword, region);
        const int box = std::stoi(scenario_.timeout);
        out.search_clean = outcome(search_url(site, keyword, region), search_body, box, out).fault == DemoFault::None;
        out.requests = 1;

        std::vector<DemoCompany> listed;
        for (int p = 1; p <= directory_.page_count(); ++p) {
            const std::string first = demo_first_answer(directory_, keyword, region, p);
            const std::string second = demo_second_answer(directory_, keyword, region, p);
            const PageOutcome a = outcome(result_page_url(site, keyword, region, p, false), first, box, out);
            const PageOutcome b = outcome(result_page_url(site, keyword, region, p, true), second, box, out);
            out.result_faults += (a.fault != DemoFault::None) + (b.fault != DemoFault::None);
            out.failed_pages += a.failed_fetch || b.failed_fetch || a.fault == DemoFault::ServerError ||
                                b.fault == DemoFault::ServerError;
            out.requests += 2;
            for (const DemoCompany& c :
                 demo_page_companies_before(directory_, keyword, region, p, a.kept, b.kept))
                listed.push_back(c);
        }

        for (const DemoCompany& c : listed) {
            const DemoCompanyPage page = directory_.company_page(c.id);
            const PageOutcome o = outcome(company_page_url(site, c.id), demo_company_page(page), 90, out);
            out.company_faults += o.fault != DemoFault::None;
            ++out.requests;
            DemoContacts s = stored_from_extracted(extracted_contacts(demo_company_page_before(page, o.kept)));
            // A company whose page failed keeps its row, without contacts,
            // whatever fields are required.
            const bool failed = o.failed_fetch || o.fault == DemoFault::ServerError;
            out.failed_companies += failed;
            if (scenario_.require_mobile && s.mobile.empty() && !failed) continue;
            if (o.long_address && !s.address.empty()) {
                // The filler comes first and outruns the limit on its own.
                std::string kept;
                for (std::size_t i = 0; i < kMaxCellChars; ++i) kept += demo_long_address_char().view();
                s.address = GbkText(std::move(kept));
                ++out.cut_cells;
            }
            out.rows[gbk_to_utf8(c.id)] = expected_row(c, s);
        }
        return out;
    }

private:
    // `timeout` is the fetch's time-out in seconds.
    PageOutcome outcome(const GbkText& url, const std::string& body, int timeout, Prediction& tally) {
        const std::string host = url_host(url).str(), target = url_path(url).str();
        PageOutcome o;
        o.fault = demo_fault_for(options_, "GET", host, target);
        o.kept = body.size();
        switch (o.fault) {
        case DemoFault::Reset:
        case DemoFault::Truncate:
            ++tally.retryable_faults;
            // Three sends in all: faults on the first two attempts at most heal.
            o.failed_fetch = options_.fault_attempts == 0 || options_.fault_attempts > 2;
            break;
        case DemoFault::Stall:
            o.failed_fetch = options_.stall_ms >= timeout * 1000;
            break;
        case DemoFault::HugeBody:
        case DemoFault::OffSiteRedirect:
            o.failed_fetch = true;
            break;
        case DemoFault::LongAddress:
            o.long_address = true;
            break;
        case DemoFault::ServerError:
            o.kept = 0;  // the error page holds no marker: no company, no field
            break;
        case DemoFault::ZeroByte:
            o.kept = demo_damage_offset(demo_request_key(options_, host, target), body);
            break;
        default:
            break;
        }
        if (o.failed_fetch) {
            o.kept = 0;
            ++tally.failed;
        }
        return o;
    }

    const Scenario& scenario_;
    const DemoSiteOptions& options_;
    const DemoDirectory& directory_;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

DemoSiteOptions options_for(const Scenario& s, std::uint64_t seed) {
    DemoSiteOptions options;
    options.seed = seed;
    options.companies = kCompanies;
    options.faults.*s.fault = 0.2;
    options.fault_attempts = s.fault_attempts;
    options.stall_ms = s.stall_ms;
    // A sanitizer build reading a dozen huge bodies at once can take seconds
    // per round of its network loop, and a connection it has just opened
    // waits that long to send its request. The site's usual two seconds
    // could then close it unread three times over, and the page would be
    // lost for a reason outside the scenario.
    options.keep_alive_s = 30;
    // Pages as large as the cap would cost a sanitizer build minutes, and
    // its memory is not measured; still far over a cell's limit.
    if (kSanitized) options.hostile_bytes = std::int64_t{4} << 20;
    return options;
}

// A host of the directory site as the harvest's default settings name it.
bool on_site(const std::string& host) {
    const SiteConfig site;
    const std::string_view suffix = site.shop_suffix.view();
    return host == site.search_host.view() ||
           (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

void run_scenario(const Scenario& s) {
    SCOPED_TRACE(s.name);
    // A seed whose search answer is clean and whose faults hit both result
    // pages and company pages.
    DemoSiteOptions options;
    Prediction predicted;
    for (std::uint64_t seed = 1; seed < 200; ++seed) {
        options = options_for(s, seed);
        DemoDirectory directory(seed, kCompanies);
        predicted = Predictor(s, options, directory).predict();
        if (predicted.search_clean && predicted.result_faults > 0 && predicted.company_faults > 0) break;
    }
    ASSERT_TRUE(predicted.search_clean && predicted.result_faults > 0 && predicted.company_faults > 0);

    DemoSite site(options);
    ASSERT_TRUE(site.start());
    ScratchDir scratch;
    CommandLine cmd = headless_command(site, kKeyword, kRegion, scratch.file("matrix.csv"));
    cmd.threads = s.threads;
    cmd.timeout = s.timeout;
    cmd.required.mobile = s.require_mobile;
    long peak_mib = -1;
    const HeadlessOutcome run =
        s.own_process ? run_program_and_read(LANYI_HARVESTER, cmd, 240, peak_mib) : run_and_read(cmd);
    if (s.own_process) {
        std::cout << "[ peak RSS ] " << s.name << ": " << peak_mib << " MiB with " << s.threads << " threads\n";
        // The sanitizers' own memory (shadow, quarantine) has no such bound.
        if (!kSanitized) {
            EXPECT_LT(peak_mib, 6 * 32 * std::stol(s.threads)) << "MiB at the peak";
        }
    }

    // Ran to its end; partial when a page or company failed.
    ASSERT_EQ(run.status, predicted.failed_pages + predicted.failed_companies > 0 ? 7 : 0) << run.out;
    const auto harvest = summary(run.out, "harvest");
    EXPECT_EQ(harvest.at("failed_pages"), predicted.failed_pages);
    EXPECT_EQ(harvest.at("failed_companies"), predicted.failed_companies);
    ASSERT_TRUE(run.file_written) << run.out;
    EXPECT_EQ(rows_by_id(run.csv), predicted.rows);
    for (std::size_t i = 0; i < run.csv.size(); ++i) EXPECT_EQ(run.csv[i][0], std::to_string(i + 1));
    EXPECT_EQ(summary(run.out, "contacts").at("rows"), static_cast<long>(predicted.rows.size()));
    const auto cells = summary(run.out, "cells");
    EXPECT_EQ(cells.count("cut") ? cells.at("cut") : 0, predicted.cut_cells);

    const auto fetch = summary(run.out, "fetch");
    EXPECT_EQ(fetch.at("requests"), predicted.requests);
    EXPECT_EQ(fetch.at("failed"), predicted.failed);
    for (const DemoSeenRequest& seen : site.recent_requests()) EXPECT_TRUE(on_site(seen.host)) << seen.host;
    if (predicted.retryable_faults == 0) {
        // No answer is worth asking for again, so the site answers each
        // request once. (The harvester may still resend a request that never
        // reached the site, should a new connection stay unused past the
        // site's keep-alive and be closed unread.)
        EXPECT_EQ(site.requests_served(), predicted.requests);
    } else if (s.fault_attempts == 0) {
        EXPECT_EQ(fetch.at("retried"), 2 * predicted.retryable_faults);
    } else {
        // The HTTP library itself resends a request whose kept connection
        // died before any answer (a reset), each time on another kept
        // connection, which can save ours; a cut-short answer it leaves to us.
        EXPECT_LE(fetch.at("retried"), 2 * predicted.retryable_faults);
        if (s.fault == &DemoFaultRates::truncate) {
            EXPECT_GE(fetch.at("retried"), predicted.retryable_faults);
        }
    }
}

TEST(FaultMatrix, TransportFaultsHealedByRetriesLoseNothing) {
    for (const Scenario& s : {
             Scenario{"resets on the first two attempts", &DemoFaultRates::reset, 2},
             Scenario{"truncated on the first two attempts", &DemoFaultRates::truncate, 2},
         })
        run_scenario(s);
}

TEST(FaultMatrix, FaultsThatStayLoseOnlyTheirPages) {
    for (const Scenario& s : {
             Scenario{"resets that stay", &DemoFaultRates::reset},
             Scenario{"truncation that stays", &DemoFaultRates::truncate},
             Scenario{"HTTP 500", &DemoFaultRates::server_error},
             Scenario{"HTTP 500, mobile required", &DemoFaultRates::server_error, 0, "60", 8000, true},
             Scenario{"100 MB bodies", &DemoFaultRates::huge_body},
         })
        run_scenario(s);
}

// Result pages stalled past the three-second time-out box are lost; the
// contact pages wait with their fixed 90 s, so a stalled company page is
// answered after the 8 s stall and nothing of it is lost. (A stall that
// outlasts the contact pages' 90 s would cost this test minutes.)
TEST(FaultMatrix, StallsPastTheTimeOutLoseTheirResultPages) {
    run_scenario(Scenario{"stalls", &DemoFaultRates::stall, 0, "3", 8000});
}

TEST(FaultMatrix, RedirectsOffTheSiteLoseTheirPagesAndAreNotFollowed) {
    run_scenario(Scenario{"302 to another port on 127.0.0.1", &DemoFaultRates::off_site_redirect});
}

std::size_t cookies_carried(const DemoSeenRequest& seen) {
    for (const auto& [name, value] : seen.headers) {
        if (name != "Cookie") continue;
        std::size_t count = 1;
        for (std::size_t at = value.find("; "); at != std::string::npos; at = value.find("; ", at + 2)) ++count;
        return count;
    }
    return 0;
}

// Every company page sets four new cookies for all hosts under the shop
// domain: 280 in all. A request carries no more than the jar keeps for the
// domain however many pages came before, and the harvest loses nothing.
TEST(FaultMatrix, CookiesEveryPageSetsOnTheShopDomainStayWithinTheJarsBound) {
    DemoSiteOptions options;
    options.companies = kCompanies;
    options.shop_cookies = 4;
    options.keep_alive_s = 30;
    DemoSite site(options);
    ASSERT_TRUE(site.start());
    ScratchDir scratch;
    CommandLine cmd = headless_command(site, kKeyword, kRegion, scratch.file("cookies.csv"));
    cmd.threads = "50";
    const HeadlessOutcome run = run_and_read(cmd);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(rows_by_id(run.csv), predicted_rows(site.directory(), kKeyword, kRegion, "", {}));

    std::size_t most = 0;
    for (const DemoSeenRequest& seen : site.recent_requests()) most = std::max(most, cookies_carried(seen));
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, kMaxCookiesPerDomain);
}

TEST(FaultMatrix, DamagedBodiesLoseWhatFollowsAZeroByteOnly) {
    for (const Scenario& s : {
             Scenario{"zero bytes", &DemoFaultRates::zero_byte},
             Scenario{"invalid GBK", &DemoFaultRates::bad_gbk},
             Scenario{"oversized header blocks", &DemoFaultRates::big_header},
         })
        run_scenario(s);
}

// Hostile pages just under the harvester's 32 MiB body cap: answers flooded
// with the block separator (millions of empty blocks), and company pages
// whose address runs 30 MiB. The rows are what they would be without them,
// with each long address cut to what a spreadsheet cell holds and counted,
// and the program's memory stays a small multiple of threads x 32 MiB. Peak
// RSS of the program with 4 threads over several runs (the test prints it):
// block floods 250-315 MiB, 30 MiB addresses 295-350 MiB, where copying
// every block and keeping whole fields took 1005 MiB and 888 MiB.
TEST(FaultMatrix, HostilePagesCostBoundedMemory) {
    for (const Scenario& s : {
             Scenario{"block floods", &DemoFaultRates::block_flood, 0, "60", 8000, false, "4", true},
             Scenario{"30 MiB addresses", &DemoFaultRates::long_address, 0, "60", 8000, false, "4", true},
         })
        run_scenario(s);
}

// A proxy that accepts every connection and then either holds it without a
// word or closes it at once. Bounded: 64 connections, stops when destroyed.
class SilentProxy {
public:
    explicit SilentProxy(bool close_at_once) : close_at_once_(close_at_once) {
        listener_ = testing::listen_on_loopback(port_);
        thread_ = std::thread([this] {
            while (!stop_ && accepted_ < 64) {
                if (!testing::readable(listener_, 50)) continue;
                const testing::Socket client = ::accept(listener_, nullptr, nullptr);
                if (client == testing::kNoSocket) continue;
                ++accepted_;
                if (close_at_once_) testing::close_socket(client);
                else held_.push_back(client);
            }
        });
    }
    ~SilentProxy() {
        stop_ = true;
        thread_.join();
        for (testing::Socket s : held_) testing::close_socket(s);
        testing::close_socket(listener_);
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int accepted() const { return accepted_.load(); }

private:
    const bool close_at_once_;
    testing::Socket listener_ = testing::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<testing::Socket> held_;  // the serving thread's alone until it is joined
    std::thread thread_;
};

// A proxy that refuses, holds or drops every connection: the site cannot be
// reached, which the run says (with the reason) and tells by its own exit
// status, not as an empty search; and it leaves an older file at --out as it
// was.
TEST(FaultMatrix, ServersThatRefuseNeverAnswerOrCloseAtOnceMakeTheSiteUnreachable) {
    struct {
        const char* what;
        int proxy;  // -1: refuses (nothing listens); 0: holds; 1: closes at once
        std::vector<std::string> reasons;  // any of these, as the peer's close arrives
        long retried;
        int connections;
    } cases[] = {
        {"refuses", -1, {"Couldn't connect to server"}, 2, 0},
        {"never answers", 0, {"no answer within 1 s"}, 0, 1},
        {"closes at once", 1,
         {"Server returned nothing (no headers, no data)", "Failure when receiving data from the peer"}, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<SilentProxy> proxy;
        std::string address = "127.0.0.1:1";
        if (c.proxy >= 0) address = proxy.emplace(c.proxy == 1).address();
        ScratchDir scratch;
        CommandLine cmd;
        cmd.mode = RunMode::Headless;
        cmd.keyword = kKeyword;
        cmd.region = kRegion;
        cmd.out = scratch.file("none.csv");
        std::ofstream(cmd.out, std::ios::binary) << "an older result\r\n";
        cmd.proxy = address;
        cmd.timeout = "1";
        HeadlessOutcome run;
        std::ostringstream printed;
        run.status = run_headless(cmd, printed, nullptr);
        run.out = printed.str();
        EXPECT_EQ(run.status, 4) << run.out;
        std::ifstream older(cmd.out, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older result\r\n");
        EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const std::string& reason) {
            return run.out.find("无法访问采集网站: " + reason + "\n") != std::string::npos;
        })) << run.out;
        EXPECT_EQ(run.out.find("没有采集结果"), std::string::npos) << run.out;
        const auto fetch = summary(run.out, "fetch");
        EXPECT_EQ(fetch.at("requests"), 1);
        EXPECT_EQ(fetch.at("failed"), 1);
        EXPECT_EQ(fetch.at("retried"), c.retried);
        if (proxy) {
            EXPECT_EQ(proxy->accepted(), c.connections);
        }
    }
}

}  // namespace
}  // namespace lanyi
