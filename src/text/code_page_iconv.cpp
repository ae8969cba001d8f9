#include "text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace lanyi {

namespace {

// One iconv descriptor, opened on first use in a thread and closed when the
// thread ends. Invalid when the C library lacks the code page.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; on a byte sequence it cannot take it stops
    // and returns errno's value (EILSEQ or EINVAL) with `in` at that sequence.
    int convert(std::string_view& in, std::string& out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (!in.empty()) {
            std::size_t used = out.size();
            if (out.capacity() - used < 16) out.reserve(out.capacity() * 2 + 64);
            out.resize(out.capacity());
            char* src = const_cast<char*>(in.data());
            std::size_t src_left = in.size();
            char* dst = out.data() + used;
            std::size_t dst_left = out.size() - used;
            std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
            int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            out.resize(static_cast<std::size_t>(dst - out.data()));
            in.remove_prefix(in.size() - src_left);
            if (error != 0 && error != E2BIG) return error;
        }
        return 0;
    }

private:
    iconv_t cd_;
};

Converter& gbk_decoder() {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

Converter& gbk_encoder() {
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

}  // namespace

std::string gbk_to_utf8(const GbkText& text) {
    std::string_view in = text.view();
    std::string out;
    out.reserve(in.size() * 3 / 2 + 16);
    Converter& decoder = gbk_decoder();
    while (!in.empty()) {
        if (!decoder.valid()) {
            // No converter: keep ASCII, mark everything else unreadable.
            for (char c : in)
                if (static_cast<unsigned char>(c) < 0x80) out.push_back(c);
                else out.append(kReplacementUtf8);
            break;
        }
        if (decoder.convert(in, out) == 0) break;
        out.append(kReplacementUtf8);
        in.remove_prefix(1);
    }
    return out;
}

GbkText utf8_to_gbk(std::string_view utf8) {
    std::string_view in = utf8.substr(0, utf8.find('\0'));
    std::string out;
    out.reserve(in.size() + 16);
    Converter& encoder = gbk_encoder();
    while (!in.empty()) {
        if (!encoder.valid()) {
            for (char c : in) out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
            break;
        }
        if (encoder.convert(in, out) == 0) break;
        // A character GBK lacks is one "?"; so is each byte that is not UTF-8.
        std::size_t len = utf8_sequence_length(in);
        out.push_back('?');
        in.remove_prefix(len == 0 ? 1 : len);
    }
    return GbkText(std::move(out));
}

}  // namespace lanyi
