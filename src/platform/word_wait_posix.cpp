/*
 * Puts the word wait on the Linux futex syscall, working on the atomic's own storage, which the
 * static_assert requires to be exactly one 32-bit word. Waits use the bitset form so that a
 * deadline can be given as an absolute time.
 */
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "platform/word_wait.h"

namespace lanyi {

namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

std::uint32_t* address_of(std::atomic<std::uint32_t>& word) { return reinterpret_cast<std::uint32_t*>(&word); }

}  // namespace

void wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t seen, const WordDeadline& deadline) {
    // FUTEX_WAIT_BITSET takes an absolute time of CLOCK_MONOTONIC, the
    // steady clock's.
    timespec until{};
    // Splits the time point into whole seconds and the nanoseconds left over: 5.25 s since the
    // clock's epoch gives tv_sec 5 and tv_nsec 250000000.
    if (deadline) {
        auto since_epoch = deadline->time_since_epoch();
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
        until.tv_sec = static_cast<time_t>(seconds.count());
        until.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since_epoch - seconds).count());
    }
    // The kernel compares the word with `seen` before it sleeps, so a change made just before this
    // call makes it return at once and is not missed.
    syscall(SYS_futex, address_of(word), FUTEX_WAIT_BITSET_PRIVATE, seen, deadline ? &until : nullptr, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

void wake_word(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace lanyi
