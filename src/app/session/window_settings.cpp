/*
 * Reads and writes the window's remembered settings as a `[window]` section of `key=value` lines.
 * parse_window_settings splits the text into lines, skips comments and other sections, and hands
 * each pair to apply_line. apply_line checks each value with the same validators (edit_value,
 * pace_value, plain_utf8) that format_window_settings applies before writing, so whatever is
 * written reads back. load_window_settings reads the file through InputFile and parses it.
 * save_window_settings creates the folder, checks the output path and writes the whole text
 * through AtomicFile, committing only after the write succeeds.
 */
#include "app/session/window_settings.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/input_file.h"
#include "platform/output_path.h"

namespace lanyi {

namespace {

// Far more than a file this program writes; a larger one is not read.
constexpr std::size_t kMostFileBytes = 64 * 1024;
// The boxes hold a search's words, not documents.
constexpr std::size_t kMostTextBytes = 1024;
// Limit on the export folder, checked both when reading and when writing.
constexpr std::size_t kMostFolderBytes = 4096;
// Upper bound on requests a second, the same as the pace dialog's maximum.
constexpr double kMostPace = 1000;

// Indexed like EditBox: index i is passed to edit_value as the box.
constexpr const char* kEditKeys[kRememberedEdits] = {"keyword", "region", "filter", "threads", "timeout"};
constexpr const char* kCheckKeys[kRememberedChecks] = {
    "require_contact", "require_mobile",   "require_telephone", "require_fax",   "require_email", "require_qq",
    "require_address", "confirm_contacts", "prompt_export",     "swap_numbers", "strong_mobile"};

// Well-formed UTF-8 without control characters: what a box can hold.
bool plain_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // C0 controls and DEL are refused here, before any decoding.
        if (lead < 0x20 || lead == 0x7F) return false;
        std::size_t length = 1;
        char32_t code = lead;
        if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
        else if (lead >= 0xE0) length = 3, code = lead & 0x0F;
        else if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
        else if (lead >= 0x80) return false;
        // A sequence cut off by the end of the text is refused.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            // Every byte after the lead must be a continuation byte (10xxxxxx).
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code each length may carry, so overlong forms fail: E0 80 80 decodes to 0,
        // below 0x800, and is refused.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // Surrogates and codes above U+10FFFF are refused as well.
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        // C1 controls, U+0080 to U+009F, are refused like the C0 ones.
        if (code >= 0x80 && code < 0xA0) return false;
        i += length;
    }
    return true;
}

// A whole number from `least` to `most`, digits only.
bool whole_number(std::string_view text, int least, int most) {
    int value = 0;
    // At most four characters, so from_chars cannot overflow an int.
    if (text.empty() || text.size() > 4) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars reads "-0" as 0, which would pass a 0 to 3600 range, so the leading '-' is
    // refused separately; "050" reads as 50.
    return error == std::errc() && end == text.data() + text.size() && text.front() != '-' && value >= least &&
           value <= most;
}

// Threads must be 1 to 50 and Timeout 0 to 3600; every other box takes up to 1024 bytes of plain
// UTF-8. Returns nullopt when the value is refused.
std::optional<std::string> edit_value(int box, std::string_view value) {
    switch (EditBox(box)) {
        case EditBox::Threads:
            if (!whole_number(value, 1, 50)) return std::nullopt;
            break;
        case EditBox::Timeout:
            if (!whole_number(value, 0, 3600)) return std::nullopt;
            break;
        default:
            if (value.size() > kMostTextBytes || !plain_utf8(value)) return std::nullopt;
    }
    return std::string(value);
}

std::optional<double> pace_value(std::string_view value) {
    double pace = 0;
    if (value.empty() || value.size() > 16) return std::nullopt;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), pace);
    // from_chars may yield inf or nan, which the isfinite check refuses; "1e3" gives 1000 and is
    // kept, "1e4" is refused.
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(pace) || pace < 0 ||
        pace > kMostPace)
        return std::nullopt;
    return pace;
}

