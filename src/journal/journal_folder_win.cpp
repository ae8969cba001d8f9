#include <cstdlib>

#include "journal/journal_place.h"
#include "text/wide_text.h"

namespace lanyi {

bool file_name_fits(const std::string& path) {
    constexpr std::size_t kLongestFileName = 255;  // in UTF-16 units
    const std::size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return utf8_to_wide(name).size() <= kLongestFileName;
}

// The user's local application data, as Windows programs keep what is theirs
// alone; none (no journals) when the variable is not set.
std::string journal_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    return wide_to_utf8(local) + "/lanyi-harvester/journals";
}

}  // namespace lanyi
