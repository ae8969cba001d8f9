#include "journal/journal_place.h"

#include <cstdio>
#include <string_view>

#include "journal/record_file.h"
#include "platform/folders.h"

namespace lanyi {

namespace {

constexpr std::size_t kLongestName = 150;
constexpr std::string_view kExtension = ".journal";

bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "~" and the checksum of `text`, which tells names apart that would be one.
std::string checksum_tag(const std::string& text) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "~%08x", crc32(text));
    return tag;
}

}  // namespace

std::string journal_beside(const std::string& output_path) { return output_path + ".journal"; }

std::string journal_folder() {
    const std::string data = data_folder();
    return data.empty() ? std::string() : data + "/lanyi-harvester/journals";
}

std::string journal_folder(const std::string& home, const std::string& data_home) {
    return xdg_data_folder(home, data_home) + "/lanyi-harvester/journals";
}

std::string journal_for_search(const std::string& folder, const std::string& keyword, const std::string& region,
                               const std::string& filter) {
    const std::string whole = keyword + "-" + region + "-" + filter;
    std::string name = whole;
    // What a file name cannot hold on Linux or Windows; Windows also drops a
    // last dot or space.
    static constexpr std::string_view kUnsafe = "/\\:*?\"<>|";
    for (char& c : name)
        if (kUnsafe.find(c) != std::string_view::npos || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (name.back() == '.' || name.back() == ' ') name.back() = '_';
    if (name.size() > kLongestName) {
        std::size_t cut = kLongestName;
        while (cut > 0 && is_utf8_continuation(name[cut])) --cut;
        name = name.substr(0, cut) + checksum_tag(whole);
    }
    return folder + "/" + name + std::string(kExtension);
}

std::string journal_for_namesake(const std::string& folder, const std::string& keyword, const std::string& region,
                                 const std::string& filter) {
    std::string path = journal_for_search(folder, keyword, region, filter);
    path.resize(path.size() - kExtension.size());
    // NUL never occurs in the texts, so each triple has its own key.
    return path + checksum_tag(keyword + '\0' + region + '\0' + filter) + std::string(kExtension);
}

}  // namespace lanyi
