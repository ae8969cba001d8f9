#include "platform/interrupt_signals.h"

#include <pthread.h>

#include <ctime>

namespace lanyi {

InterruptSignals::InterruptSignals() {
    sigemptyset(&watched_);
    sigaddset(&watched_, SIGINT);
    sigaddset(&watched_, SIGTERM);
    sigaddset(&watched_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &watched_, &previous_);
}

InterruptSignals::~InterruptSignals() {
    // One still pending would end the process the moment it is unblocked,
    // before the run's last lines are out.
    while (received() != 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

int InterruptSignals::received() {
    const timespec no_wait{0, 0};
    const int number = sigtimedwait(&watched_, nullptr, &no_wait);
    return number > 0 ? number : 0;
}

}  // namespace lanyi
