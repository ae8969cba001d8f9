// Waiting in tests for what other threads do.
#pragma once

#include <chrono>
#include <thread>

namespace lanyi::testing_support {

// Polls pred until it holds or a generous limit (a minute) passes; the last
// reading decides.
template <class Pred>
bool eventually(Pred pred) {
    for (int i = 0; i < 12000 && !pred(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return pred();
}

}  // namespace lanyi::testing_support
