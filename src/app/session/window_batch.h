// The window's batch: its searches one after the other, each as one search
// of the headless batch runs (batch_search_run.h), over a session of its own
// that shares the window's network and settings. A search shows its status,
// buttons and elapsed time in the window; its questions and notes are held
// back; its rows join the window's list when it ends, each company once.
// The title says which search runs (任务 I/N).
//
// At the end, as after one search's contact phase: the export question (or
// the note of the companies not fetched), asked once; the export adds each
// row's search when asked to. A stopped batch asks nothing; one that the
// site ended (no answer to a search, or the site down) shows what its last
// search said.
//
// The batch runs on a thread of its own. start, stop and timer_tick on the
// window's thread. The window and the session must outlive it; destroying it
// stops the batch and waits for its thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/cli/command_line.h"
#include "harvest/window.h"
#include "presenter/batch_runner.h"

namespace lanyi {

class HarvestSession;
class MergedList;

class WindowBatch final : public BatchRunner {
public:
    // `session`: the window's, whose list the batch fills.
    WindowBatch(const CommandLine& cmd, Window& window, HarvestSession& session);
    ~WindowBatch() override;
    WindowBatch(const WindowBatch&) = delete;
    WindowBatch& operator=(const WindowBatch&) = delete;

    bool running() const override { return running_.load(); }
    void start(std::vector<SearchInputs> searches, bool source_columns) override;
    void stop() override;
    void timer_tick() override;

private:
    void run(const std::vector<SearchInputs>& searches, MergedList& merged);

    const CommandLine cmd_;
    Window& window_;
    HarvestSession& session_;
    std::atomic<bool> running_{false};
    std::mutex mutex_;
    bool stop_requested_ = false;       // guarded by mutex_
    HarvestSession* task_ = nullptr;    // the running search's; guarded by mutex_
    std::thread thread_;
};

}  // namespace lanyi
