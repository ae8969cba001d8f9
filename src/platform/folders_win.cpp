#include <windows.h>
#include <shlobj.h>

#include "export/export_csv.h"
#include "text/wide_text.h"

namespace lanyi {

std::string desktop_folder() {
    PWSTR path = nullptr;
    std::string folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Desktop, 0, nullptr, &path))) folder = wide_to_utf8(path);
    CoTaskMemFree(path);
    return folder;
}

}  // namespace lanyi
