/*
 * Decides the verb and the header text a request carries. That text is the caller's extra headers
 * plus defaults added only where their name is not yet present, and a Basic Authorization line.
 * The header text is then cut into lines, and the proxy's host and port are trimmed. Every
 * function returns a new value, and request_header_lines returns views into the text it is given.
 */
#include "fetch/request_headers.h"

#include <algorithm>
#include <cstdint>

#include "text/text_ops.h"

namespace lanyi {

std::optional<HttpVerb> parse_verb(const GbkText& verb) {
    if (verb.empty()) return HttpVerb::Get;
    GbkText upper = gbk_upper(verb);
    if (upper.view() == "GET") return HttpVerb::Get;
    if (upper.view() == "POST") return HttpVerb::Post;
    return std::nullopt;
}

namespace {

void add_unless_named(GbkText& headers, const GbkText& name, const GbkText& line) {
    // The name is looked for anywhere in the text so far, case ignored, so a default appended just
    // before also counts.
    if (gbk_find(headers, name, 1, Case::Ignore) == -1) headers = headers + line;
}

}  // namespace

GbkText build_request_headers(const GbkText& extra_headers, const GbkText& url, HttpVerb verb,
                              const GbkText& post_data) {
    GbkText headers = extra_headers;
    add_unless_named(headers, GbkText("Accept: "),
                     GbkText("Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                             "application/x-shockwave-flash, application/vnd.ms-excel, "
                             "application/vnd.ms-powerpoint, application/msword, */*\r\n"));
    add_unless_named(headers, GbkText("Referer: "), gbk_concat(GbkText("Referer: "), url, GbkText("\r\n")));
    add_unless_named(headers, GbkText("Accept-Language: "), GbkText("Accept-Language: zh-cn\r\n"));
    if (verb == HttpVerb::Post && !post_data.empty()) {
        add_unless_named(headers, GbkText("Content-Type: "),
                         GbkText("Content-Type: application/x-www-form-urlencoded\r\n"));
        // Content-Length is appended even when extra_headers hold one, and its value is the byte
        // count of post_data.
        headers = gbk_concat(headers, GbkText("Content-Length: "),
                             int_to_gbk(static_cast<std::int64_t>(post_data.size())), GbkText("\r\n"));
    }
    return headers;
}

std::vector<std::string_view> request_header_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line that still holds a CR inside is dropped whole, so "A: 1\r\nB\r2\r\n\r\n" gives
        // only "A: 1".
        if (line.find('\r') != std::string_view::npos || line.empty()) continue;
        lines.push_back(line);
    }
    return lines;
}

GbkText basic_authorization(const GbkText& headers, const GbkText& user_name, const GbkText& password) {
    static const GbkText kName("Authorization: ");
    if (gbk_is_blank(user_name) || gbk_find(headers, kName, 1, Case::Ignore) != -1) return GbkText();
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // A blank password becomes empty, so the user alone is encoded as "user:".
    const std::string plain = user_name.str() + ":" + unless_blank(password);
    std::string line = "Authorization: Basic ";
    // Each group of up to three bytes becomes four base64 digits, with '=' for those a short last
    // group lacks. "a:b" gives "YTpi", and a one-byte tail gives two digits and "==".
    for (std::size_t i = 0; i < plain.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, plain.size() - i);
        std::uint32_t bits = 0;
        for (std::size_t k = 0; k < 3; ++k)
            bits = (bits << 8) | (k < n ? static_cast<unsigned char>(plain[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k) line += k <= n ? kDigits[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return GbkText(line + "\r\n");
}

std::string unless_blank(const GbkText& text) { return gbk_is_blank(text) ? std::string() : text.str(); }

std::string proxy_host_port(const GbkText& proxy) {
    const std::string text = unless_blank(proxy);
    // Only ASCII spaces are trimmed, so a tab around the address stays.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace lanyi
