// Sleeping on a 32-bit atomic word until another thread changes it, with an
// optional deadline: a futex on Linux (word_wait_posix.cpp), WaitOnAddress
// on Windows (word_wait_win.cpp). Both wake without a lock to re-take. The
// word is the caller's and must outlive every wait on it; any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace lanyi {

using WordDeadline = std::optional<std::chrono::steady_clock::time_point>;

// Sleeps while the word still holds `seen`, until woken or, with a deadline,
// until that moment of the steady clock. May return early (a signal, a
// spurious wake): callers look at the word again.
void wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t seen, const WordDeadline& deadline);

// Wakes every thread sleeping on the word.
void wake_word(std::atomic<std::uint32_t>& word);

}  // namespace lanyi
