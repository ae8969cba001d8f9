// The clock the polite pace waits on: milliseconds of a steady clock, and a
// wait that an abort cuts short. Injectable, so the pace is tested without
// waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace lanyi {

class PaceClock {
public:
    virtual ~PaceClock() = default;
    virtual std::int64_t now_ms() = 0;
    // Waits on `cv` (with `lock` held on entry and exit) until now_ms()
    // reaches `until_ms` or `cv` is notified; the caller checks again.
    virtual void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                            std::int64_t until_ms) = 0;
};

class SteadyPaceClock final : public PaceClock {
public:
    std::int64_t now_ms() override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void wait_until(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                    std::int64_t until_ms) override {
        cv.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::milliseconds(until_ms)));
    }
};

}  // namespace lanyi
