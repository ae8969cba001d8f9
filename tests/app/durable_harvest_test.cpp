// Harvests that survive: whole headless harvests against the demo site that
// are killed and resumed, retried once the site heals, throttled, and fed
// companies they have seen before. The demo site counts every request, so a
// test sees what was fetched twice.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "contacts/contact_job.h"
#include "demo_harvest.h"
#include "harvest/harvest.h"
#include "journal/harvest_records.h"
#include "search/company_search.h"
#include "text/code_page.h"

namespace lanyi {
namespace {

using namespace testing_support;
using Counts = std::map<std::string, int>;

const char* const kKeyword = "led";
const char* const kRegion = "广东省:广州市";

// The request the site counts for a URL the harvester fetches.
std::string counted(const GbkText& url) {
    const std::string text = url.str();
    const std::size_t host_at = text.find("://") + 3;
    const std::size_t path_at = text.find('/', host_at);
    return "GET " + text.substr(host_at, path_at - host_at) + " " + text.substr(path_at);
}

std::string search_request() {
    return counted(search_url(SiteConfig{}, utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion)));
}

std::vector<std::string> page_requests(int page) {
    const SiteConfig site;
    return {counted(result_page_url(site, utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), page, false)),
            counted(result_page_url(site, utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), page, true))};
}

std::string company_request(const std::string& id) { return counted(company_page_url(SiteConfig{}, GbkText(id))); }

bool is_result_page(const std::string& request) { return request.find("&ee=") != std::string::npos; }
bool is_company_page(const std::string& request) { return request.find("/shop/company.html") != std::string::npos; }

int count_if(const Counts& counts, const std::function<bool(const std::string&)>& which) {
    int n = 0;
    for (const auto& [request, times] : counts) n += which(request) ? times : 0;
    return n;
}

Counts minus(const Counts& after, const Counts& before) {
    Counts out;
    for (const auto& [request, times] : after) {
        const auto it = before.find(request);
        const int earlier = it == before.end() ? 0 : it->second;
        if (times > earlier) out[request] = times - earlier;
    }
    return out;
}

