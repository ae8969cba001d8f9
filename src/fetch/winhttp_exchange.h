// One HTTP request and its response over WinHTTP's asynchronous interface:
// the Windows counterpart of a libcurl transfer.
//
// start() sends the request and returns; WinHTTP's own threads run the
// exchange through its status callback, which reads the header block and the
// body and hands the reply record (or the empty one on failure) to the
// caller's ReplySlot. The caller waits there with its deadline and then
// close()s the exchange, whether or not it has ended: closing cancels what
// is still running, and no reply is given afterwards. The exchange owns
// every buffer WinHTTP writes into and stays alive until WinHTTP reports its
// request handle closed, so a late callback touches nothing of the caller's.
//
// Threads: start() and close() on the caller's thread; the callback on
// WinHTTP's. Each request handle is used under the exchange's lock and never
// after close(), since WinHTTP may hand its value to a later request.
#pragma once

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "fetch/http_url.h"
#include "fetch/reply_slot.h"
#include "text/gbk_text.h"

namespace lanyi {

// How an exchange ended.
enum class ExchangeEnd {
    Pending,
    Answered,         // a whole response; the reply record holds it
    NotConnected,     // no connection was made: safe to send again, any verb
    BrokenOff,        // reset, cut short, an empty or unreadable answer: send again only a GET
    TooLarge,         // the header block or the body over its limit: never sent again
    Failed,           // anything else (time-out, a bad request): never sent again
};

class WinHttpExchange : public std::enable_shared_from_this<WinHttpExchange> {
public:
    struct Request {
        HINTERNET session = nullptr;  // asynchronous, with the status callback set
        HttpUrl url;
        bool post = false;
        std::wstring headers;  // lines, each ending in CR LF
        std::string body;
        ReplySlot::Deadline deadline;
    };

    // Null when WinHTTP refused the request before sending anything; the
    // slot then holds the empty reply and end() says Failed.
    static std::shared_ptr<WinHttpExchange> start(Request request, std::shared_ptr<ReplySlot> slot);

    ~WinHttpExchange();
    WinHttpExchange(const WinHttpExchange&) = delete;
    WinHttpExchange& operator=(const WinHttpExchange&) = delete;

    // Cancels whatever still runs and gives up the handles. Idempotent.
    void close();

    // Read after the slot's reply came.
    ExchangeEnd end() const { return end_.load(std::memory_order_acquire); }

    // The status callback set on every asynchronous session.
    static void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD length);

private:
    explicit WinHttpExchange(std::shared_ptr<ReplySlot> slot) : slot_(std::move(slot)) {}

    bool open(const Request& request);
    void on_headers(HINTERNET request);
    void on_read(HINTERNET request, DWORD bytes);
    void on_error(DWORD error);
    void read_more(HINTERNET request);
    void finish(ExchangeEnd end);

    std::shared_ptr<ReplySlot> slot_;
    std::recursive_mutex mutex_;  // WinHTTP may call back inside a call made under it
    bool closed_ = false;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    bool post_ = false;
    std::string body_to_send_;  // WinHTTP reads it while sending

    std::string headers_;  // the raw header block, as bytes
    std::string body_;
    std::optional<unsigned long long> declared_length_;
    std::string read_buffer_;
    std::atomic<ExchangeEnd> end_{ExchangeEnd::Pending};
};

}  // namespace lanyi
