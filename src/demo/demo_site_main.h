// The standalone demo site: `lanyi-harvester --demo-site [options]`.
#pragma once

namespace lanyi {

// Parses the options of demo/demo_options.h (--fault-attempts K: 0, faults
// are sticky; K, a request faults on its first K attempts only).
// argv[0] is the program; a leading
// "--demo-site" is skipped. Prints "listening on 127.0.0.1:PORT" as the first
// line of standard output and serves until SIGINT or SIGTERM; returns 0 then.
// A bad option: a message naming it on standard error, and 2. A port that
// cannot be bound: a message, and 1. Call from the main thread before any
// other thread is started (it sets the process's signal mask).
int run_demo_site_main(int argc, char** argv);

}  // namespace lanyi
