/*
 * Holds the platform-neutral parts of AtomicFile: the errno fallback, a UTF-8 path conversion, and
 * random names for temporary files.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <random>

namespace lanyi {

int AtomicFile::error() const { return error_ != 0 ? error_ : EIO; }

std::filesystem::path utf8_path(const std::string& path) {
    // The bytes are copied into a u8string so std::filesystem reads them as UTF-8.
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string temporary_name_beside(const std::string& path) {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device random;
    std::string name = path + ".tmp-";
    for (int i = 0; i < 4; ++i) {
        const unsigned bits = random();
        // Takes the low 16 bits of each draw as four hex digits, lowest nibble first, so four
        // draws give 16 digits.
        for (int k = 0; k < 4; ++k) name += hex[(bits >> (4 * k)) & 0xF];
    }
    return name;
}

}  // namespace lanyi
