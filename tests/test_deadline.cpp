// Every test ends within a deadline of its own and names itself when it
// misses it, rather than holding its program until CTest kills it without a
// word. The deadline is an alarm signal, not a watching thread: a test that
// forks must leave its child free to start threads (ThreadSanitizer refuses
// that after a fork from a multi-threaded process).
//
// The build sets the figure; LANYI_TEST_DEADLINE (seconds) overrides it, and
// 0 turns it off, as under a debugger.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the alarm prints: written before the alarm is armed, and only read
// by the handler, which may call nothing but write and _exit.
char message[512];
int message_size = 0;

void on_alarm(int) {
    if (message_size > 0) (void)!::write(STDERR_FILENO, message, static_cast<size_t>(message_size));
    ::_exit(1);
}

unsigned deadline_seconds() {
    if (const char* value = std::getenv("LANYI_TEST_DEADLINE"); value && *value)
        return static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    return LANYI_TEST_DEADLINE;
}

class TestDeadline : public ::testing::EmptyTestEventListener {
public:
    TestDeadline() : seconds_(deadline_seconds()) {
        struct sigaction action = {};
        action.sa_handler = on_alarm;
        ::sigaction(SIGALRM, &action, nullptr);
    }

    void OnTestStart(const ::testing::TestInfo& test) override {
        if (seconds_ == 0) return;
        const int size = std::snprintf(message, sizeof message,
                                       "\n%s.%s: still running after its deadline of %u s; stopped "
                                       "(LANYI_TEST_DEADLINE sets another)\n",
                                       test.test_suite_name(), test.name(), seconds_);
        message_size = size < 0 ? 0 : std::min(size, static_cast<int>(sizeof message) - 1);
        ::alarm(seconds_);
    }

    void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }

private:
    unsigned seconds_;
};

// gtest owns and deletes the listener.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
    return true;
}();

}  // namespace
