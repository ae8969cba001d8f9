#include "platform/interrupt_signals.h"

#include <windows.h>

#include <atomic>

namespace lanyi {

namespace {

// The console calls its control handlers with no context of ours: what they
// report waits here for received().
std::atomic<int> pending_interrupt{0};

BOOL WINAPI on_console_control(DWORD type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    pending_interrupt.store(SIGINT);
    return TRUE;
}

}  // namespace

InterruptSignals::InterruptSignals() {
    pending_interrupt.store(0);
    SetConsoleCtrlHandler(on_console_control, TRUE);
}

InterruptSignals::~InterruptSignals() { SetConsoleCtrlHandler(on_console_control, FALSE); }

int InterruptSignals::received() { return pending_interrupt.exchange(0); }

void ignore_broken_pipes() {}

}  // namespace lanyi
