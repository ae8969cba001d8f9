/*
 * Builds with no demo server: starting one always yields null.
 */
#include "app/demo_server.h"

namespace lanyi {

std::unique_ptr<DemoServer> start_demo_server(HttpFetcher&, std::string&) { return nullptr; }

}  // namespace lanyi
