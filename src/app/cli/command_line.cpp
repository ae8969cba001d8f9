/*
 * Parses the argument list into a CommandLine in one pass, then checks the combinations that
 * depend on the mode: headless runs need their inputs and --out, and window runs refuse the
 * headless-only options. Every failure returns a ParseResult with no command and one message.
 * usage_outcome turns such a result into exit status 2, prints the help for 0, or lets the caller
 * go on. Number options are checked against their ranges here, but threads and time-out keep the
 * text given while --rate keeps the number.
 */
#include "app/cli/command_line.h"

#include <functional>
#include <map>
#include <sstream>

#include "export/export_format.h"
#include "fetch/fetch.h"
#include "harvest/harvest_control.h"
#include "text/typed_number.h"

namespace lanyi {

namespace {

// The number options' ranges. Time-outs and thread counts are whole numbers: a
// fraction would be cut to a different value, and one out of range would be
// taken as another (0 seconds as the fetch's default, 0 threads as 1). The
// slowest pace is one request in ten seconds: a smaller rate would be no
// pace a harvest could finish at.
constexpr NumberRange kThreadsRange{1, kMaxWorkers, 0};
constexpr NumberRange kTimeoutRange{1, kLongestFetchTimeoutSeconds, 0};
constexpr NumberRange kRateRange{0.1, 1000, -1};

// A value as the message quotes it: a long one by its beginning.
std::string shortened(const std::string& value) {
    // A 50-byte value is quoted as its first 40 bytes followed by "..."; 40 or fewer are quoted
    // whole.
    constexpr std::size_t kMostShown = 40;
    return value.size() <= kMostShown ? value : value.substr(0, kMostShown) + "...";
}

bool parse_required(const std::string& list, RequiredFields& out, std::string& error) {
    // Each field name maps to the RequiredFields member it sets, through a pointer to member.
    const std::map<std::string, bool RequiredFields::*> names = {
        {"contact", &RequiredFields::contact}, {"mobile", &RequiredFields::mobile},
        {"telephone", &RequiredFields::telephone}, {"fax", &RequiredFields::fax},
        {"email", &RequiredFields::email}, {"qq", &RequiredFields::qq},
        {"address", &RequiredFields::address},
    };
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        // Empty names are skipped, so "mobile,,email" and a trailing comma are accepted; a name
        // given twice just sets its field again.
        if (name.empty()) continue;
        auto it = names.find(name);
        // The first unknown name stops the parse; fields before it are already set in out, but the
        // caller then fails the whole command line.
        if (it == names.end()) {
            error = "--require: unknown field '" + name +
                    "' (use contact, mobile, telephone, fax, email, qq, address)";
            return false;
        }
        out.*(it->second) = true;
    }
    return true;
}

}  // namespace

