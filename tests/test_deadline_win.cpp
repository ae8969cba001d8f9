// Every test ends within a deadline of its own and names itself when it
// misses it (test_deadline.cpp on Linux). Windows has no alarm signal, and no
// fork to keep free of threads: a watching thread ends the process instead.
// LANYI_TEST_DEADLINE (seconds) overrides the build's figure; 0 turns it off.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

unsigned deadline_seconds() {
    if (const char* value = std::getenv("LANYI_TEST_DEADLINE"); value && *value)
        return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    return LANYI_TEST_DEADLINE;
}

class TestDeadline : public ::testing::EmptyTestEventListener {
public:
    TestDeadline() : seconds_(deadline_seconds()) {
        if (seconds_ != 0) std::thread([this] { watch(); }).detach();
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        due_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
        running_ = true;
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    // The listener lives until the process ends, so the thread may use it.
    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return running_; });
            if (changed_.wait_until(lock, due_, [&] { return !running_; })) continue;
            std::fprintf(stderr,
                         "\n%s: still running after its deadline of %u s; stopped (LANYI_TEST_DEADLINE sets another)\n",
                         name_.c_str(), seconds_);
            std::fflush(stderr);
            std::_Exit(1);
        }
    }

    const unsigned seconds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::chrono::steady_clock::time_point due_;
    bool running_ = false;
};

// gtest owns and deletes the listener.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
    return true;
}();

}  // namespace
