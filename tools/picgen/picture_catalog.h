#pragma once

// The catalogue of the pictures the client ships. Each family of pictures lives in a source
// file of its own under families/ and registers its pictures there with a static
// `picture_registration` (or `animation_registration`); the program writes every registered
// picture below the client's folder (qrx_client/).
//
// A path's first folder says where the picture goes:
//   pic/<name>                 skin pictures, copied beside the programs ("pic/" in the
//                              program folder)
//   resources/bitmap/<id>.<ext> bitmap resources compiled into the program, reached as
//                              ":/bitmap/<id>"
// The extension gives the format: ".png" keeps the alpha channel, ".bmp" is written with
// 24 bits per pixel, ".gif" is a looping animation. Pictures drawn pixel by pixel
// (pixel_art.h) come out the same on every machine; the painter's anti-aliasing may round a
// channel differently on another processor.

#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace picgen {

struct picture {
    std::string path;  // relative to the client's folder, "/" between folders
    // Draws the picture into the file `file`; throws std::runtime_error when it cannot.
    std::function<void(const QString& file)> write;
};

// Every registered picture, sorted by path.
std::vector<picture> registered_pictures();

// A still picture, saved in the format its extension names.
class picture_registration {
public:
    picture_registration(std::string path, std::function<QImage()> draw);
};

// A looping GIF of `frames` (all of one size, together at most 256 colours), each shown for
// `delay_cs` hundredths of a second.
class animation_registration {
public:
    animation_registration(std::string path, std::function<std::vector<QImage>()> frames,
                           int delay_cs);
};

}  // namespace picgen
