// Waiting in window tests: the event loop keeps running meanwhile.
#pragma once

#include <QTest>

#include <functional>

namespace lanyi::testing_support {

// Processes events until pred holds; false when the limit passes.
inline bool wait_until(const std::function<bool()>& pred, int limit_ms = 20000) {
    return QTest::qWaitFor(pred, limit_ms);
}

}  // namespace lanyi::testing_support