// Printed whole by usage_outcome for --help.
const char* usage_text() {
    return "usage:\n"
           "  lanyi-harvester [--demo] [--proxy HOST:PORT] [--search-host HOST]\n"
           "                  [--shop-suffix SUFFIX] [--threads N] [--timeout S]\n"
           "      open the window\n"
           "  lanyi-harvester --headless --keyword K --region R [--filter F] [--restart]\n"
           "                  [--threads N] [--timeout S] [--require LIST]\n"
           "                  [--no-swap] [--no-strong-mobile] [--proxy HOST:PORT]\n"
           "                  [--search-host HOST] [--shop-suffix SUFFIX] [--demo]\n"
           "                  [--format csv-gbk|csv-utf8|xlsx] [--rate N] [--known FILE.csv]...\n"
           "                  --out FILE\n"
           "      harvest without a window and write the list to FILE\n"
           "  lanyi-harvester --headless --batch LIST [--source-columns] [options] --out FILE\n"
           "  lanyi-harvester --headless --keyword K [--keyword K]... --region R [--region R]...\n"
           "                  [--filter F] [--source-columns] [options] --out FILE\n"
           "      run several searches one after the other and write one list, each\n"
           "      company once\n"
           "  lanyi-harvester --headless (--resume | --retry-failed) [options] --out FILE\n"
           "      go on with the harvest (or batch) whose journal is FILE.journal\n"
           "  lanyi-harvester --list-regions [PROVINCE]\n"
           "      print the provinces and their cities as --region takes them\n"
           "  lanyi-harvester --demo-site [--port N] [--seed N] [--companies N]\n"
           "                  [--latency-ms N] [fault options]\n"
           "      serve the demo directory site on 127.0.0.1\n"
           "  lanyi-harvester --help | --version\n"
           "\n"
           "example:\n"
           "  printf 'led\\t广东省:*\\n照明\\t广东省:*\\n' > searches.txt\n"
           "  lanyi-harvester --headless --demo --batch searches.txt --out led.csv\n"
           "\n"
           "options:\n"
           "  --headless      harvest without the window\n"
           "  --keyword K     the search keyword (关键字)\n"
           "  --region R      the region, as 广东省:广州市 (地址)\n"
           "  --filter F      drop the companies whose name holds F (过滤字)\n"
           "  --out FILE      where the harvested list is written\n"
           "  --batch LIST    a file of searches, one a line: keyword, TAB, region, TAB,\n"
           "                  filter (region and filter may be left off); blank lines and\n"
           "                  lines beginning with # are skipped; UTF-8 or GBK\n"
           "  --keyword, --region given more than once: every keyword with every region,\n"
           "                  in the order given, each with --filter\n"
           "                  A region PROVINCE:* (广东省:*) stands for each city of the\n"
           "                  province (--list-regions shows them). The searches run one\n"
           "                  after the other; a company found again is not fetched or\n"
           "                  listed again (duplicates= counts it); after each a line\n"
           "                  task: I/N keyword=K region=R filter=F rows=ROWS new=NEW\n"
           "                  failed=FAILED (rows: companies its search listed; new: rows it\n"
           "                  added to the list; failed: pages and companies that failed)\n"
           "  --source-columns  add 搜索词, 地区 and 过滤词 (the search that first found the\n"
           "                  company) after 地址\n"
           "  --format F      the type of FILE: csv-gbk (CSV in GBK), csv-utf8 (CSV in\n"
           "                  UTF-8 with a byte-order mark, for spreadsheets outside a\n"
           "                  Chinese locale) or xlsx (an Excel workbook of text cells);\n"
           "                  default xlsx for a FILE named .xlsx, else csv-gbk\n"
           "  --demo          harvest from the built-in demo site (no internet needed)\n"
           "  --demo-in-process  the demo site's pages without any socket (what --demo\n"
           "                  does on Windows)\n"
           "  --threads N     worker threads, 1 to 50 (default 10)\n"
           "  --timeout S     fetch time-out of the company search, 1 to 3600 whole seconds\n"
           "                  (default 10)\n"
           "  --require LIST  comma list of fields a row must have: contact, mobile,\n"
           "                  telephone, fax, email, qq, address\n"
           "  --no-swap       keep mobile and telephone as the page gives them\n"
           "  --no-strong-mobile  keep mobiles that do not look like one\n"
           "  --rate N        at most N requests a second to the site (default: no cap)\n"
           "  --known F.csv   skip the companies listed in an earlier export (repeatable)\n"
           "  --resume        go on with an unfinished harvest from FILE.csv.journal, or\n"
           "                  export a finished one again; keyword, region and filter\n"
           "                  come from the journal\n"
           "  --retry-failed  the same, fetching again the pages that failed\n"
           "  --restart       start anew although FILE.journal holds an unfinished harvest\n"
           "                  (without it such a run is refused); the old journal is kept\n"
           "                  as FILE.journal.old\n"
           "  --no-journal    keep no journal beside FILE (nothing to resume later)\n"
           "  --proxy H:P     send every fetch through this HTTP proxy\n"
           "  --search-host H, --shop-suffix .S   where the directory site lives\n"
           "\n"
           "exit status:\n"
           "  0  done\n"
           "  1  the search found no results (--headless; a batch: no search found any),\n"
           "     or the demo site cannot listen\n"
           "  2  bad usage, or FILE.journal cannot be used: another harvest is writing\n"
           "     it, it holds an unfinished harvest (--resume or --restart), or it is no\n"
           "     file of its own (a link, pipe, device, folder or read-only file)\n"
           "  3  the file cannot be written (--headless), or the window cannot be opened\n"
           "  4  the site cannot be reached (--headless): the search got no answer\n"
           "  5  interrupted by SIGINT, SIGTERM or SIGHUP (--headless): the journal keeps\n"
           "     what was done and the list so far is written; --resume goes on\n"
           "  6  nothing to resume: no readable journal beside --out, or one for other inputs\n"
           "  7  partial: some pages or companies failed (--headless): failed_pages and\n"
           "     failed_companies on the harvest: line count them; a failed company keeps\n"
           "     its row without contacts; the site going away stops the run within\n"
           "     seconds; --retry-failed fetches again what failed\n"
           "An older FILE is removed only when a harvest ran to its end with nothing to\n"
           "write (no results, or every row filtered out); an interrupted or failed run\n"
           "leaves it as it was unless it has rows to write.\n";
}

