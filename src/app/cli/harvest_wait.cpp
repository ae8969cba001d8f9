/*
 * Presses the start button, then a helper thread joins every harvest job and sets a flag under a
 * mutex while the calling thread waits on a condition variable in 100 ms slices. Each slice's
 * time-out lets the caller poll the interrupt signals, tick the window's timer and redraw the
 * progress.
 */
#include "app/cli/harvest_wait.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/cli/exit_status.h"

namespace lanyi {

int run_until_joined(HarvestSession& session, HeadlessWindow& window, InterruptSignals& signals,
                     ProgressPrinter& printer, int interrupted) {
    Harvest& harvest = session.harvest();
    // Every harvest thread belongs to harvest.jobs; joining them all means the
    // search, the contact phase and the export are over.
    std::mutex done_mutex;
    std::condition_variable done_cv;
    bool done = false;
    window.click(Button::StartCompanies);
    std::thread waiter([&] {
        harvest.jobs.join_all();
        std::lock_guard lock(done_mutex);
        done = true;
        done_cv.notify_all();
    });
    {
        std::unique_lock lock(done_mutex);
        while (!done_cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            // The lock is released so the waiter can set `done` while a signal or a redraw is
            // handled here.
            lock.unlock();
            // `!interrupted` makes a first signal stop the harvest; a later one, or any when the
            // caller passed a nonzero `interrupted`, ends the process.
            if (const int number = signals.received(); number != 0 && !interrupted) {
                interrupted = number;
                window.click(Button::Stop);
                session.shut_down();
            } else if (number != 0) {
                session.journals().close();
                std::fprintf(stderr, "lanyi-harvester: interrupted again by %s; ended at once; --resume goes on\n",
                             signal_name(number));
                std::fflush(stderr);
                // std::_Exit runs no destructors, so the still-joinable waiter never reaches
                // std::terminate.
                std::_Exit(kInterrupted);
            }
            if (window.timer_period() > 0) window.tick_timer();
            printer.print(window);
            lock.lock();
        }
    }
    // Joined even once `done` is seen, since destroying a joinable thread would terminate the
    // process.
    waiter.join();
    return interrupted;
}

}  // namespace lanyi
