// A clock that stands still until the test moves it.
#pragma once

#include <atomic>
#include <cstdint>

#include "harvest/clock.h"

namespace lanyi::testing_support {

class FakeClock final : public Clock {
public:
    std::uint32_t tick_ms() override { return now.load(); }
    std::atomic<std::uint32_t> now{0};
};

}  // namespace lanyi::testing_support
