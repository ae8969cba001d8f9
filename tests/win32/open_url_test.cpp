#include "win32/open_url.h"

#include <gtest/gtest.h>

namespace lanyi {
namespace {

// The rule is input_rules.h's (presenter_test); the shell never sees another address.
TEST(OpenUrl, OnlyWebAddressesAreOpened) {
    EXPECT_FALSE(open_in_browser("file:///C:/Windows/system32/calc.exe"));
}

}  // namespace
}  // namespace lanyi
