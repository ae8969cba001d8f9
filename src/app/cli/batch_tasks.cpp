/*
 * Turns the command line into the batch's list of searches, either by crossing every keyword with
 * every region or by parsing a --batch file read whole into memory, and prints regions for
 * --list-regions. Errors come back in the BatchTasks result, prefixed with the option that caused
 * them.
 */
#include "app/cli/batch_tasks.h"

#include <algorithm>

#include "platform/input_file.h"
#include "regions/region_table.h"

namespace lanyi {

namespace {

// A batch file larger than this is no list of searches.
constexpr std::size_t kMaxBatchBytes = 4 << 20;

}  // namespace

bool wants_batch(const CommandLine& cmd) {
    // A single keyword and region still make a batch when the region is a province wildcard, since
    // it stands for several searches.
    return !cmd.batch_file.empty() || cmd.keywords.size() > 1 || cmd.regions.size() > 1 ||
           std::any_of(cmd.regions.begin(), cmd.regions.end(), is_province_wildcard);
}

BatchTasks read_batch_tasks(const CommandLine& cmd) {
    BatchTasks result;
    if (cmd.batch_file.empty()) {
        // Keyword-major order: keywords k1, k2 with regions r1, r2 give k1 r1, k1 r2, k2 r1, k2
        // r2. The first refused pair clears every task already added.
        for (const std::string& keyword : cmd.keywords) {
            for (const std::string& region : cmd.regions) {
                const std::string why = add_batch_tasks(keyword, region, cmd.filter, result.tasks);
                if (!why.empty()) {
                    result.tasks.clear();
                    result.error = "--keyword " + keyword + " --region " + region + ": " + why;
                    return result;
                }
            }
        }
        return result;
    }
    InputFile file(cmd.batch_file);
    std::string bytes;
    if (file.ok()) {
        char buffer[1 << 16];
        // Reading stops once more than the limit is held, so at most one 64 KiB buffer beyond 4
        // MiB is kept before the size check below refuses the file.
        for (long long n; (n = file.read(buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxBatchBytes;)
            bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (!file.ok()) {
        result.error = "--batch " + cmd.batch_file + ": " + input_problem_message(file.problem());
        return result;
    }
    if (bytes.size() > kMaxBatchBytes) {
        result.error = "--batch " + cmd.batch_file + ": larger than " + std::to_string(kMaxBatchBytes >> 20) +
                       " MiB; no list of searches";
        return result;
    }
    result = parse_batch_text(bytes);
    if (!result.error.empty()) result.error = "--batch " + cmd.batch_file + ": " + result.error;
    return result;
}

bool print_regions(const std::string& province, std::ostream& out, std::ostream& err) {
    if (!province.empty()) {
        const auto regions = province_regions(province);
        if (!regions) {
            err << "lanyi-harvester: --list-regions: no province is called " << province
                << " (--list-regions alone lists them)\n";
            return false;
        }
        for (const std::string& region : *regions) out << region << "\n";
        return true;
    }
    for (const Province& each : provinces()) {
        const auto regions = province_regions(each.name);
        for (const std::string& region : *regions) out << region << "\n";
    }
    return true;
}

}  // namespace lanyi
