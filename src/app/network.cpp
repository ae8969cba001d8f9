#include "app/network.h"

#include "demo/demo_faults.h"

namespace lanyi {

Network::Network(const CommandLine& cmd) {
    if (cmd.demo) {
        if (!cmd.demo_in_process) demo_server_ = start_demo_server(http_, error_);
        if (!demo_server_ && error_.empty()) {
            const DemoSiteOptions site;  // the pages the demo site serves by default
            demo_pages_ = std::make_unique<DemoPageFetcher>(DemoDirectory(site.seed, site.companies));
        }
    } else if (!cmd.proxy.empty()) {
        http_.set_default_proxy(cmd.proxy);
    }
}

// The fetcher goes first (members are destroyed in reverse order), closing
// its kept connections, so the demo site stops without waiting for them.
Network::~Network() { abort(); }

PageFetcher& Network::fetcher() {
    if (demo_pages_) return *demo_pages_;
    return http_;
}

FetchStats Network::stats() const { return demo_pages_ ? demo_pages_->stats() : http_.stats(); }

void Network::abort() {
    http_.abort();
    if (demo_pages_) demo_pages_->abort();
}

}  // namespace lanyi
