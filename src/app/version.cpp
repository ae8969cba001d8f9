/*
 * Joins the build's version macros into one line, adding the commit only when one was recorded.
 */
#include "app/version.h"

#include "build_version.h"

namespace lanyi {

std::string version_text() {
    std::string text = "lanyi-harvester " LANYI_VERSION;
    const std::string commit = LANYI_COMMIT;
    if (!commit.empty()) text += " (commit " + commit + ")";
    return text + "\n";
}

}  // namespace lanyi
