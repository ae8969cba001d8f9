// SIGINT, SIGTERM and SIGHUP for a headless run, taken as a request to stop
// rather than the end of the process.
//
// While an InterruptSignals object lives, the three signals are blocked on the
// thread that made it, and on every thread started afterwards (they inherit
// the mask), so they stay pending until received() collects them; no handler
// runs and no global is touched. Make it on the run's own thread before any
// harvest thread starts, and poll received() there. The destructor takes off
// any still pending, then restores the mask the thread had
// (interrupt_signals_posix.cpp). On Windows the console's Ctrl+C and
// Ctrl+Break are taken the same way (interrupt_signals_win.cpp), as SIGINT:
// the console calls its handler on a thread of its own, which leaves the
// signal in an atomic of that file for received(); one object at a time.
#pragma once

#include <csignal>
#ifndef _WIN32
#include <signal.h>
#endif

namespace lanyi {

class InterruptSignals {
public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // The signal number of a pending SIGINT, SIGTERM or SIGHUP, taken off; 0 when
    // none is pending. Does not wait.
    int received();

private:
#ifndef _WIN32
    sigset_t watched_;
    sigset_t previous_;
#endif
};

// Makes a write to a closed pipe a failed write, reported as such, rather
// than the end of the process: SIGPIPE ignored for the whole process (there
// is none on Windows). Call it once, at the start, before any thread starts.
void ignore_broken_pipes();

// "SIGINT", "SIGTERM" or "SIGHUP", for the messages.
inline const char* signal_name(int number) {
    switch (number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "SIGHUP";
    }
}

}  // namespace lanyi
