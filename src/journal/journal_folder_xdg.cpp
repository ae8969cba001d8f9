#include <cstdlib>

#include "journal/journal_place.h"

namespace lanyi {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string journal_folder() { return journal_folder(env("HOME"), env("XDG_DATA_HOME")); }

}  // namespace lanyi
