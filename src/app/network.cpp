#include "app/network.h"

#include "app/run_setup.h"
#include "demo/demo_site.h"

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

Network::Network(const CommandLine& cmd)
    : fetcher_(site_hosts(site_config(cmd))), paced_(fetcher_, clock_, pace_settings(cmd)) {
    if (cmd.demo) {
        demo_ = std::make_unique<DemoSite>();
        if (!demo_->start()) {
            error_ = "the demo site could not start on 127.0.0.1";
            return;
        }
        fetcher_.set_default_proxy("127.0.0.1:" + std::to_string(demo_->port()));
    } else if (!cmd.proxy.empty()) {
        fetcher_.set_default_proxy(cmd.proxy);
    }
}

// The fetcher goes first (members are destroyed in reverse order), closing
// its kept connections, so the demo site stops without waiting for them.
Network::~Network() { abort(); }

void Network::abort() {
    paced_.abort();
    fetcher_.abort();
}

FetchStats Network::stats() const {
    FetchStats stats = fetcher_.stats();
    stats.throttled = paced_.throttled();
    return stats;
}

}  // namespace lanyi
