// The Windows icon file format (.ico): several sizes of one picture in one
// file, as a Windows program carries its icon. Sizes under 256 pixels are
// stored as 32-bit bitmaps with an alpha channel, which every Windows
// reads; 256 pixels as PNG, which is how Windows stores its large icons.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace lanyi {

// The file's bytes; each image square, 1 to 256 pixels, in the order given.
QByteArray ico_file_bytes(const QList<QImage>& images);

}  // namespace lanyi