// The program itself, as a user starts it, with its output in files.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& folder)
        : out_(folder + "/stdout.txt"), err_(folder + "/stderr.txt") {
        // Everything the child needs is made before the fork: it only opens,
        // duplicates and executes.
        std::vector<std::string> argv_text{LANYI_HARVESTER};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : argv_text) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string err_path = err_;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool running() {
        if (status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
        status_ = status;
        return false;
    }
    void signal(int number) { ::kill(pid_, number); }
    // The raw wait status, waiting at most two minutes.
    int wait() {
        for (int i = 0; i < 12000 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (running()) {
            ADD_FAILURE() << "the harvest did not end";
            signal(SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            status_ = status;
        }
        return *status_;
    }
    std::string output() const { return read_text(out_); }
    std::string errors() const { return read_text(err_); }

private:
    static std::string read_text(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string out_, err_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class DurableHarvest : public ::testing::Test {
protected:
    void start_site(DemoSiteOptions options) {
        site_ = std::make_unique<DemoSite>(options);
        ASSERT_TRUE(site_->start());
    }
    std::vector<std::string> args(const std::string& csv, std::vector<std::string> more = {}) const {
        std::vector<std::string> a{"--headless", "--keyword", kKeyword, "--region", kRegion,
                                   "--out", scratch_.file(csv), "--proxy",
                                   "127.0.0.1:" + std::to_string(site_->port())};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    std::map<std::string, CsvRow> predicted() const {
        return predicted_rows(site_->directory(), kKeyword, kRegion, "", {});
    }
    // The CSV's rows, checked numbered 1..n.
    std::map<std::string, CsvRow> exported(const std::string& csv) const {
        std::vector<CsvRow> rows;
        EXPECT_TRUE(read_export(scratch_.file(csv), rows)) << csv;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], std::to_string(i + 1));
        return rows_by_id(rows);
    }
    std::string file_text(const std::string& name) const {
        std::ifstream in(scratch_.file(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Starts the program and sends it `number` once `now` holds for the
    // site's request counts; false when the run ended first.
    bool signal_when(Program& program, int number, const std::function<bool(const Counts&)>& now) {
        for (int i = 0; i < 20000 && program.running(); ++i) {
            if (now(site_->request_counts())) {
                program.signal(number);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Runs the program to its end, in-process; its stdout.
    HeadlessOutcome run(const std::string& csv, std::vector<std::string> more = {}) const {
        std::vector<std::string> a = args(csv, std::move(more));
        const ParseResult parsed = parse_command_line(a);
        EXPECT_TRUE(parsed.command) << parsed.error;
        return run_and_read(*parsed.command);
    }

    ScratchDir scratch_;
    std::unique_ptr<DemoSite> site_;
};

// Killed while the result pages are fetched, and again while the company
// pages are; --resume then fetches what the journal does not hold, and only
// what was in flight at the kill a second time.
TEST_F(DurableHarvest, KilledInEachPhaseAndResumedEndsWithTheSameRows) {
    constexpr int kThreads = 3;
    struct Case {
        const char* phase;
        std::function<bool(const Counts&)> kill_now;
    };
    const Case cases[] = {
        {"result pages", [](const Counts& c) { return count_if(c, is_result_page) >= 10; }},
        {"company pages", [](const Counts& c) { return count_if(c, is_company_page) >= 120; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        DemoSiteOptions options;
        options.companies = 300;  // fifteen result pages
        options.latency_ms = 40;
        options.seed = 11;
        start_site(options);
        const std::string csv = std::string("killed-") + (c.phase[0] == 'r' ? "r" : "c") + ".csv";
        {
            Program program(args(csv, {"--threads", std::to_string(kThreads)}), scratch_.file(""));
            bool killed = false;
            for (int i = 0; i < 20000 && program.running(); ++i) {
                if (c.kill_now(site_->request_counts())) {
                    program.signal(SIGKILL);
                    killed = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(killed) << "the harvest ended before its kill";
            const int status = program.wait();
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        }
        EXPECT_FALSE(std::filesystem::exists(scratch_.file(csv)));
        const Counts at_kill = site_->request_counts();

        Program resumed({"--headless", "--resume", "--out", scratch_.file(csv), "--proxy",
                         "127.0.0.1:" + std::to_string(site_->port()), "--threads", std::to_string(kThreads)},
                        scratch_.file(""));
        const int status = resumed.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << resumed.output();
        EXPECT_EQ(exported(csv), predicted());

        const Counts all = site_->request_counts();
        std::set<std::string> twice;
        for (const auto& [request, times] : all) {
            EXPECT_LE(times, 2) << request;
            if (times > 1) twice.insert(request);
        }
        EXPECT_EQ(all.at(search_request()), 1);  // the totals come from the journal
        // Each worker had at most one page in flight, and at most one more
        // done in the journal's last 20 ms before the kill (each request
        // takes 40 ms), not written yet: a result page is two requests.
        EXPECT_LE(twice.size(), std::size_t{4 * kThreads});
        for (const std::string& request : twice) EXPECT_EQ(at_kill.count(request), 1u) << request;
        const auto summary_line = summary(resumed.output(), "harvest");
        EXPECT_EQ(summary_line.at("failed_pages"), 0);
        EXPECT_EQ(summary_line.at("duplicates"), 0);
        site_.reset();
        std::filesystem::remove(scratch_.file(csv));
        std::filesystem::remove(scratch_.file(csv) + ".journal");
    }
}

// A site that answers some pages with HTTP 500 on their first request only:
// the first run lists them as failed, --retry-failed fetches exactly those
// again (and the company pages of the companies they list), and the list is
// whole.
TEST_F(DurableHarvest, RetryFailedFetchesOnlyWhatFailedOnceTheSiteHeals) {
    DemoSiteOptions options;
    options.companies = 120;  // six result pages
    options.faults.server_error = 0.1;
    options.fault_attempts = 1;
    const auto faulted = [&options](const std::string& request) {
        const std::size_t host_at = request.find(' ') + 1, target_at = request.find(' ', host_at) + 1;
        return demo_fault_for(options, "GET", request.substr(host_at, target_at - host_at - 1),
                              request.substr(target_at)) != DemoFault::None;
    };
    // A seed whose search answer is clean and whose faults hit both kinds of page.
    std::set<int> failed_pages;
    std::set<std::string> failed_companies;
    for (options.seed = 1; options.seed < 300; ++options.seed) {
        failed_pages.clear();
        failed_companies.clear();
        const DemoDirectory directory(options.seed, options.companies);
        for (int p = 1; p <= directory.page_count(); ++p)
            for (const std::string& request : page_requests(p))
                if (faulted(request)) failed_pages.insert(p);
        for (const DemoCompany& company : directory.companies(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion)))
            if (faulted(company_request(company.id.str()))) failed_companies.insert(company.id.str());
        // A company first seen on the retried page would meet its own first
        // (faulting) attempt only then.
        bool first_seen_clean = true;
        for (int p : failed_pages)
            for (const DemoCompany& company : directory.page(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), p))
                first_seen_clean = first_seen_clean && !failed_companies.count(company.id.str());
        if (!faulted(search_request()) && !failed_pages.empty() && !failed_companies.empty() && first_seen_clean)
            break;
    }
    ASSERT_FALSE(failed_pages.empty());
    start_site(options);

    const HeadlessOutcome first = run("retry.csv");
    ASSERT_EQ(first.status, 7) << first.out;  // partial
    const auto first_line = summary(first.out, "harvest");
    EXPECT_EQ(first_line.at("failed_pages"), static_cast<long>(failed_pages.size())) << first.out;
    EXPECT_LT(first.csv.size(), predicted().size());
    const Counts after_first = site_->request_counts();

    const HeadlessOutcome retry = run("retry.csv", {"--retry-failed"});
    ASSERT_EQ(retry.status, 0) << retry.out;
    EXPECT_EQ(exported("retry.csv"), predicted());
    const auto retry_line = summary(retry.out, "harvest");
    EXPECT_EQ(retry_line.at("failed_pages"), 0) << retry.out;
    EXPECT_EQ(retry_line.at("failed_companies"), 0) << retry.out;

    Counts expected;
    const DemoDirectory& directory = site_->directory();
    for (int p : failed_pages) {
        for (const std::string& request : page_requests(p)) expected[request] = 1;
        // Companies first listed by a page that failed are new to the retry.
        for (const DemoCompany& company : directory.page(utf8_to_gbk(kKeyword), utf8_to_gbk(kRegion), p))
            if (!first.csv.empty() && !rows_by_id(first.csv).count(gbk_to_utf8(company.id)))
                expected[company_request(company.id.str())] = 1;
    }
    for (const std::string& id : failed_companies) expected[company_request(id)] = 1;
    EXPECT_EQ(minus(site_->request_counts(), after_first), expected);
}

// A batch killed while its second search fetches result pages, then resumed:
// the first search is replayed from the journal (none of its pages fetched
// again, nor the second's query), and the list is an uninterrupted batch's:
// each company once, as the search that found it first lists it.
TEST_F(DurableHarvest, ABatchKilledInItsSecondSearchAndResumedEndsWithTheSameRows) {
    DemoSiteOptions options;
    options.companies = 80;  // four result pages a search, two for each of two workers
    options.latency_ms = 20;
    options.seed = 11;
    start_site(options);
    const std::string searches = scratch_.file("searches.txt");
    const std::pair<const char*, const char*> tasks[] = {
        {"led", kRegion}, {"照明", kRegion}, {"led", "广东省:深圳市"}};
    std::map<std::string, CsvRow> expected;
    long duplicates = 0;
    {
        std::ofstream file(searches, std::ios::binary);
        for (const auto& [keyword, region] : tasks) {
            file << keyword << "\t" << region << "\n";
            for (auto& [id, row] : predicted_rows(site_->directory(), keyword, region, "", {}))
                duplicates += expected.emplace(id, row).second ? 0 : 1;
        }
    }
    ASSERT_GT(duplicates, 0);
    const auto batch_args = [&](const std::string& csv, const char* mode) {
        return std::vector<std::string>{"--headless", mode, searches, "--out", scratch_.file(csv), "--threads", "3",
                                        "--proxy", "127.0.0.1:" + std::to_string(site_->port())};
    };
    const auto request = [](const char* keyword, int page) {
        const GbkText k = utf8_to_gbk(keyword), r = utf8_to_gbk(kRegion);
        return page == 0 ? counted(search_url(SiteConfig{}, k, r)) : counted(result_page_url(SiteConfig{}, k, r, page, false));
    };

    {
        Program program(batch_args("killed.csv", "--batch"), scratch_.file(""));
        // Page 2 goes out once page 1 is done (its worker's first), by
        // when the second search's totals are in the journal.
        ASSERT_TRUE(signal_when(program, SIGKILL, [&](const Counts& now) {
            return now.count(request("照明", 2)) > 0;
        })) << "the batch ended before its kill";
        program.wait();
    }
    const Counts at_kill = site_->request_counts();
    ASSERT_EQ(at_kill.count(request("led", 1)), 1u);

    Program resumed({"--headless", "--resume", "--out", scratch_.file("killed.csv"), "--threads", "3", "--proxy",
                     "127.0.0.1:" + std::to_string(site_->port())},
                    scratch_.file(""));
    ASSERT_EQ(resumed.wait(), 0) << resumed.output() << resumed.errors();
    EXPECT_EQ(exported("killed.csv"), expected);
    EXPECT_EQ(summary(resumed.output(), "harvest").at("duplicates"), duplicates);
    const Counts again = minus(site_->request_counts(), at_kill);
    for (int page = 0; page <= 4; ++page) EXPECT_EQ(again.count(request("led", page)), 0u) << page;
    EXPECT_EQ(again.count(request("照明", 0)), 0u);
}

// --retry-failed goes through every search of a batch: pages and companies
// that failed in either of two searches are fetched again, and the list is
// whole.
TEST_F(DurableHarvest, RetryFailedCoversEverySearchOfABatch) {
    DemoSiteOptions options;
    options.companies = 60;
    options.faults.server_error = 0.08;
    options.fault_attempts = 1;
    const char* const keywords[] = {"led", "照明"};
    const auto faulted = [&options](const std::string& request) {
        const std::size_t host_at = request.find(' ') + 1, target_at = request.find(' ', host_at) + 1;
        return demo_fault_for(options, "GET", request.substr(host_at, target_at - host_at - 1),
                              request.substr(target_at)) != DemoFault::None;
    };
    // A seed whose queries answer and whose faults hit a result page of each
    // search; a company on a faulted page is not faulted itself.
    for (options.seed = 1; options.seed < 2000; ++options.seed) {
        const DemoDirectory directory(options.seed, options.companies);
        bool fits = true;
        for (const char* keyword : keywords) {
            const GbkText k = utf8_to_gbk(keyword), r = utf8_to_gbk(kRegion);
            bool page_faulted = false;
            for (int p = 1; p <= directory.page_count(); ++p) {
                const bool hit = faulted(counted(result_page_url(SiteConfig{}, k, r, p, false))) ||
                                 faulted(counted(result_page_url(SiteConfig{}, k, r, p, true)));
                page_faulted = page_faulted || hit;
                for (const DemoCompany& company : directory.page(k, r, p))
                    fits = fits && !(hit && faulted(company_request(company.id.str())));
            }
            fits = fits && page_faulted && !faulted(counted(search_url(SiteConfig{}, k, r)));
        }
        if (fits) break;
    }
    ASSERT_LT(options.seed, 2000u);
    start_site(options);
    std::map<std::string, CsvRow> expected;
    for (const char* keyword : keywords)
        for (auto& [id, row] : predicted_rows(site_->directory(), keyword, kRegion, "", {})) expected.emplace(id, row);
    const std::string csv = scratch_.file("retried.csv");
    const auto run_batch = [&](std::vector<std::string> more) {
        std::vector<std::string> a{"--headless", "--keyword", keywords[0], "--keyword", keywords[1], "--region",
                                   kRegion, "--out", csv, "--proxy", "127.0.0.1:" + std::to_string(site_->port())};
        a.insert(a.end(), more.begin(), more.end());
        const ParseResult parsed = parse_command_line(a);
        EXPECT_TRUE(parsed.command) << parsed.error;
        return run_and_read(*parsed.command);
    };
    const HeadlessOutcome first = run_batch({});
    ASSERT_EQ(first.status, 7) << first.out;
    EXPECT_GE(summary(first.out, "harvest").at("failed_pages"), 2) << first.out;
    EXPECT_EQ(first.out.find(" failed=0\n"), std::string::npos) << first.out;  // both searches lost a page

    const HeadlessOutcome retried = run_batch({"--retry-failed"});
    ASSERT_EQ(retried.status, 0) << retried.out;
    EXPECT_EQ(exported("retried.csv"), expected);
    EXPECT_EQ(summary(retried.out, "harvest").at("failed_pages"), 0) << retried.out;
    EXPECT_EQ(summary(retried.out, "harvest").at("failed_companies"), 0) << retried.out;
}

// Each result page after the first lists two companies of the page before
// it again: each company gets one row and one company page fetch.
TEST_F(DurableHarvest, ACompanyListedTwiceGetsOneRowAndOneFetch) {
    DemoSiteOptions options;
    options.companies = 100;  // five result pages
    options.repeated_listings = 2;
    start_site(options);
    const HeadlessOutcome run = this->run("twice.csv");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(exported("twice.csv"), predicted());
    EXPECT_EQ(summary(run.out, "harvest").at("duplicates"), 8);
    for (const auto& [request, times] : site_->request_counts()) EXPECT_EQ(times, 1) << request;
    EXPECT_EQ(count_if(site_->request_counts(), is_company_page), 100);
}

// One request in five is answered 429 with "Retry-After: 1" the first time:
// the harvest waits, asks again and loses nothing.
TEST_F(DurableHarvest, A429IsWaitedForAndNothingIsLost) {
    DemoSiteOptions options;
    options.companies = 40;
    options.faults.throttle = 0.2;
    options.fault_attempts = 1;
    options.retry_after_s = 1;
    options.seed = 5;
    start_site(options);
    const HeadlessOutcome run = this->run("throttled.csv", {"--threads", "4"});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(exported("throttled.csv"), predicted());
    int throttled = 0;
    for (const auto& [request, times] : site_->request_counts()) {
        const std::size_t host_at = request.find(' ') + 1, target_at = request.find(' ', host_at) + 1;
        const bool faulted = demo_fault_for(options, "GET", request.substr(host_at, target_at - host_at - 1),
                                            request.substr(target_at)) == DemoFault::Throttle;
        EXPECT_EQ(times, faulted ? 2 : 1) << request;
        throttled += faulted;
    }
    ASSERT_GT(throttled, 0);
    const auto fetch = summary(run.out, "fetch");
    EXPECT_GE(fetch.at("throttled"), throttled);
    EXPECT_EQ(summary(run.out, "harvest").at("failed_companies"), 0);
}

// Companies of an earlier export are left out, and their pages not fetched.
TEST_F(DurableHarvest, KnownCompaniesAreLeftOut) {
    DemoSiteOptions options;
    options.companies = 60;
    start_site(options);
    const std::map<std::string, CsvRow> all = predicted();
    std::map<std::string, CsvRow> known, rest;
    for (const auto& [id, row] : all) ((known.size() < 15 ? known : rest))[id] = row;
    {
        std::ofstream earlier(scratch_.file("earlier.csv"), std::ios::binary);
        earlier << "\xEF\xBB\xBF" << "序,ID,公司名\r\n";
        int n = 0;
        for (const auto& [id, row] : known) earlier << ++n << "," << id << ",x\r\n";
    }
    const HeadlessOutcome run = this->run("new.csv", {"--known", scratch_.file("earlier.csv")});
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(exported("new.csv"), rest);
    EXPECT_EQ(summary(run.out, "harvest").at("known"), 15);
    const Counts counts = site_->request_counts();
    for (const auto& [id, row] : known) EXPECT_EQ(counts.count(company_request(id)), 0u) << id;

    const HeadlessOutcome missing = this->run("none.csv", {"--known", scratch_.file("absent.csv")});
    EXPECT_EQ(missing.status, 2);
}

// SIGINT or SIGTERM: the harvest stops, the list so far is written, the exit
// status says so, no temporary file stays, and --resume finishes the list.
TEST_F(DurableHarvest, InterruptedRunsWriteWhatTheyHaveAndResume) {
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        DemoSiteOptions options;
        options.companies = 200;
        options.latency_ms = 30;
        start_site(options);
        const std::string csv = number == SIGINT ? "int.csv" : "term.csv";
        {
            Program program(args(csv, {"--threads", "3"}), scratch_.file(""));
            bool signalled = false;
            for (int i = 0; i < 20000 && program.running(); ++i) {
                if (count_if(site_->request_counts(), is_company_page) >= 40) {
                    program.signal(number);
                    signalled = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_TRUE(signalled);
            const int status = program.wait();
            ASSERT_TRUE(WIFEXITED(status)) << program.output();
            EXPECT_EQ(WEXITSTATUS(status), 5) << program.output();
            EXPECT_NE(program.output().find("harvest: "), std::string::npos) << program.output();
            EXPECT_NE(program.output().find("到 " + scratch_.file(csv) + "\n"), std::string::npos)
                << program.output();
        }
        // The list as it stood: every company found so far, some with their contacts.
        const std::map<std::string, CsvRow> partial = exported(csv), all = predicted();
        std::size_t complete = 0;
        for (const auto& [id, row] : partial) {
            ASSERT_TRUE(all.count(id)) << id;
            complete += all.at(id) == row;
        }
        EXPECT_GT(complete, 0u);
        EXPECT_LT(complete, all.size());
        for (const auto& entry : std::filesystem::directory_iterator(scratch_.file("")))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

        const HeadlessOutcome resumed = run(csv, {"--resume"});
        ASSERT_EQ(resumed.status, 0) << resumed.out;
        EXPECT_EQ(exported(csv), predicted());
        site_.reset();
    }
}

// A finished harvest resumed is only exported again; a missing journal is
// said so.
TEST_F(DurableHarvest, AFinishedJournalIsOnlyExportedAgain) {
    DemoSiteOptions options;
    options.companies = 50;
    start_site(options);
    ASSERT_EQ(run("done.csv").status, 0);
    const std::int64_t served = site_->requests_served();
    std::filesystem::remove(scratch_.file("done.csv"));
    const HeadlessOutcome again = run("done.csv", {"--resume"});
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(exported("done.csv"), predicted());
    EXPECT_EQ(site_->requests_served(), served);
    EXPECT_EQ(summary(again.out, "contacts").at("rows"), 50);

    EXPECT_EQ(run("other.csv", {"--resume"}).status, 6);
}


// The site goes away while the company pages are fetched: the run notices
// after a handful of failures (not one company after another at the pace of
// the time-outs), keeps the companies it could not fetch as failed rows (not
// valid), says so and exits 7; --retry-failed once the site is back ends with
// the rows of a run that was never cut.
TEST_F(DurableHarvest, ASiteThatGoesAwayStopsTheRunAndRetryFailedFinishesIt) {
    constexpr int kThreads = 4;
    DemoSiteOptions options;
    options.companies = 200;
    options.latency_ms = 20;
    options.seed = 3;
    start_site(options);
    const std::string csv = "gone.csv";
    Program program(args(csv, {"--threads", std::to_string(kThreads)}), scratch_.file(""));
    bool stopped = false;
    for (int i = 0; i < 20000 && program.running() && !stopped; ++i) {
        if (count_if(site_->request_counts(), is_company_page) >= 40) {
            site_->stop();
            stopped = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(stopped) << "the harvest ended before the site went away";
    const int status = program.wait();
    ASSERT_TRUE(WIFEXITED(status)) << program.output();
    EXPECT_EQ(WEXITSTATUS(status), 7) << program.output() << program.errors();
    EXPECT_NE(program.errors().find("采集网站无法访问（"), std::string::npos) << program.errors();
    EXPECT_NE(program.errors().find("家公司未采集，网站恢复后可用“重新采集失败项”继续。"), std::string::npos)
        << program.errors();

    const auto harvest = summary(program.output(), "harvest");
    const auto contacts = summary(program.output(), "contacts");
    // Stopped by a run of failures over the workers, not by failing the
    // rest one by one.
    EXPECT_GT(harvest.at("failed_companies"), 0);
    EXPECT_LE(harvest.at("failed_companies"), 2 * kThreads + 8) << program.output();
    EXPECT_LT(contacts.at("processed"), 200);
    EXPECT_EQ(contacts.at("valid") + contacts.at("filtered") + harvest.at("failed_companies"),
              contacts.at("processed"));
    // Every company listed, those not fetched without contacts, and the
    // export says how many.
    const std::map<std::string, CsvRow> partial = exported(csv), all = predicted();
    EXPECT_EQ(partial.size(), all.size());
    EXPECT_EQ(contacts.at("rows"), 200);
    const long not_fetched = 200 - contacts.at("valid") - contacts.at("filtered");
    EXPECT_NE(program.output().find("已导出 200 条（其中 " + std::to_string(not_fetched) + " 条未能采集联系方式）到 "),
              std::string::npos)
        << program.output();

    start_site(options);
    const HeadlessOutcome retry = run(csv, {"--retry-failed", "--threads", std::to_string(kThreads)});
    ASSERT_EQ(retry.status, 0) << retry.out;
    EXPECT_EQ(exported(csv), predicted());
    EXPECT_EQ(retry.out.find("未能采集联系方式"), std::string::npos) << retry.out;
}

// Every company page answers 503 with a Retry-After: each is asked again
// after the wait, then the run stops as for a site that went away, with
// nothing counted valid, and exits 7.
TEST_F(DurableHarvest, CompanyPagesThatStayUnavailableEndTheRunBounded) {
    constexpr int kThreads = 4;
    DemoSiteOptions options;
    options.companies = 20;
    options.company_pages_unavailable = true;
    options.retry_after_s = 1;
    start_site(options);
    const HeadlessOutcome run = this->run("unavailable.csv", {"--threads", std::to_string(kThreads)});
    EXPECT_EQ(run.status, 7) << run.out;
    const auto contacts = summary(run.out, "contacts");
    EXPECT_EQ(contacts.at("valid"), 0);
    EXPECT_EQ(contacts.at("filtered"), 0);
    EXPECT_GT(summary(run.out, "harvest").at("failed_companies"), 0);
    // A few rounds of the workers, each page asked at most four times; not
    // every company waited for in turn.
    EXPECT_LT(count_if(site_->request_counts(), is_company_page), 4 * 20);
    EXPECT_LE(count_if(site_->request_counts(), is_company_page), 4 * (2 * kThreads)) << run.out;
    // The companies stay listed, without contacts.
    EXPECT_EQ(exported("unavailable.csv").size(), 20u);
}

// Stopped in its first moments, by SIGINT or SIGHUP, before the site gave a
// row: exit 5, and the older file at --out stays as it was. A resume
// that gets nothing from a site that has gone leaves the older (partial)
// file too, and says the run is partial.
TEST_F(DurableHarvest, InterruptedAndFailedRunsKeepTheOlderFile) {
    DemoSiteOptions options;
    options.companies = 60;
    options.latency_ms = 400;
    start_site(options);
    for (int number : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const std::string csv = number == SIGINT ? "early-int.csv" : "early-hup.csv";
        { std::ofstream(scratch_.file(csv), std::ios::binary) << "an older result\r\n"; }
        Program program(args(csv, {"--no-journal"}), scratch_.file(""));
        // While the search's first answer is on its way.
        const int before = count_if(site_->request_counts(), [](const std::string&) { return true; });
        ASSERT_TRUE(signal_when(program, number, [before](const Counts& c) {
            return count_if(c, [](const std::string&) { return true; }) > before;
        }));
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status)) << program.output();
        EXPECT_EQ(WEXITSTATUS(status), 5) << program.output() << program.errors();
        EXPECT_EQ(file_text(csv), "an older result\r\n");
        EXPECT_NE(program.output().find("fetch: "), std::string::npos) << program.output();
    }

    site_.reset();
    options.latency_ms = 10;
    start_site(options);
    const std::string csv = "resumed.csv";
    {
        Program program(args(csv, {"--threads", "2"}), scratch_.file(""));
        ASSERT_TRUE(signal_when(program, SIGINT, [](const Counts& c) { return count_if(c, is_company_page) >= 10; }));
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << program.output();
    }
    const std::string partial = file_text(csv);
    ASSERT_FALSE(partial.empty());
    site_->stop();
    const HeadlessOutcome resumed = run(csv, {"--resume"});
    EXPECT_EQ(resumed.status, 7) << resumed.out;
    EXPECT_EQ(file_text(csv), partial);
}

// A signal as the export ends, or just after: the run still ends by itself,
// with its summary lines, and with 0 when the export completed.
TEST_F(DurableHarvest, ASignalAroundTheExportKeepsTheSummary) {
    DemoSiteOptions options;
    options.companies = 40;
    start_site(options);
    for (int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(number);
        const std::string csv = number == SIGTERM ? "term-export.csv" : "int-export.csv";
        Program program(args(csv, {"--threads", "4"}), scratch_.file(""));
        // Once every company page was served, the export comes next.
        const bool signalled =
            signal_when(program, number, [](const Counts& c) { return count_if(c, is_company_page) >= 40; });
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal";
        const int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 0 || code == 5) << code;
        EXPECT_NE(program.output().find("contacts: "), std::string::npos) << program.output();
        if (code == 0 || !signalled) {
            EXPECT_EQ(exported(csv), predicted());
        }
        site_->stop();
        site_.reset();
        start_site(options);
    }
}

}  // namespace
}  // namespace lanyi
