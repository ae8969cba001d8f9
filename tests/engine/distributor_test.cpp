/*
 * Checks how plan_blocks splits N items among W workers, and how JobDistributor runs them. Every
 * item must run exactly once, each block's items must run in ascending order, and a finished run
 * must call its completion callback once. A stop, or a new distribute call, must keep workers of
 * an older run from starting further items. The tests wait on worker threads through eventually,
 * and they hold workers mid-item with a gate built from a condition variable.
 */
#include "engine/distributor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "support/eventually.h"

namespace lanyi {
namespace {

// n items and w workers go in. The plan reports the workers used, the number of main blocks, their
// chunk size and the size of the leftover tail block (0 when none).
struct BlockCase {
    int n, w, workers, main_count, chunk, tail;
};

TEST(BlockPlan, SplitsAsTheTableSays) {
    const BlockCase cases[] = {
        {10, 1, 1, 1, 10, 0}, {10, 5, 5, 5, 2, 0}, {10, 4, 4, 3, 3, 1}, {10, 3, 3, 2, 5, 0},
        {3, 2, 2, 1, 3, 0},   {13, 5, 5, 4, 3, 1}, {2, 10, 2, 2, 1, 0}, {1, 50, 1, 1, 1, 0},
        {7, 3, 3, 2, 3, 1},   {100, 50, 50, 50, 2, 0}, {101, 50, 50, 49, 2, 3},
    };
    // For example, N=101 and W=50 give 49 blocks of 2 plus a tail of 3. N=10 and W=3 give two
    // blocks of 5 with no tail, while still reporting 3 workers.
    for (const auto& c : cases) {
        const BlockPlan p = plan_blocks(c.n, c.w);
        SCOPED_TRACE(testing::Message() << "N=" << c.n << " W=" << c.w);
        EXPECT_EQ(p.workers, c.workers);
        EXPECT_EQ(p.main_count, c.main_count);
        EXPECT_EQ(p.chunk, c.chunk);
        EXPECT_EQ(p.tail, c.tail);
        EXPECT_EQ(p.main_count * p.chunk + p.tail, c.n);  // every item in exactly one block
    }
    // No items, or no workers, plan no workers at all.
    EXPECT_EQ(plan_blocks(0, 5).workers, 0);
    EXPECT_EQ(plan_blocks(5, 0).workers, 0);
}

using testing_support::eventually;

TEST(JobDistributor, RunsEveryItemOnceInAscendingOrderPerWorkerAndCompletesOnce) {
    // The cases include 50 workers for only 37 items.
    for (int w : {1, 3, 4, 50}) {
        std::mutex m;
        std::vector<int> seen;
        std::atomic<int> completions{0};
        {
            // Leaving this scope destroys the distributor before seen is examined.
            JobDistributor jobs;
            jobs.distribute(
                [&](int i) {
                    std::lock_guard lock(m);
                    seen.push_back(i);
                },
                37, w, [&] { completions.fetch_add(1); });
            ASSERT_TRUE(eventually([&] { return completions.load() == 1; }));
            EXPECT_EQ(jobs.count_done(), 37);
        }
        std::set<int> unique(seen.begin(), seen.end());
        EXPECT_EQ(seen.size(), 37u);
        EXPECT_EQ(unique.size(), 37u);
        // Each block's items were handled in ascending order.
        std::vector<std::size_t> position(38);
        for (std::size_t k = 0; k < seen.size(); ++k) position[seen[k]] = k;
        const BlockPlan plan = plan_blocks(37, w);
        auto expect_ascending = [&](int first, int last) {
            for (int i = first; i < last; ++i) EXPECT_LT(position[i], position[i + 1]) << "W=" << w;
        };
        // Block k covers items (k-1)*chunk+1 to k*chunk; with a chunk of 3, block 2 is items 4 to
        // 6. The tail runs from the end of the last block up to 37.
        for (int k = 1; k <= plan.main_count; ++k) expect_ascending((k - 1) * plan.chunk + 1, k * plan.chunk);
        if (plan.tail) expect_ascending(plan.main_count * plan.chunk + 1, 37);
        EXPECT_EQ(completions.load(), 1);
    }
}

TEST(JobDistributor, StopSkipsItemsNotYetBegunAndNeverCompletes) {
    JobDistributor jobs;
    std::atomic<int> calls{0}, completions{0};
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool open = false;
    jobs.distribute(
        [&](int) {
            calls.fetch_add(1);
            std::unique_lock lock(gate_mutex);
            gate.wait(lock, [&] { return open; });
        },
        20, 2, [&] { completions.fetch_add(1); });
    ASSERT_TRUE(eventually([&] { return calls.load() == 2; }));  // one item in hand per worker
    jobs.set_stop();
    EXPECT_TRUE(jobs.stopped());
    {
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate.notify_all();
    // Once the gate opens, both held items finish, so count_done reaches 2 and stays there.
    ASSERT_TRUE(eventually([&] { return jobs.count_done() == 2; }));
    jobs.join_all();
    EXPECT_EQ(calls.load(), 2);  // items in hand finish, no new one starts
    EXPECT_EQ(jobs.count_done(), 2);
    // A stopped run never calls its completion callback.
    EXPECT_EQ(completions.load(), 0);
}

TEST(JobDistributor, LateWorkerOfEarlierRunTakesNoNewItemAndLeavesNewRunAlone) {
    JobDistributor jobs;
    std::atomic<int> old_calls{0}, new_calls{0};
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool open = false;
    jobs.distribute(
        [&](int) {
            old_calls.fetch_add(1);
            std::unique_lock lock(gate_mutex);
            gate.wait(lock, [&] { return open; });
        },
        10, 1);
    ASSERT_TRUE(eventually([&] { return old_calls.load() == 1; }));
    jobs.set_stop();
    jobs.distribute([&](int) { new_calls.fetch_add(1); }, 3, 3);  // clears the stop for the new run
    ASSERT_TRUE(eventually([&] { return jobs.count_done() == 3; }));
    {
        std::lock_guard lock(gate_mutex);
        open = true;
    }
    gate.notify_all();
    jobs.join_all();
    // The late worker of the first run finishes its held item but takes none of the other nine.
    EXPECT_EQ(old_calls.load(), 1);
    EXPECT_EQ(new_calls.load(), 3);
    EXPECT_EQ(jobs.count_done(), 3);  // the late worker marked its own run, not this one
}

}  // namespace
}  // namespace lanyi
