/*
 * Runs the demo site as its own process: it parses the options that follow an optional leading
 * "--demo-site", blocks SIGINT and SIGTERM and ignores SIGPIPE before any server thread exists,
 * then starts a DemoSite. Once listening it prints the bound port, waits in sigwait for one of the
 * two signals, and stops the site before returning 0.
 */
#include "demo/demo_site_main.h"

#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo_options.h"
#include "demo/demo_site.h"

namespace lanyi {

namespace {

int usage_error(const std::string& message) {
    std::cerr << "demo site: " << message << "\n";
    return 2;
}

}  // namespace

int run_demo_site_main(int argc, char** argv) {
    int first = 1;
    if (argc > 1 && std::string_view(argv[1]) == "--demo-site") first = 2;
    DemoSiteOptions options;
    std::string error;
    if (!parse_demo_site_options(std::vector<std::string>(argv + first, argv + argc), options, error))
        return usage_error(error);

    // Every thread started from here on inherits the mask, so the signals
    // reach the sigwait below and nothing else.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A write to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    DemoSite site(options);
    if (!site.start()) {
        std::cerr << "demo site: cannot listen on 127.0.0.1:" << options.port << "\n";
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", site.port());
    // Flushed at once, because standard output sent to a pipe is buffered and the reader would
    // otherwise not see the port line while the process waits.
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    site.stop();
    return 0;
}

}  // namespace lanyi
