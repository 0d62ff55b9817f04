// draw_pictures <folder>: draws every picture of the client into the folder.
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    try {
        QDir().mkpath(folder);
        draw_message_pictures(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "draw_pictures: %s\n", e.what());
        return 1;
    }
    return 0;
}
