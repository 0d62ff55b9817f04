/*
 * Keeps a process-wide list of pictures that static registration objects fill. Each entry pairs a
 * path with a writer closure that draws and saves only when it is called. Still pictures go
 * through QImage in the format the file name implies, and animations go to write_gif.
 * registered_pictures hands out a sorted copy and rejects a path registered twice.
 */
#include "tools/picgen/picture_catalog.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "tools/picgen/gif_writer.h"

namespace picgen {
namespace {

// Filled while static objects are constructed, before main runs.
std::vector<picture>& catalogue() {
    // A function-local static is built on its first call, so registrations in other source files
    // work whatever order their static objects are constructed in.
    static std::vector<picture> pictures;
    return pictures;
}

// ".bmp" files carry no alpha channel: 32-bit pixels are written as 24-bit ones.
QImage in_file_format(const QImage& image, const QString& file) {
    // The test is case-sensitive, so ".BMP" takes the ARGB32 branch.
    if (file.endsWith(QStringLiteral(".bmp"))) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

picture_registration::picture_registration(std::string path, std::function<QImage()> draw) {
    catalogue().push_back(
        picture{std::move(path), [draw = std::move(draw)](const QString& file) {
                    const QImage image = draw();
                    // A null image counts as a failure just like a failed save, and both throw.
                    if (image.isNull() || !in_file_format(image, file).save(file)) {
                        throw std::runtime_error("cannot write " + file.toStdString());
                    }
                }});
}

animation_registration::animation_registration(std::string path,
                                               std::function<std::vector<QImage>()> frames,
                                               int delay_cs) {
    catalogue().push_back(
        picture{std::move(path), [frames = std::move(frames), delay_cs](const QString& file) {
                    write_gif(file.toStdString(), frames(), delay_cs);
                }});
}

std::vector<picture> registered_pictures() {
    // Only the copy is sorted; the catalogue itself stays in registration order.
    std::vector<picture> pictures = catalogue();
    std::sort(pictures.begin(), pictures.end(),
              [](const picture& a, const picture& b) { return a.path < b.path; });
    // Sorting puts equal paths side by side, so one adjacent check finds any duplicate.
    const auto twice =
        std::adjacent_find(pictures.begin(), pictures.end(),
                           [](const picture& a, const picture& b) { return a.path == b.path; });
    if (twice != pictures.end()) {
        throw std::logic_error("picture registered twice: " + twice->path);
    }
    return pictures;
}

}  // namespace picgen
