#include "fetch/url.h"

#include <climits>

#include "text/text_ops.h"

namespace lanyi {

namespace {

struct HostSpan {
    int start;  // 1-based position of the host's first byte
    int slash;  // position of the first "/" at or after start, or -1
};

HostSpan find_host(const GbkText& url) {
    static const GbkText kScheme("http://");
    static const GbkText kSlash("/");
    int s = gbk_find(url, kScheme);
    int start = s == -1 ? 1 : s + 7;
    return {start, gbk_find(url, kSlash, start)};
}

}  // namespace

GbkText url_host(const GbkText& url, int flags) {
    static const GbkText kColon(":");
    HostSpan span = find_host(url);
    GbkText host = span.slash == -1 ? gbk_mid(url, span.start, INT_MAX)
                                    : gbk_mid(url, span.start, span.slash - span.start);
    if (!(flags & kUrlKeepPort)) {
        int colon = gbk_find(host, kColon);
        if (colon != -1) host = gbk_left(host, colon - 1);
    }
    return gbk_lower(host);
}

GbkText url_path(const GbkText& url) {
    // The path starts at the "/" that ends the host. Looking the host up again
    // by its text could land inside the scheme ("http://ttp/x") or on an
    // earlier copy of the name, so the host's own position is used.
    HostSpan span = find_host(url);
    if (span.slash == -1) return GbkText("/");
    return gbk_mid(url, span.slash, INT_MAX);
}

int url_port(const GbkText& url) {
    static const GbkText kColon(":");
    GbkText host_port = url_host(url, kUrlKeepPort);
    int colon = gbk_find(host_port, kColon);
    if (colon == -1) return 80;
    return real_to_int(gbk_to_number(gbk_mid(host_port, colon + 1, INT_MAX)));
}

std::string wire_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

bool is_host_name(std::string_view host) {
    for (unsigned char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
              c == '_'))
            return false;
    return true;
}

std::string http_url_for(const GbkText& url) {
    GbkText host = url_host(url);
    int port = url_port(url);
    GbkText path = url_path(url);
    if (host.empty() || port < 1 || port > 65535 || !is_host_name(host.view())) return {};
    return "http://" + host.str() + ':' + std::to_string(port) + wire_path(path.view());
}

}  // namespace lanyi
