// The fetcher for one run of the program, routed as the command line says:
// through --proxy; with --demo through the demo site on 127.0.0.1 where the
// build has one (app/demo_server.h), otherwise, and with --demo-in-process,
// from the demo pages answered in-process, without sockets. Its redirects
// stay on the site's hosts (--search-host, --shop-suffix).
// Owns the demo site; abort() ends every fetch at once (program exit).
#pragma once

#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/demo_server.h"
#include "demo/demo_fetcher.h"
#include "fetch/http_fetcher.h"

namespace lanyi {

class Network {
public:
    explicit Network(const CommandLine& cmd);
    ~Network();

    // What the harvest fetches through.
    PageFetcher& fetcher();
    FetchStats stats() const;
    // Empty when set up; otherwise why the demo site could not start.
    const std::string& error() const { return error_; }
    void abort();

private:
    std::unique_ptr<DemoServer> demo_server_;
    std::unique_ptr<DemoPageFetcher> demo_pages_;
    HttpFetcher http_;
    std::string error_;
};

}  // namespace lanyi
