// The demo site server that --demo harvests through, where the build has
// one: the site on 127.0.0.1 with the HTTP fetcher routed to it as its proxy
// (demo_server_site.cpp, Linux). A build without it (demo_server_none.cpp,
// Windows: the site's HTTP library is Linux only) serves the demo pages
// in-process instead (app/session/network.h).
#pragma once

#include <memory>
#include <string>

#include "fetch/http_fetcher.h"

namespace lanyi {

class DemoServer {
public:
    virtual ~DemoServer() = default;
};

// Starts the server and routes `http` to it. Null when the build has none
// (`error` left empty) or it could not start (`error` says why).
std::unique_ptr<DemoServer> start_demo_server(HttpFetcher& http, std::string& error);

// --demo-site: serves the demo site until stopped; returns the program's
// status (2, with a message, in a build without the server).
int run_demo_site(int argc, char** argv);

}  // namespace lanyi
