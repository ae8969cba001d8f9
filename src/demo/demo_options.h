// The demo site's settings as command-line arguments, both ways: what
// `lanyi-harvester --demo-site` reads, and what a test hands a demo site it
// has started in another process. Pure functions.
#pragma once

#include <string>
#include <vector>

#include "demo/demo_faults.h"

namespace lanyi {

// Reads --port N --seed N --companies N --latency-ms N --stall-ms N
// --threads N, the fault rates --fault-stall R --fault-reset R --fault-500 R
// --fault-truncate R --fault-big-header R --fault-zero-byte R
// --fault-bad-gbk R --fault-huge-body R --fault-block-flood R
// --fault-long-address R --fault-off-site-redirect R (0 to 1),
// --fault-attempts K, --keep-alive-s N, --huge-body-bytes N,
// --hostile-bytes N and --shop-cookies N into `options` (the others keep
// their values). False with `error` naming the option on a bad one.
bool parse_demo_site_options(const std::vector<std::string>& args, DemoSiteOptions& options, std::string& error);

// The arguments that parse back into `options` (those the parser knows).
std::vector<std::string> demo_site_arguments(const DemoSiteOptions& options);

}  // namespace lanyi
