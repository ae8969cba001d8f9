#include "win32/open_url.h"

#include <gtest/gtest.h>

namespace lanyi {
namespace {

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    struct {
        const char* url;
        bool web;
    } cases[] = {
        {"http://a1b2.shop.lanyi.test/shop/company.html", true},
        {"HTTPS://example.test", true},
        {"http://127.0.0.1:8080/x?y=1", true},
        {"http://", false},
        {"http:///path", false},
        {"ftp://example.test/", false},
        {"file:///C:/Windows/system32/calc.exe", false},
        {"C:\\Windows\\system32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"http://example.test/a b", false},
        {"http://example.test/\" --flag", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_web_address(c.url), c.web) << c.url;
    EXPECT_FALSE(open_in_browser("file:///C:/Windows/system32/calc.exe"));
}

}  // namespace
}  // namespace lanyi
