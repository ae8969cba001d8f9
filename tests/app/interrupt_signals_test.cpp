// SIGINT and SIGTERM held for the headless run to collect, not handled.
#include "app/interrupt_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>

namespace lanyi {
namespace {

TEST(InterruptSignals, PendingSignalsAreCollectedOnce) {
    InterruptSignals signals;
    EXPECT_EQ(signals.received(), 0);
    for (int number : {SIGINT, SIGTERM}) {
        ASSERT_EQ(pthread_kill(pthread_self(), number), 0);  // would end the test program if not held
        EXPECT_EQ(signals.received(), number);
        EXPECT_EQ(signals.received(), 0);
    }
}

}  // namespace
}  // namespace lanyi
