// DemoPageFetcher: the demo directory's pages answered in-process, without
// sockets: what --demo harvests where the build has no demo site server
// (Windows), and whoever wants the demo with no network at all.
//
// A fetch answers what the demo site answers as the proxy of any host: the
// same page for the same URL (routes of demo/demo_routes.h, pages of
// demo/demo_pages.h), with no latency and no faults. A verb other than GET or
// POST, or a URL no HTTP fetcher could send, fails as it would there.
//
// Threads: fetch(), abort() and stats() from any thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "demo/demo_directory.h"
#include "fetch/fetch.h"

namespace lanyi {

class DemoPageFetcher : public PageFetcher {
public:
    explicit DemoPageFetcher(DemoDirectory directory) : directory_(std::move(directory)) {}

    FetchResult fetch(const FetchRequest& request) override;

    // Every later fetch gives the empty body. Cannot be undone.
    void abort() { aborted_ = true; }
    FetchStats stats() const { return FetchStats{requests_.load(), failed_.load(), 0}; }

    const DemoDirectory& directory() const { return directory_; }

private:
    const DemoDirectory directory_;
    std::atomic<bool> aborted_{false};
    std::atomic<std::int64_t> requests_{0};
    std::atomic<std::int64_t> failed_{0};
};

}  // namespace lanyi
