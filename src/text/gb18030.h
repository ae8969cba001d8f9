// The GB18030 four-byte forms: code points that GBK's one- and two-byte codes
// leave out. The platform code page 936 knows only GBK, so the Windows code
// page layer reads these here, the same way the iconv layer's GB18030 does.
// Pure functions.
#pragma once

namespace lanyi {

// The code point of the four bytes b1 b2 b3 b4 (b1, b3 in 0x81..0xFE; b2, b4
// in 0x30..0x39), or 0 when they name none.
char32_t gb18030_four_byte(unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4);

}  // namespace lanyi
