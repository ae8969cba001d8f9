// SIGINT, SIGTERM and SIGHUP held for the headless run to collect, not handled.
#include "platform/interrupt_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace lanyi {
namespace {

TEST(InterruptSignals, PendingSignalsAreCollectedOnce) {
    InterruptSignals signals;
    EXPECT_EQ(signals.received(), 0);
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(pthread_kill(pthread_self(), number), 0);  // would end the test program if not held
        EXPECT_EQ(signals.received(), number);
        EXPECT_EQ(signals.received(), 0);
    }
}

// A signal still pending when the run ends is dropped, not delivered as the
// mask is restored.
TEST(InterruptSignals, OneStillPendingAtTheEndDoesNotEndTheProcess) {
    {
        InterruptSignals signals;
        ASSERT_EQ(pthread_kill(pthread_self(), SIGTERM), 0);
    }
    SUCCEED();
}

}  // namespace
}  // namespace lanyi
