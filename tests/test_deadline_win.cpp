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
#include <utility>

namespace {

unsigned deadline_seconds() {
    if (const char* value = std::getenv("LANYI_TEST_DEADLINE"); value && *value)
        return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    return LANYI_TEST_DEADLINE;
}

// What the watching thread reads. Never destroyed: gtest deletes its
// listeners at exit while the thread still waits on this.
class Watch {
public:
    explicit Watch(unsigned seconds) : seconds_(seconds) {
        if (seconds_ != 0) std::thread([this] { run(); }).detach();
    }

    void started(std::string name) {
        std::lock_guard lock(mutex_);
        name_ = std::move(name);
        due_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds_);
        running_ = true;
        changed_.notify_all();
    }

    void ended() {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void run() {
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

class TestDeadline : public ::testing::EmptyTestEventListener {
public:
    TestDeadline() : watch_(*new Watch(deadline_seconds())) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        watch_.started(std::string(test.test_suite_name()) + "." + test.name());
    }

    void OnTestEnd(const ::testing::TestInfo&) override { watch_.ended(); }

private:
    Watch& watch_;
};

// gtest owns and deletes the listener.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
    return true;
}();

}  // namespace
