// CurlFetcher: the PageFetcher that speaks HTTP, over libcurl.
//
// fetch() may be called from any number of threads. Each call runs its
// transfer on the calling thread, in a TransferLane it takes from the
// fetcher for the length of the call (a new one when every lane is in use),
// and waits on the transfer's own sockets: the answer wakes the thread that
// asked for it. At the deadline fetch() drops the transfer and returns the
// empty body; the transfer owns all of its buffers.
//
// A transport failure (connection refused or reset, a body cut short, an
// empty reply, a send or receive error) is sent again up to twice, after 50
// and then 150 ms, while the caller keeps waiting; a retry whose back-off
// would end past the caller's deadline is not made. Time-outs, HTTP error
// statuses, bad verbs and bodies over kMaxBodyBytes are not retried.
//
// Cookies set by any response are kept in one store for the fetcher's
// lifetime and sent with later requests to the same host. Each lane keeps
// its connections for the next call that takes it.
//
// Lifetime: the fetcher must outlive every call of fetch(). abort() may be
// called from any thread at any time; the destructor aborts, then waits for
// any call still on its way out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "fetch/fetch.h"

namespace lanyi {

struct FetchStats {
    std::int64_t requests = 0;  // calls of fetch()
    std::int64_t failed = 0;    // calls that gave the empty body: transport error, bad verb,
                                // time-out, abort, or libcurl not set up
    std::int64_t retried = 0;   // requests sent again after a transport failure
};

class CurlFetcher : public PageFetcher {
public:
    CurlFetcher();
    ~CurlFetcher() override;
    CurlFetcher(const CurlFetcher&) = delete;
    CurlFetcher& operator=(const CurlFetcher&) = delete;

    FetchResult fetch(const FetchRequest& request) override;

    // "host:port" of an HTTP proxy for every fetch that names none; blank
    // means direct. Takes effect for fetches started afterwards.
    void set_default_proxy(const std::string& host_port);

    // Ends every running transfer; every waiting and every later fetch()
    // returns the empty body at once. Cannot be undone.
    void abort();

    FetchStats stats() const;

private:
    class Engine;
    std::atomic<std::int64_t> requests_{0};
    std::atomic<std::int64_t> failed_{0};
    std::unique_ptr<Engine> engine_;
};

}  // namespace lanyi
