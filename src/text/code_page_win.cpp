// The code pages over Windows' own conversions: GBK is code page 936, read
// and written with MultiByteToWideChar and WideCharToMultiByte. Code page
// 54936 (GB18030) would read the four-byte forms too, but Wine lacks it, so
// those come from text/gb18030.h. Which bytes are bad is decided here, by
// the same rules as the iconv layer, not left to the code page: 936 would
// read 0x80 as the euro sign and a bad byte as "?".
#include <windows.h>

#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/gb18030.h"
#include "text/utf8.h"
#include "text/wide_text.h"

namespace lanyi {

namespace {

constexpr UINT kGbkCodePage = 936;
constexpr wchar_t kReplacement = 0xFFFD;

bool is_lead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE); }
bool is_four_byte_digit(unsigned char b) { return b >= 0x30 && b <= 0x39; }

void append_code_point(std::wstring& out, char32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<wchar_t>(c));
    }
}

// Appends the UTF-16 of bytes that are all ASCII or two-byte GBK codes.
void append_gbk_run(std::wstring& out, std::string_view run) {
    if (run.empty()) return;
    const int size = static_cast<int>(run.size());
    const std::size_t at = out.size();
    out.resize(at + run.size());  // never more characters than bytes
    const int made = MultiByteToWideChar(kGbkCodePage, 0, run.data(), size, out.data() + at, size);
    out.resize(at + static_cast<std::size_t>(made > 0 ? made : 0));
}

// Whether the platform may encode a character: not a private-use one, which
// code page 936 gives user-defined codes that GBK proper lacks.
bool gbk_may_encode(char32_t c) { return c < 0xE000 || c > 0xF8FF; }

GbkText encode(const std::wstring& wide) {
    if (wide.empty()) return GbkText();
    const int size = static_cast<int>(wide.size());
    std::string out(wide.size() * 2, '\0');
    BOOL used_default = FALSE;
    const int made = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(),
                                         static_cast<int>(out.size()), "?", &used_default);
    out.resize(static_cast<std::size_t>(made > 0 ? made : 0));
    return GbkText(std::move(out));
}

}  // namespace

std::wstring gbk_to_wide(const GbkText& text) {
    const std::string_view in = text.view();
    std::wstring out;
    out.reserve(in.size());
    std::size_t run = 0;  // start of the bytes not yet converted
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    for (std::size_t i = 0; i < in.size();) {
        const unsigned char b = byte(i);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (is_lead(b) && i + 1 < in.size() && is_trail(byte(i + 1))) {
            i += 2;
            continue;
        }
        append_gbk_run(out, in.substr(run, i - run));
        char32_t four = 0;
        if (is_lead(b) && i + 3 < in.size() && is_four_byte_digit(byte(i + 1)))
            four = gb18030_four_byte(b, byte(i + 1), byte(i + 2), byte(i + 3));
        if (four != 0) {
            append_code_point(out, four);
            i += 4;
        } else {
            out.push_back(kReplacement);  // one byte at a time, as iconv reports them
            i += 1;
        }
        run = i;
    }
    append_gbk_run(out, in.substr(run));
    return out;
}

GbkText wide_to_gbk(std::wstring_view wide) {
    wide = wide.substr(0, wide.find(L'\0'));
    std::wstring allowed;
    allowed.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                          wide[i + 1] <= 0xDFFF;
        if (pair) ++i;  // GBK has nothing beyond U+FFFF: one "?"
        const bool lone = !pair && c >= 0xD800 && c <= 0xDFFF;
        allowed.push_back(pair || lone || !gbk_may_encode(c) ? L'?' : c);
    }
    return encode(allowed);
}

std::wstring utf8_to_wide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = utf8_sequence_length(utf8);
        if (length == 0) {
            out.push_back(kReplacement);
            utf8.remove_prefix(1);
            continue;
        }
        append_code_point(out, utf8_code_point(utf8, length));
        utf8.remove_prefix(length);
    }
    return out;
}

std::string wide_to_utf8(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size() * 3 / 2);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        }
        append_utf8(out, c);  // a lone surrogate becomes U+FFFD there
    }
    return out;
}

std::string gbk_to_utf8(const GbkText& text) { return wide_to_utf8(gbk_to_wide(text)); }

GbkText utf8_to_gbk(std::string_view utf8) {
    // One "?" for each byte that is not UTF-8, as the iconv layer gives.
    utf8 = utf8.substr(0, utf8.find('\0'));
    std::wstring wide;
    wide.reserve(utf8.size());
    while (!utf8.empty()) {
        const std::size_t length = utf8_sequence_length(utf8);
        const char32_t c = length == 0 ? U'?' : utf8_code_point(utf8, length);
        wide.push_back(c > 0xFFFF || !gbk_may_encode(c) ? L'?' : static_cast<wchar_t>(c));
        utf8.remove_prefix(length == 0 ? 1 : length);
    }
    return encode(wide);
}

}  // namespace lanyi
