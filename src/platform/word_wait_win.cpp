#include <windows.h>

#include <algorithm>

#include "platform/word_wait.h"

namespace lanyi {

void wait_on_word(std::atomic<std::uint32_t>& word, std::uint32_t seen, const WordDeadline& deadline) {
    DWORD milliseconds = INFINITE;
    if (deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
        // Below INFINITE (0xFFFFFFFF): a very long wait just comes back early.
        milliseconds = static_cast<DWORD>(std::clamp<long long>(left.count(), 0, 0x7FFFFFFF));
    }
    WaitOnAddress(&word, &seen, sizeof seen, milliseconds);
}

void wake_word(std::atomic<std::uint32_t>& word) { WakeByAddressAll(&word); }

}  // namespace lanyi
