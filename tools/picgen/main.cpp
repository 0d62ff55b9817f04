// picgen <client folder>: draws every picture of the catalogue and writes it below the given
// folder (normally qrx_client/ of the source tree; the tests give a temporary one). Not run
// by the build: the pictures are committed, and a test checks that they equal this output.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "tools/picgen/picture_catalog.h"

namespace {

bool write_picture(const QDir& root, const picgen::picture& picture) {
    const QString path = root.filePath(QString::fromStdString(picture.path));
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        std::fprintf(stderr, "picgen: cannot make the folder of %s\n", qPrintable(path));
        return false;
    }
    try {
        picture.write(path);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "picgen: %s\n", e.what());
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
    // Texts in pictures need the fonts, which need the application object. Always off
    // screen: no picture needs a screen, and a screen's resolution would go into the files.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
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
