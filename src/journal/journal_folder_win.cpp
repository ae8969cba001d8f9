#include <cstdlib>

#include "journal/journal_place.h"
#include "text/wide_text.h"

namespace lanyi {

// The user's local application data, as Windows programs keep what is theirs
// alone; none (no journals) when the variable is not set.
std::string journal_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    return wide_to_utf8(local) + "/lanyi-harvester/journals";
}

}  // namespace lanyi
