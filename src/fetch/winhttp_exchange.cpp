#include "fetch/winhttp_exchange.h"

#include <algorithm>
#include <charconv>

#include "fetch/fetch_limits.h"
#include "fetch/handoff.h"
#include "text/ascii.h"

namespace lanyi {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

// What WinHTTP's callback context points at: the exchange, kept alive until
// its request handle is reported closed.
struct Holder {
    std::shared_ptr<WinHttpExchange> exchange;
};

// The text WinHTTP speaks in and out of the header bytes: the ANSI code page
// both ways, so a header byte comes back as it came.
std::wstring widen(std::string_view bytes) {
    if (bytes.empty()) return {};
    std::wstring out(bytes.size(), L'\0');
    const int made = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                         static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(std::max(made, 0)));
    return out;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    std::string out(wide.size() * 2, '\0');
    const int made = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                                         static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<std::size_t>(std::max(made, 0)));
    return out;
}

// Milliseconds left to the deadline for WinHTTP's own time-outs (0: none),
// so that a cancelled exchange the client cannot interrupt ends soon after.
int milliseconds_left(const ReplySlot::Deadline& deadline) {
    if (!deadline) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 1, 0x7FFFFFFF));
}

std::optional<unsigned long long> content_length(std::string_view headers) {
    constexpr std::string_view kName = "content-length:";
    std::optional<unsigned long long> length;
    while (!headers.empty()) {
        const std::size_t lf = headers.find('\n');
        std::string_view line = headers.substr(0, lf);
        headers = lf == std::string_view::npos ? std::string_view() : headers.substr(lf + 1);
        if (!starts_with_ignoring_ascii_case(line, kName)) continue;
        line.remove_prefix(kName.size());
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        unsigned long long value = 0;
        if (std::from_chars(line.data(), line.data() + line.size(), value).ec == std::errc()) length = value;
    }
    return length;
}

}  // namespace

std::shared_ptr<WinHttpExchange> WinHttpExchange::start(Request request, std::shared_ptr<ReplySlot> slot) {
    std::shared_ptr<WinHttpExchange> exchange(new WinHttpExchange(std::move(slot)));
    if (!exchange->open(request)) {
        exchange->close();
        exchange->finish(ExchangeEnd::Failed);
        return nullptr;
    }
    return exchange;
}

WinHttpExchange::~WinHttpExchange() = default;

