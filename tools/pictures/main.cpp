// draw_pictures <picture folder> <bitmap folder>: draws every picture of the client, the
// skin pictures into the first folder and the bitmap resources into the second.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>

#include "tools/pictures/picture_families.h"

void save_picture(const QImage& image, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    if (!image.save(path)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: draw_pictures <picture folder> <bitmap folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString bitmaps = QString::fromLocal8Bit(argv[2]);
    try {
        QDir().mkpath(folder);
        QDir().mkpath(bitmaps);
        draw_message_pictures(folder);
        draw_bitmap_resources(bitmaps);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draw_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
