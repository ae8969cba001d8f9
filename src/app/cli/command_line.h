// The command line: what the user asked for, parsed without side effects.
//
//   lanyi-harvester [--demo | --demo-in-process] [--proxy HOST:PORT] [--search-host HOST]
//                   [--shop-suffix SUFFIX] [--threads N] [--timeout S]
//       opens the window.
//   lanyi-harvester --headless --keyword K --region R [--filter F] [--threads N]
//                   [--timeout S] [--require LIST] [--no-swap] [--no-strong-mobile]
//                   [--proxy HOST:PORT] [--search-host HOST] [--shop-suffix SUFFIX]
//                   [--demo] [--format csv-gbk|csv-utf8|xlsx] [--rate N]
//                   [--known FILE.csv]... --out FILE
//   lanyi-harvester --headless --batch FILE [options] --out FILE
//   lanyi-harvester --headless --keyword K... --region R... [options] --out FILE
//       runs several searches one after the other into one list.
//   lanyi-harvester --headless (--resume | --retry-failed) [options] --out FILE
//       runs the whole harvest without a window; or goes on with the one
//       whose journal sits beside FILE.
//   lanyi-harvester --list-regions [PROVINCE]
//       prints the built-in table of provinces and their cities.
//   lanyi-harvester --demo-site [demo site options]
//       serves the demo directory site on loopback.
//   lanyi-harvester --help | --version
//
// Text arguments are UTF-8; they become GBK when they enter the harvest.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harvest/window.h"

namespace lanyi {

enum class RunMode { Window, Headless, DemoSite, Help, Version, ListRegions };

// The "不可空:" boxes, as named on the command line.
struct RequiredFields {
    bool contact = false, mobile = false, telephone = false, fax = false, email = false,
         qq = false, address = false;
};

struct CommandLine {
    RunMode mode = RunMode::Window;
    bool demo = false;
    bool demo_in_process = false;  // --demo-in-process: the demo pages without sockets (implies --demo)
    std::string keyword, region, filter;  // the last --keyword and --region given
    // Every --keyword and --region, in order: more than one of either (or a
    // region "PROVINCE:*") makes a batch of every keyword with every region.
    std::vector<std::string> keywords, regions;
    std::string batch_file;       // --batch: one search a line
    bool source_columns = false;  // --source-columns: 搜索词, 地区, 过滤词 after 地址
    std::string list_regions;     // --list-regions PROVINCE (empty: every province)
    // As typed: the threads box clamps its value; a time-out is checked here to
    // be a whole number of seconds from 1 to kLongestFetchTimeoutSeconds.
    std::optional<std::string> threads, timeout;
    RequiredFields required;
    bool swap_numbers = true;
    bool strong_mobile = true;
    std::string proxy;
    std::optional<std::string> search_host, shop_suffix;
    std::string out;
    ExportFormat format = ExportFormat::CsvGbk;  // of the file written to `out`
    std::optional<double> rate;      // requests per second to the site; none: no cap
    std::vector<std::string> known;  // earlier exports whose companies are skipped
    bool resume = false;             // go on with the journal beside `out`
    bool retry_failed = false;       // likewise, fetching again what failed
    bool journal = true;             // keep FILE.csv.journal (--no-journal: none)
    bool restart = false;            // start anew over an unfinished journal, kept as FILE.journal.old
};

struct ParseResult {
    std::optional<CommandLine> command;  // empty on bad usage
    std::string error;                   // names the bad option
};

ParseResult parse_command_line(const std::vector<std::string>& args);
const char* usage_text();

// The end of a run that stops at its command line: bad usage (the error and
// a pointer to --help on `err`, status 2) or --help (the usage on `out`,
// status 0).
// None when the run goes on.
std::optional<int> usage_outcome(const ParseResult& parsed, std::ostream& out, std::ostream& err);

}  // namespace lanyi