ParseResult parse_command_line(const std::vector<std::string>& args) {
    CommandLine cmd;
    ParseResult result;
    // Every error path returns through this: the command is dropped so the caller sees only the
    // message.
    auto fail = [&](std::string message) {
        result.command.reset();
        result.error = std::move(message);
        return result;
    };
    // --demo-site must be the first argument; everything after it is left to the demo site, and
    // the same option later in the list is refused.
    if (!args.empty() && args[0] == "--demo-site") {
        cmd.mode = RunMode::DemoSite;  // the demo site parses the rest itself
        result.command = cmd;
        return result;
    }

    // Whether the option was given at all rather than left at its default; the checks after the
    // loop need the difference.
    bool have_keyword = false, have_region = false, have_format = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and advances i past it, so a value such as
        // "--x" is never read as an option; false when the option is last.
        auto value = [&](std::string& into) -> bool {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        // Mode precedence: --help wins over every other mode whatever the order; --version and
        // --list-regions replace any mode but Help; --headless only turns Window into Headless, so
        // it never overrides the others.
        if (a == "--help" || a == "-h") {
            cmd.mode = RunMode::Help;
        } else if (a == "--version") {
            if (cmd.mode != RunMode::Help) cmd.mode = RunMode::Version;
        } else if (a == "--headless") {
            if (cmd.mode == RunMode::Window) cmd.mode = RunMode::Headless;
        } else if (a == "--demo") {
            cmd.demo = true;
        } else if (a == "--demo-in-process") {
            // --demo-in-process implies --demo.
            cmd.demo = cmd.demo_in_process = true;
        } else if (a == "--no-swap") {
            cmd.swap_numbers = false;
        } else if (a == "--no-strong-mobile") {
            cmd.strong_mobile = false;
        } else if (a == "--resume") {
            cmd.resume = true;
        } else if (a == "--retry-failed") {
            cmd.retry_failed = true;
        } else if (a == "--restart") {
            cmd.restart = true;
        } else if (a == "--no-journal") {
            cmd.journal = false;
        } else if (a == "--source-columns") {
            cmd.source_columns = true;
        } else if (a == "--list-regions") {
            if (cmd.mode != RunMode::Help) cmd.mode = RunMode::ListRegions;
            // The province is optional: the next argument is taken as it only when it does not
            // start with "--".
            if (i + 1 < args.size() && !args[i + 1].starts_with("--")) cmd.list_regions = args[++i];
        } else if (a == "--demo-site") {
            return fail("--demo-site must come first");
        } else if (a == "--keyword" || a == "--region" || a == "--filter" || a == "--threads" ||
                   a == "--timeout" || a == "--require" || a == "--proxy" ||
                   a == "--search-host" || a == "--shop-suffix" || a == "--out" || a == "--format" ||
                   a == "--rate" || a == "--known" || a == "--batch") {
            if (!value(v)) return fail(a + " needs a value");
            // Each --keyword and --region is kept both as the single value, the last one given,
            // and appended to the list a batch crosses.
            if (a == "--keyword") cmd.keyword = v, cmd.keywords.push_back(v), have_keyword = true;
            else if (a == "--region") cmd.region = v, cmd.regions.push_back(v), have_region = true;
            else if (a == "--batch") cmd.batch_file = v;
            else if (a == "--filter") cmd.filter = v;
            else if (a == "--threads") {
                // The value is only checked here, against kThreadsRange, and stored as the text
                // given.
                if (!read_typed_number(v, kThreadsRange).value)
                    return fail("--threads: '" + shortened(v) + "' is not a whole number from 1 to " +
                                std::to_string(kMaxWorkers));
                cmd.threads = v;
            } else if (a == "--timeout") {
                if (!read_typed_number(v, kTimeoutRange).value)
                    return fail("--timeout: '" + shortened(v) + "' is not a whole number of seconds from 1 to " +
                                std::to_string(kLongestFetchTimeoutSeconds));
                cmd.timeout = v;
            } else if (a == "--rate") {
                const TypedNumber rate = read_typed_number(v, kRateRange);
                if (!rate.value)
                    return fail("--rate: '" + shortened(v) + "' " + rate.refusal +
                                " (a number of requests a second from 0.1 to 1000)");
                // Unlike threads and time-out, the rate is kept as the number read; the refusal
                // text from read_typed_number is quoted in the message.
                cmd.rate = rate.value;
            } else if (a == "--known") {
                // --known may be given many times; each file is kept in order.
                cmd.known.push_back(v);
            } else if (a == "--require") {
                // parse_required writes its message into result.error, which fail then moves into
                // place.
                if (!parse_required(v, cmd.required, result.error)) return fail(result.error);
            } else if (a == "--proxy") {
                // Only a colon is required; the port is not checked here.
                if (v.find(':') == std::string::npos) return fail("--proxy: expected HOST:PORT, got '" + v + "'");
                cmd.proxy = v;
            } else if (a == "--search-host") {
                // A host name is refused when empty or holding a slash or a space, e.g.
                // "example.com/x".
                if (v.empty() || v.find_first_of("/ ") != std::string::npos)
                    return fail("--search-host: '" + v + "' is not a host name");
                cmd.search_host = v;
            } else if (a == "--shop-suffix") {
                // At least a dot and one more character, e.g. ".x", with no slash or space.
                if (v.size() < 2 || v[0] != '.' || v.find_first_of("/ ") != std::string::npos)
                    return fail("--shop-suffix: '" + v + "' must be a host suffix beginning with a dot");
                cmd.shop_suffix = v;
            } else if (a == "--format") {
                const auto format = export_format_named(v);
                if (!format) return fail("--format: '" + v + "' is not csv-gbk, csv-utf8 or xlsx");
                cmd.format = *format;
                have_format = true;
            } else {
                // Only --out reaches this branch; like the other single-valued options, the last
                // one given wins.
                cmd.out = v;
            }
        } else {
            return fail("unknown option '" + a + "'");
        }
    }

    if (cmd.mode == RunMode::Headless) {
        // --resume and --retry-failed take their inputs from the journal, so they need one and
        // cannot be combined with --restart.
        const bool from_journal = cmd.resume || cmd.retry_failed;
        if (from_journal && !cmd.journal) return fail("--no-journal leaves nothing to resume");
        if (from_journal && cmd.restart)
            return fail(std::string(cmd.resume ? "--resume" : "--retry-failed") + " goes on; --restart starts anew");
        const bool batch_file = !cmd.batch_file.empty();
        // A --batch file supplies all searches; the message names the first of --keyword, --region
        // or --filter that was given.
        if (batch_file && (have_keyword || have_region || !cmd.filter.empty()))
            return fail(std::string(have_keyword ? "--keyword" : have_region ? "--region" : "--filter") +
                        " and --batch: the searches come from the file");
        // Without a journal or a batch file, a headless run needs both a keyword and a region.
        if (!have_keyword && !from_journal && !batch_file) return fail("--headless needs --keyword");
        if (!have_region && !from_journal && !batch_file) return fail("--headless needs --region");
        // Every headless run, batch and resume included, needs --out.
        if (cmd.out.empty()) return fail("--headless needs --out FILE");
        // The type follows --out's extension unless --format names one; a
        // workbook named .csv, or CSV named .xlsx, is refused.
        if (const std::optional<ExportFormat> named = export_format_for_name(cmd.out)) {
            // asked is the format before the name is looked at: the default, or the one --format
            // set.
            const ExportFormatInfo& asked = export_format_info(cmd.format);
            // With no --format the name's extension picks the type; with one, its extension must
            // agree, so --out list.xlsx --format csv-gbk is refused while --out list.xlsx alone
            // writes xlsx.
            if (!have_format) cmd.format = *named;
            else if (export_format_info(*named).extension != asked.extension)
                return fail("--format " + std::string(asked.name) + " writes " + std::string(asked.extension) +
                            " files, not " + cmd.out);
        }
    } else if (cmd.mode == RunMode::Window) {
        // Names the first headless-only option found in this fixed order, so the message cites one
        // option even when several were given.
        const char* headless_only = !cmd.out.empty()        ? "--out"
                                    : have_keyword          ? "--keyword"
                                    : have_region           ? "--region"
                                    : !cmd.filter.empty()   ? "--filter"
                                    : have_format           ? "--format"
                                    : cmd.resume            ? "--resume"
                                    : cmd.retry_failed      ? "--retry-failed"
                                    : cmd.restart           ? "--restart"
                                    : !cmd.journal          ? "--no-journal"
                                    : !cmd.batch_file.empty() ? "--batch"
                                    : cmd.source_columns    ? "--source-columns"
                                                            : nullptr;
        if (headless_only) return fail(std::string(headless_only) + " needs --headless");
    }
    result.command = cmd;
    return result;
}

// Three outcomes: a parse error prints the message and gives 2, --help prints the usage and gives
// 0, and anything else is nullopt for the caller to carry on.
std::optional<int> usage_outcome(const ParseResult& parsed, std::ostream& out, std::ostream& err) {
    if (!parsed.command) {
        // The error alone, so that it stays in view; the help is a command away.
        err << "lanyi-harvester: " << parsed.error << "\n" << "see 'lanyi-harvester --help'\n";
        return 2;
    }
    if (parsed.command->mode == RunMode::Help) {
        out << usage_text();
        return 0;
    }
    return std::nullopt;
}

}  // namespace lanyi
