// picgen <client folder>: draws every picture of the catalogue and writes it below the given
// folder (normally qrx_client/ of the source tree; the tests give a temporary one). Not run
// by the build: the pictures are committed, and a test checks that they equal this output.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>
#include <cstdio>
#include <exception>

#include "tools/picgen/picture_catalog.h"

namespace {

// ".bmp" files carry no alpha channel: 32-bit pixels are written as 24-bit ones.
QImage in_file_format(const QImage& image, const QString& path) {
    if (path.endsWith(QStringLiteral(".bmp"))) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

bool write_picture(const QDir& root, const picgen::picture& picture) {
    const QString path = root.filePath(QString::fromStdString(picture.path));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        std::fprintf(stderr, "picgen: cannot make the folder of %s\n", qPrintable(path));
        return false;
    }
    const QImage image = picture.draw();
    if (image.isNull() || !in_file_format(image, path).save(path)) {
        std::fprintf(stderr, "picgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picgen <client folder>\n");
        return 2;
    }
    try {
        const QDir root(QString::fromLocal8Bit(argv[1]));
        bool all_written = true;
        for (const picgen::picture& picture : picgen::registered_pictures()) {
            all_written = write_picture(root, picture) && all_written;
        }
        return all_written ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "picgen: %s\n", e.what());
        return 1;
    }
}