// Keys are matched exactly and unknown keys are ignored. A later line for the same key replaces an
// earlier one, and an invalid later value clears it.
void apply_line(WindowSettings& settings, std::string_view key, std::string_view value) {
    for (int i = 0; i < kRememberedEdits; ++i)
        if (key == kEditKeys[i]) settings.edits[i] = edit_value(i, value);
    for (int i = 0; i < kRememberedChecks; ++i)
        if (key == kCheckKeys[i])
            settings.checks[i] = value == "1" ? std::optional(true) : value == "0" ? std::optional(false) : std::nullopt;
    if (key == "pace") settings.pace = pace_value(value);
    if (key == "export_folder")
        settings.export_folder = value.size() <= kMostFolderBytes && plain_utf8(value) ? value : std::string_view();
}

}  // namespace

WindowSettings parse_window_settings(std::string_view text) {
    WindowSettings settings;
    // An oversized text gives all defaults, not a partial read.
    if (text.size() > kMostFileBytes) return settings;
    // A leading UTF-8 byte-order mark is skipped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool in_window = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Comment marks count only in the first column. Keys are not trimmed, so "keyword = x" has
        // the key "keyword " and is ignored.
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other header switches off reading until `[window]` appears again; lines before
            // the first header are ignored.
            in_window = line == "[window]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_window || equals == std::string_view::npos) continue;
        // The text is split at the first '=', so a value may itself contain '='.
        apply_line(settings, line.substr(0, equals), line.substr(equals + 1));
    }
    return settings;
}

std::string format_window_settings(const WindowSettings& settings) {
    // The header is always written, so empty settings give just "[window]\n".
    std::string text = "[window]\n";
    const auto line = [&](std::string_view key, std::string_view value) {
        text.append(key).append("=").append(value).append("\n");
    };
    // Only what reads back: a value the reader would refuse is not written.
    for (int i = 0; i < kRememberedEdits; ++i)
        if (settings.edits[i] && edit_value(i, *settings.edits[i])) line(kEditKeys[i], *settings.edits[i]);
    for (int i = 0; i < kRememberedChecks; ++i)
        if (settings.checks[i]) line(kCheckKeys[i], *settings.checks[i] ? "1" : "0");
    if (settings.pace) {
        char number[32];
        const auto [end, error] = std::to_chars(number, number + sizeof number, *settings.pace);
        // to_chars writes the shortest text that reads back, such as "2.5". On failure the view is
        // empty, which pace_value refuses, so no line is written.
        const std::string_view pace(number, error == std::errc() ? end - number : 0);
        if (pace_value(pace)) line("pace", pace);
    }
    if (!settings.export_folder.empty() && settings.export_folder.size() <= kMostFolderBytes &&
        plain_utf8(settings.export_folder))
        line("export_folder", settings.export_folder);
    return text;
}

namespace {

std::string settings_in(const std::string& folder) {
    // An empty folder gives an empty path, which load and save treat as no file.
    return folder.empty() ? std::string() : folder + "/lanyi-harvester/settings.ini";
}

}  // namespace

std::string window_settings_path() { return settings_in(config_folder()); }

std::string window_settings_path(const std::string& home, const std::string& config_home) {
    return settings_in(xdg_config_folder(home, config_home));
}

WindowSettings load_window_settings(const std::string& path) {
    if (path.empty()) return {};
    // Opened as what it is: a FIFO or device put there would otherwise hold
    // the window's start for ever.
    InputFile file(path);
    std::string text;
    char buffer[4096];
    // Reading stops once the text is past kMostFileBytes, so an oversized file reaches the parser
    // too large and yields defaults.
    for (long long n; file.ok() && text.size() <= kMostFileBytes && (n = file.read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    // A read error discards everything read so far.
    if (!file.ok()) return {};
    return parse_window_settings(text);
}

bool save_window_settings(const std::string& path, const WindowSettings& settings) {
    if (path.empty()) return false;
    std::error_code ignored;
    // Errors here are ignored; check_output_path reports an unusable place.
    std::filesystem::create_directories(utf8_path(path).parent_path(), ignored);
    const OutputTarget target = check_output_path(path);
    if (!target.status.ok()) return false;
    AtomicFile file(target);
    // The calls short-circuit, so nothing is committed after a failed write.
    return file.ok() && file.write(format_window_settings(settings)) && file.commit();
}

}  // namespace lanyi
