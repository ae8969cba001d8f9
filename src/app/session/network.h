// The fetcher for one run of the program, routed as the command line says:
// through --proxy; with --demo through the demo site on 127.0.0.1 where the
// build has one (app/session/demo_server.h), otherwise, and with --demo-in-process,
// from the demo pages answered in-process, without sockets. Its redirects
// stay on the site's hosts (--search-host, --shop-suffix).
// Owns the demo site; abort() ends every fetch at once (program exit).
#pragma once

#include <memory>
#include <string>

#include "app/cli/command_line.h"
#include "app/session/demo_server.h"
#include "demo/demo_fetcher.h"
#include "fetch/http_fetcher.h"
#include "fetch/paced_fetcher.h"

namespace lanyi {

class Network {
public:
    explicit Network(const CommandLine& cmd);
    ~Network();

    // What the harvest fetches through: the pace over the HTTP fetcher or
    // the in-process demo pages.
    PageFetcher& fetcher() { return *paced_; }
    FetchStats stats() const;
    // Empty when set up; otherwise why the demo site could not start.
    const std::string& error() const { return error_; }
    void abort();
    // The cap on requests a second (0: none), changed while the program runs.
    void set_rate(double requests_per_second) { paced_->set_requests_per_second(requests_per_second); }
    double rate() const { return paced_->requests_per_second(); }

private:
    std::unique_ptr<DemoServer> demo_server_;
    std::unique_ptr<DemoPageFetcher> demo_pages_;
    HttpFetcher http_;
    SteadyPaceClock clock_;
    std::unique_ptr<PacedFetcher> paced_;  // over demo_pages_ or http_
    std::string error_;
};

}  // namespace lanyi
