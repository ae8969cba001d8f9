/*
 * Builds GbkText from bytes, with both constructors here cutting at the first zero byte, joins two
 * texts with one allocation, and turns UTF-8 into GBK through the code page layer.
 */
#include "text/gbk_text.h"

#include <cstring>

#include "text/code_page.h"

namespace lanyi {

// With no zero byte, find gives npos and substr keeps the whole view.
GbkText::GbkText(std::string_view bytes) : bytes_(bytes.substr(0, bytes.find('\0'))) {}

GbkText::GbkText(std::string&& bytes) : bytes_(std::move(bytes)) {
    if (auto zero = bytes_.find('\0'); zero != std::string::npos) {
        bytes_.resize(zero);
        bytes_.shrink_to_fit();  // a page cut short early keeps no room for the rest
    }
}

GbkText operator+(const GbkText& a, const GbkText& b) {
    std::string joined;
    joined.reserve(a.size() + b.size());
    joined.append(a.view()).append(b.view());
    return GbkText(std::move(joined));
}

GbkText gbk(std::string_view utf8) { return utf8_to_gbk(utf8); }

}  // namespace lanyi
