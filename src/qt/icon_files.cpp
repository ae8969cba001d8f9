// Writes the program's icon as PNG files in the freedesktop icon theme
// layout, for installing: lanyi-icon-files DIR
// makes DIR/hicolor/NxN/apps/lanyi-harvester.png for each usual size N.
#include <QDir>
#include <QString>

#include <cstdio>

#include "qt/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: lanyi-icon-files DIR\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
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
