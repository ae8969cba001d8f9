/*
 * Without the site server, start_demo_server returns null and leaves the error empty. --demo-site
 * prints why and returns 2.
 */
#include "app/session/demo_server.h"

#include <cstdio>

namespace lanyi {

std::unique_ptr<DemoServer> start_demo_server(HttpFetcher&, std::string&) { return nullptr; }

int run_demo_site(int, char**) {
    std::fputs("lanyi-harvester: the demo site server is not part of this program;\n"
               "--demo harvests the demo pages in-process\n",
               stderr);
    return 2;
}

}  // namespace lanyi
