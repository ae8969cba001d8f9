#include "app/session/network.h"

#include "app/session/run_setup.h"
#include "demo/demo_faults.h"

namespace lanyi {

namespace {

// Redirects may lead only to the directory site's own hosts.
SiteHosts site_hosts(const SiteConfig& site) {
    SiteHosts hosts;
    hosts.add_host(site.search_host.view()).add_suffix(site.shop_suffix.view());
    return hosts;
}

PaceSettings pace_settings(const CommandLine& cmd) {
    PaceSettings settings;
    settings.requests_per_second = cmd.rate.value_or(0);
    return settings;
}

}  // namespace

Network::Network(const CommandLine& cmd) : http_(site_hosts(site_config(cmd))) {
    if (cmd.demo) {
        if (!cmd.demo_in_process) demo_server_ = start_demo_server(http_, error_);
        if (!demo_server_ && error_.empty()) {
            const DemoSiteOptions site;  // the pages the demo site serves by default
            demo_pages_ = std::make_unique<DemoPageFetcher>(DemoDirectory(site.seed, site.companies));
        }
    } else if (!cmd.proxy.empty()) {
        http_.set_default_proxy(cmd.proxy);
    }
    PageFetcher& inner = demo_pages_ ? static_cast<PageFetcher&>(*demo_pages_) : http_;
    paced_ = std::make_unique<PacedFetcher>(inner, clock_, pace_settings(cmd));
}

// The fetcher goes first (members are destroyed in reverse order), closing
// its kept connections, so the demo site stops without waiting for them.
Network::~Network() { abort(); }

void Network::abort() {
    if (paced_) paced_->abort();
    http_.abort();
    if (demo_pages_) demo_pages_->abort();
}

FetchStats Network::stats() const {
    FetchStats stats = demo_pages_ ? demo_pages_->stats() : http_.stats();
    stats.throttled = paced_->throttled();
    return stats;
}

}  // namespace lanyi
