// Functions posted from many threads while the GUI thread is busy running
// earlier ones: each runs once, on the GUI thread, in each poster's order.
#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include "qt/gui_queue.h"
#include "qt_test_support.h"

namespace lanyi::test {
namespace {

TEST(GuiQueueTest, PostsFromManyThreadsRunOnceInOrderOnTheGuiThread) {
    GuiQueue queue;
    constexpr int kPosters = 4;
    constexpr int kPosts = 5000;
    std::vector<int> next(kPosters, 0);  // GUI thread only
    int out_of_order = 0;
    int off_thread = 0;
    std::atomic<int> ran{0};

    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, p] {
            for (int i = 0; i < kPosts; ++i) {
                queue.post([&, p, i] {
                    if (QThread::currentThread() != queue.thread()) ++off_thread;
                    if (next[p] != i) ++out_of_order;
                    next[p] = i + 1;
                    ++ran;
                });
                if (i % 64 == 0) std::this_thread::yield();  // let the GUI thread drain mid-burst
            }
        });
    }
    const bool all_ran = wait_until([&] { return ran.load() == kPosters * kPosts; }, 120000);
    for (auto& t : posters) t.join();  // posting never waits, so this returns either way
    ASSERT_TRUE(all_ran) << ran.load();
    QCoreApplication::processEvents();

    EXPECT_EQ(ran.load(), kPosters * kPosts);
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(off_thread, 0);
}

}  // namespace
}  // namespace lanyi::test
