/*
 * Splits items 1..N into contiguous blocks and runs each block on its own thread from the
 * ThreadGroup. Each distribution is a shared Run holding its own counters; current_ points to the
 * newest one, and workers keep their Run alive through the shared pointer they captured.
 */
#include "engine/distributor.h"

namespace lanyi {

// Example: n=10, w=4 gives m=4, r=2, so m=3, r=1, returning {4,3,3,1}: blocks 1-3, 4-6, 7-9 and a
// tail of item 10. With n=8, w=4 the result is {4,4,2,0}.
BlockPlan plan_blocks(std::int32_t n, std::int32_t w) {
    if (n < 1 || w < 1) return {0, 0, 0, 0};
    if (n < w) w = n;
    std::int32_t m = w;
    std::int32_t r = n % m;
    if (r != 0) {
        m = w - 1;
        r = n % m;
    }
    return {w, m, n / m, r};
}

JobDistributor::~JobDistributor() {
    // The stop flag is set before the join so that workers skip their remaining items instead of
    // running them out.
    set_stop();
    threads_.join_all();
}

void JobDistributor::set_stop() {
    std::lock_guard lock(mutex_);
    if (current_) current_->stop.store(1, std::memory_order_release);
}

bool JobDistributor::stopped() const {
    std::lock_guard lock(mutex_);
    return current_ && current_->stop.load(std::memory_order_acquire) != 0;
}

void JobDistributor::distribute(ItemHandler handler, std::int32_t n, std::int32_t w,
                                std::function<void()> on_complete) {
    const BlockPlan plan = plan_blocks(n, w);
    if (plan.workers == 0) return;
    auto run = std::make_shared<Run>(n, std::move(handler), std::move(on_complete));
    {
        std::lock_guard lock(mutex_);
        // The earlier run is stopped under the same lock that replaces it, so no caller can see a
        // current run that is still the old one.
        if (current_) current_->stop.store(1, std::memory_order_release);
        current_ = run;
    }
    auto start_block = [&](std::int32_t first, std::int32_t last) {
        threads_.start([run, first, last] { run_block(*run, first, last); });
    };
    const std::int32_t covered = plan.main_count * plan.chunk;
    // The tail block, when there is one, is started before the main blocks.
    if (plan.tail != 0) start_block(covered + 1, covered + plan.tail);
    for (std::int32_t k = 1; k <= plan.main_count; ++k)
        start_block((k - 1) * plan.chunk + 1, k * plan.chunk);
}

void JobDistributor::run_block(Run& run, std::int32_t first, std::int32_t last) {
    for (std::int32_t i = first; i <= last; ++i) {
        // Skips without counting, so done never reaches items and on_complete does not run after a
        // stop.
        if (run.stop.load(std::memory_order_acquire) != 0) continue;
        run.handler(i);
        // Only the increment that brings done up to items sees that sum, so exactly one worker
        // calls on_complete.
        if (run.done.fetch_add(1, std::memory_order_acq_rel) + 1 == run.items && run.on_complete)
            run.on_complete();
    }
}

std::int32_t JobDistributor::count_done() const {
    std::lock_guard lock(mutex_);
    return current_ ? current_->done.load(std::memory_order_acquire) : 0;
}

}  // namespace lanyi
