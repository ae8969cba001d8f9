// A display's dialogs asked for from other threads: the dialog runs on the
// display's own thread (through the poster the display gives), and the
// caller waits for its answer. Once the display closes, a call answers
// `if_closing` at once, and a caller still waiting is released with it, so no
// worker waits for a window that is gone.
//
// Thread-safe. The display calls close() when it starts closing, and keeps
// the object until every caller has returned (its harvest threads joined).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lanyi {

class DialogCalls {
public:
    using Poster = std::function<void(std::function<void()>)>;

    // Not from the display's own thread: it would wait for itself.
    template <class T>
    T call(const Poster& post, std::function<T()> run, T if_closing) {
        struct Reply {
            std::optional<T> value;  // guarded by mutex_
        };
        auto reply = std::make_shared<Reply>();
        if (closed()) return if_closing;
        post([this, reply, run = std::move(run), if_closing] {
            T value = closed() ? if_closing : run();
            {
                std::lock_guard lock(mutex_);
                reply->value = std::move(value);
            }
            answered_.notify_all();
        });
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return reply->value.has_value() || closed_; });
        return reply->value ? std::move(*reply->value) : if_closing;
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        answered_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool closed_ = false;
};

}  // namespace lanyi
