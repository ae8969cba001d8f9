/*
 * The demo site lives inside the returned DemoServer, so it runs as long as that pointer.
 */
#include "app/session/demo_server.h"

#include "demo/demo_site.h"
#include "demo/demo_site_main.h"

namespace lanyi {

namespace {

class SiteServer : public DemoServer {
public:
    DemoSite site;
};

}  // namespace

std::unique_ptr<DemoServer> start_demo_server(HttpFetcher& http, std::string& error) {
    auto server = std::make_unique<SiteServer>();
    if (!server->site.start()) {
        error = "the demo site could not start on 127.0.0.1";
        return nullptr;
    }
    // The fetcher is routed only after start succeeds, to the port the running site reports.
    http.set_default_proxy("127.0.0.1:" + std::to_string(server->site.port()));
    return server;
}

int run_demo_site(int argc, char** argv) { return run_demo_site_main(argc, argv); }

}  // namespace lanyi