bool WinHttpExchange::open(const Request& request) {
    std::lock_guard lock(mutex_);
    post_ = request.post;
    body_to_send_ = request.body;
    // The scheme's own port is left to WinHTTP, which then names none on
    // the wire (in the Host line and a proxy's absolute target).
    const bool usual_port = request.url.port == (request.url.scheme == "https" ? 443 : 80);
    connection_ = WinHttpConnect(request.session, widen(request.url.host).c_str(),
                                 usual_port ? INTERNET_DEFAULT_PORT : static_cast<INTERNET_PORT>(request.url.port), 0);
    if (!connection_) return false;
    // The target is sent as it stands: it is percent-encoded already.
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
    if (request.url.scheme == "https") flags |= WINHTTP_FLAG_SECURE;
    request_ = WinHttpOpenRequest(connection_, request.post ? L"POST" : L"GET", widen(request.url.target).c_str(),
                                  nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (!request_) return false;

    // From here the request handle's closing ends the holder's life.
    auto* holder = new Holder{shared_from_this()};
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(holder);
    if (!WinHttpSetOption(request_, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context)) {
        delete holder;
        WinHttpCloseHandle(request_);
        request_ = nullptr;
        return false;
    }
    // Cookies, redirects and authentication are the fetcher's own work.
    DWORD features = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
    WinHttpSetOption(request_, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
    const int left = milliseconds_left(request.deadline);
    WinHttpSetTimeouts(request_, left, left, left, left);
    if (!request.headers.empty() &&
        !WinHttpAddRequestHeaders(request_, request.headers.c_str(), static_cast<DWORD>(-1L), WINHTTP_ADDREQ_FLAG_ADD))
        return false;
    const DWORD length = static_cast<DWORD>(body_to_send_.size());
    return WinHttpSendRequest(request_, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                              length ? body_to_send_.data() : WINHTTP_NO_REQUEST_DATA, length, length, context);
}

void WinHttpExchange::close() {
    HINTERNET request = nullptr, connection = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = true;
        std::swap(request, request_);
        std::swap(connection, connection_);
    }
    // Outside the lock: WinHTTP reports the closing through the callback,
    // possibly on this thread.
    if (request) WinHttpCloseHandle(request);
    if (connection) WinHttpCloseHandle(connection);
}

void WinHttpExchange::finish(ExchangeEnd end) {
    ExchangeEnd pending = ExchangeEnd::Pending;
    if (!end_.compare_exchange_strong(pending, end, std::memory_order_acq_rel)) return;
    slot_->fulfil(end == ExchangeEnd::Answered ? encode_reply_record(GbkText(headers_), body_) : ByteBuffer());
}

void WinHttpExchange::read_more(HINTERNET request) {
    if (closed_) return;
    if (read_buffer_.size() != kReadBytes) read_buffer_.resize(kReadBytes);
    if (!WinHttpReadData(request, read_buffer_.data(), static_cast<DWORD>(read_buffer_.size()), nullptr))
        on_error(GetLastError());
}

void WinHttpExchange::on_headers(HINTERNET request) {
    if (closed_) return;
    DWORD size = 0;
    WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                        &size, WINHTTP_NO_HEADER_INDEX);
    // One byte of the block is one character of the text.
    if (size / sizeof(wchar_t) > kMaxHeaderBytes) return finish(ExchangeEnd::TooLarge);
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return finish(ExchangeEnd::BrokenOff);
    text.resize(size / sizeof(wchar_t));
    headers_ = narrow(text);
    declared_length_ = content_length(headers_);
    // A declared length over the limit fails before any body byte is read.
    if (declared_length_ && *declared_length_ > kMaxBodyBytes) return finish(ExchangeEnd::TooLarge);
    read_more(request);
}

void WinHttpExchange::on_read(HINTERNET request, DWORD bytes) {
    if (bytes == 0) {
        // The body ended; short of its declared length it was cut off.
        const bool whole = !declared_length_ || body_.size() >= *declared_length_;
        return finish(whole ? ExchangeEnd::Answered : ExchangeEnd::BrokenOff);
    }
    if (bytes > kMaxBodyBytes - body_.size()) return finish(ExchangeEnd::TooLarge);
    body_.append(read_buffer_.data(), bytes);
    read_more(request);
}

void WinHttpExchange::on_error(DWORD error) {
    // Wine passes some socket errors on as they are.
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
        return finish(ExchangeEnd::NotConnected);
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_RESEND_REQUEST:
        return finish(ExchangeEnd::BrokenOff);
    default:
        return finish(ExchangeEnd::Failed);
    }
}

void CALLBACK WinHttpExchange::on_status(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info,
                                         DWORD length) {
    auto* holder = reinterpret_cast<Holder*>(context);
    if (!holder) return;  // the connection's handle, or before the context was set
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
        // The exchange ends as cancelled if it had not ended before.
        holder->exchange->finish(ExchangeEnd::Failed);
        delete holder;
        return;
    }
    WinHttpExchange& exchange = *holder->exchange;
    std::lock_guard lock(exchange.mutex_);
    if (exchange.closed_) return;
    switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        if (!WinHttpReceiveResponse(handle, nullptr)) exchange.on_error(GetLastError());
        break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        exchange.on_headers(handle);
        break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        exchange.on_read(handle, length);
        break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        exchange.on_error(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
        break;
    default:
        break;
    }
}

}  // namespace lanyi
