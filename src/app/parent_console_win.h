// The console of the program's parent, for the GUI-subsystem program run
// from a command prompt (itself or through lanyi-harvester.com): attached at
// start so that the command line's output reaches it, switched to UTF-8
// output, and given back as it was found. Started from Explorer or the Start
// menu there is no parent console and none is made: no window flashes.
//
// Output already redirected to a file or pipe keeps going there. One object,
// made first in wmain, on the main thread.
#pragma once

#include <windows.h>

namespace lanyi {

class ParentConsole {
public:
    ParentConsole();
    // Same as release().
    ~ParentConsole();
    ParentConsole(const ParentConsole&) = delete;
    ParentConsole& operator=(const ParentConsole&) = delete;

    // Gives the console back: its code page and mode restored, then detached,
    // so that the prompt's Ctrl+C or its closing does not end the window.
    // Later output is lost unless redirected. Once is enough; again does nothing.
    void release();

private:
    bool attached_ = false;
    UINT output_code_page_ = 0;
    HANDLE error_console_ = INVALID_HANDLE_VALUE;
    DWORD error_mode_ = 0;
    bool mode_changed_ = false;
};

}  // namespace lanyi
