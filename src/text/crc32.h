// CRC-32 with the polynomial of zip and PNG. Pure; any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace lanyi {

// The checksum of `bytes`, continued from `crc` (0 to start).
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace lanyi
