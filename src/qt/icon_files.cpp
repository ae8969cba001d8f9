// Writes the program's icon files, for installing:
//   lanyi-icon-files DIR         DIR/hicolor/NxN/apps/lanyi-harvester.png for
//                                each usual size N (the freedesktop layout)
//   lanyi-icon-files --ico FILE  the Windows icon file, in 16, 32, 48 and
//                                256 pixels, which the Windows program carries
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstring>

#include "qt/app_icon.h"
#include "qt/ico_file.h"

namespace {

int write_theme_files(const QString& root) {
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/apps").arg(root).arg(size);
        const QString file = dir + QStringLiteral("/lanyi-harvester.png");
        if (!QDir().mkpath(dir) || !lanyi::app_icon_image(size).save(file, "PNG")) {
            std::fprintf(stderr, "lanyi-icon-files: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

int write_ico_file(const QString& path) {
    QList<QImage> images;
    for (int size : {16, 32, 48, 256}) images.append(lanyi::app_icon_image(size));
    const QByteArray bytes = lanyi::ico_file_bytes(images);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "lanyi-icon-files: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--ico") != 0) return write_theme_files(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::strcmp(argv[1], "--ico") == 0) return write_ico_file(QString::fromLocal8Bit(argv[2]));
    std::fprintf(stderr, "usage: lanyi-icon-files DIR | lanyi-icon-files --ico FILE.ico\n");
    return 2;
}
