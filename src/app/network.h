// The fetcher for one run of the program, routed as the command line says:
// through --proxy, or through the in-process demo site with --demo; its
// redirects stay on the site's hosts (--search-host, --shop-suffix).
// Owns the demo site; abort() ends every fetch at once (program exit).
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "fetch/curl_fetcher.h"
#include "fetch/paced_fetcher.h"

namespace lanyi {

class DemoSite;

class Network {
public:
    explicit Network(const CommandLine& cmd);
    ~Network();

    // What the harvest fetches through: the pace over the HTTP fetcher.
    PageFetcher& fetcher() { return paced_; }
    FetchStats stats() const;
    // Empty when set up; otherwise why the demo site could not start.
    const std::string& error() const { return error_; }
    void abort();
    // The cap on requests a second (0: none), changed while the program runs.
    void set_rate(double requests_per_second) { paced_.set_requests_per_second(requests_per_second); }
    double rate() const { return paced_.requests_per_second(); }

private:
    std::unique_ptr<DemoSite> demo_;
    CurlFetcher fetcher_;
    SteadyPaceClock clock_;
    PacedFetcher paced_;
    std::string error_;
};

}  // namespace lanyi
