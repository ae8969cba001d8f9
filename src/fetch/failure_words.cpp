/*
 * Turns an English fetch failure reason into the Chinese wording a window shows. An exact match
 * against the table is tried first; failing that, three patterns that carry a number (a time-out
 * in seconds, an HTTP status with or without ", no page") are rebuilt around the parsed number,
 * and anything else comes back unchanged.
 */
#include "fetch/failure_words.h"

#include <charconv>

#include "fetch/fetch_failures.h"

namespace lanyi {

namespace {

// One reason as a fetcher words it, and the Chinese shown for it.
struct Words {
    std::string_view english;
    std::string_view chinese;
};

// Ours, and the HTTP clients' (libcurl's error texts, which the WinHTTP
// fetcher borrows) that a harvest meets.
constexpr Words kWords[] = {
    {kFetchStopped, "采集已停止"},
    {kFetchCannotBeSent, "请求无法发出（地址或方法有误）"},
    {kFetchTooLarge, "回应超过了一次采集的上限"},
    {kFetchRedirectOffSite, "拒绝了转到其他网站的跳转"},
    {kFetchRedirectUnusable, "拒绝了转到无法采集的地址的跳转"},
    {"the network could not be set up", "网络无法启动"},
    {"the site sent an empty page", "网站返回了空页面"},
    {"the exchange with the server failed", "与服务器的通信失败"},
    {"no answer", "没有回应"},
    {"Couldn't resolve host name", "无法解析主机名"},
    {"Couldn't resolve proxy name", "无法解析代理服务器名"},
    {"Couldn't connect to server", "连接被拒绝"},
    {"Timeout was reached", "连接超时"},
    {"Failure when receiving data from the peer", "接收数据时连接中断"},
    {"Failed sending data to the peer", "发送数据时连接中断"},
    {"Server returned nothing (no headers, no data)", "服务器没有返回任何数据"},
    {"Transferred a partial file", "只收到部分数据"},
    {"Weird server reply", "服务器的回应无法识别"},
    {"Number of redirects hit maximum amount", "跳转次数过多"},
    {"URL using bad/illegal format or missing URL", "网址格式有误"},
    {"Unsupported protocol", "不支持的协议"},
    {"SSL connect error", "安全连接出错"},
};

// The number in `text` between `before` and `after`, when it is exactly that.
bool number_between(std::string_view text, std::string_view before, std::string_view after, int& number) {
    // The text must be strictly longer than the two ends together, so at least one byte is left
    // between them for digits.
    if (!text.starts_with(before) || !text.ends_with(after) || text.size() <= before.size() + after.size())
        return false;
    const std::string_view digits = text.substr(before.size(), text.size() - before.size() - after.size());
    // The whole slice must parse: "no answer within 12 s" gives 12, while "no answer within 12x s"
    // fails because parsing stops at 'x'.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string fetch_failure_in_chinese(std::string_view english) {
    // A byte-exact, case-sensitive comparison; the first equal entry wins.
    for (const Words& words : kWords)
        if (english == words.english) return std::string(words.chinese);
    int number = 0;
    if (number_between(english, "no answer within ", " s", number)) return "超时 " + std::to_string(number) + " 秒";
    if (number_between(english, "HTTP ", ", no page", number))
        return "网站返回 HTTP " + std::to_string(number) + "，没有页面";
    // With an empty end this matches only a bare status such as "HTTP 404"; "HTTP 404, no page"
    // fails here because parsing stops at the comma, so it is caught only by the line above.
    if (number_between(english, "HTTP ", "", number)) return "网站返回 HTTP " + std::to_string(number);
    return std::string(english);
}

}  // namespace lanyi
