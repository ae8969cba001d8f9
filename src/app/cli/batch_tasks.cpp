#include "app/cli/batch_tasks.h"

#include <algorithm>

#include "platform/input_file.h"
#include "regions/region_table.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace lanyi {

namespace {

// A batch file larger than this is no list of searches.
constexpr std::size_t kMaxBatchBytes = 4 << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8_sequence_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

// A field as GBK; false when it holds a character GBK cannot write.
bool to_gbk(std::string_view utf8, GbkText& out) {
    out = utf8_to_gbk(utf8);
    return std::count(out.view().begin(), out.view().end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(separator, start);
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// Adds the searches of one keyword, region and filter (UTF-8): one for each
// region the region stands for. Empty when they are added, else why not.
std::string add_tasks(std::string_view keyword, std::string_view region, std::string_view filter,
                      std::vector<SearchInputs>& tasks) {
    if (keyword.empty()) return "no keyword";
    const auto regions = expand_region(region);
    if (!regions) return "no such province: " + std::string(region) + " (--list-regions lists them)";
    SearchInputs task;
    if (!to_gbk(keyword, task.keyword) || !to_gbk(filter, task.filter))
        return "a character GBK cannot write";
    for (const std::string& each : *regions) {
        if (!to_gbk(each, task.region)) return "a character GBK cannot write";
        tasks.push_back(task);
    }
    return {};
}

}  // namespace

bool wants_batch(const CommandLine& cmd) {
    return !cmd.batch_file.empty() || cmd.keywords.size() > 1 || cmd.regions.size() > 1 ||
           std::any_of(cmd.regions.begin(), cmd.regions.end(), is_province_wildcard);
}

BatchTasks parse_batch_text(std::string_view bytes) {
    BatchTasks result;
    std::string text;
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
        text.assign(bytes);
    } else if (is_utf8(bytes)) {
        text.assign(bytes);
    } else {
        text = gbk_to_utf8(GbkText(std::string(bytes)));
    }
    int number = 0;
    for (std::string_view line : split(text, '\n')) {
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        const auto fail = [&](const std::string& why) {
            result.tasks.clear();
            result.error = "line " + std::to_string(number) + ": " + why;
            return result;
        };
        if (line.find(kReplacementUtf8) != std::string_view::npos) return fail("not UTF-8 or GBK text");
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() > 3)
            return fail("more than three fields (keyword, TAB, region, TAB, filter)");
        const std::string why = add_tasks(fields[0], fields.size() > 1 ? fields[1] : std::string_view(),
                                          fields.size() > 2 ? fields[2] : std::string_view(), result.tasks);
        if (!why.empty()) return fail(why);
    }
    if (result.tasks.empty()) result.error = "no search in it";
    return result;
}

BatchTasks read_batch_tasks(const CommandLine& cmd) {
    BatchTasks result;
    if (cmd.batch_file.empty()) {
        for (const std::string& keyword : cmd.keywords) {
            for (const std::string& region : cmd.regions) {
                const std::string why = add_tasks(keyword, region, cmd.filter, result.tasks);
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
