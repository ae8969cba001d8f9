/*
 * Hands one reply over through a four-state word: pending, filling, fulfilled or abandoned. Only a
 * move out of pending decides who wins.
 */
#include "fetch/reply_slot.h"

#include "platform/word_wait.h"

namespace lanyi {

void ReplySlot::fulfil(ByteBuffer reply) {
    std::uint32_t pending = kPending;
    // Claiming kFilling first keeps a second fulfil() or a giving-up waiter away from reply_ while
    // it is written.
    if (!state_.compare_exchange_strong(pending, kFilling, std::memory_order_acquire)) return;
    reply_ = std::move(reply);
    state_.store(kFulfilled, std::memory_order_release);
    wake_word(state_);
}

std::optional<ByteBuffer> ReplySlot::wait(Deadline deadline) {
    for (;;) {
        std::uint32_t seen = state_.load(std::memory_order_acquire);
        if (seen == kFulfilled) return std::move(reply_);
        if (deadline && std::chrono::steady_clock::now() >= *deadline && seen == kPending) {
            if (state_.compare_exchange_strong(seen, kAbandoned)) return std::nullopt;
            continue;  // a reply is being filled in just now
        }
        wait_on_word(state_, seen, deadline);
    }
}

bool ReplySlot::done() const { return state_.load(std::memory_order_acquire) != kPending; }

}  // namespace lanyi
