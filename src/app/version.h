// What `--version` prints: the program's name and version, and the commit it
// was built from when it was built from a git checkout.
#pragma once

#include <string>

namespace lanyi {

std::string version_text();

}  // namespace lanyi
