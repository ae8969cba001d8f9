/*
 * Turns batch text into GBK search inputs. parse_batch_text reads the bytes as UTF-8, with or
 * without a byte-order mark, or else as GBK, then splits each line into up to three tab-separated
 * fields. Each line goes to add_batch_tasks, which adds one task for every region its region
 * expands to. Any bad line clears all tasks and reports its line number, and a text with no search
 * in it reports that instead.
 */
#include "batch/search_lines.h"

#include <algorithm>

#include "regions/region_table.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace lanyi {

namespace {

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
    // A character GBK lacks appears as an extra '?' in the output, so the counts differ; "a?b" has
    // one '?' on both sides and passes.
    return std::count(out.view().begin(), out.view().end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(separator, start);
        // Empty fields are kept: "a\t\tb" gives three parts, the middle one empty, and a line
        // without the separator gives one part.
        parts.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

}  // namespace

std::string add_batch_tasks(std::string_view keyword, std::string_view region, std::string_view filter,
                            std::vector<SearchInputs>& tasks) {
    if (keyword.empty()) return "no keyword";
    const auto regions = expand_region(region);
    if (!regions) return "no such province: " + std::string(region) + " (--list-regions lists them)";
    SearchInputs task;
    // Keyword and filter are converted once and shared by every region's task.
    if (!to_gbk(keyword, task.keyword) || !to_gbk(filter, task.filter))
        return "a character GBK cannot write";
    for (const std::string& each : *regions) {
        // Tasks pushed before a failing region stay in `tasks`; parse_batch_text discards them
        // through fail.
        if (!to_gbk(each, task.region)) return "a character GBK cannot write";
        tasks.push_back(task);
    }
    return {};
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
        // Bytes that do not decode become the replacement character, and the line check below
        // refuses them; so does a UTF-8 file that contains that character literally.
        text = gbk_to_utf8(GbkText(std::string(bytes)));
    }
    int number = 0;
    // Blank and comment lines are counted too, so a reported number matches the file's line.
    for (std::string_view line : split(text, '\n')) {
        ++number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty() || line.starts_with('#')) continue;
        const auto fail = [&](const std::string& why) {
            // One bad line leaves the result with no tasks at all.
            result.tasks.clear();
            result.error = "line " + std::to_string(number) + ": " + why;
            return result;
        };
        if (line.find(kReplacementUtf8) != std::string_view::npos) return fail("not UTF-8 or GBK text");
        const std::vector<std::string_view> fields = split(line, '\t');
        if (fields.size() > 3)
            return fail("more than three fields (keyword, TAB, region, TAB, filter)");
        // Missing fields become empty, so a line holding only a keyword has an empty region and
        // filter.
        const std::string why =
            add_batch_tasks(fields[0], fields.size() > 1 ? fields[1] : std::string_view(),
                            fields.size() > 2 ? fields[2] : std::string_view(), result.tasks);
        if (!why.empty()) return fail(why);
    }
    // A text of only blank or comment lines gives this error.
    if (result.tasks.empty()) result.error = "no search in it";
    return result;
}

}  // namespace lanyi
