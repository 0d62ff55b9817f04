#pragma once

// The catalogue of the pictures the client ships. Each family of pictures lives in a source
// file of its own under families/ and registers its pictures there with a static
// `picture_registration`; the program writes every registered picture below the client's
// folder (qrx_client/).
//
// A path's first folder says where the picture goes:
//   pic/<name>                 skin pictures, copied beside the programs ("pic/" in the
//                              program folder)
//   resources/bitmap/<id>.<ext> bitmap resources compiled into the program, reached as
//                              ":/bitmap/<id>"
// The extension gives the format: ".png" keeps the alpha channel, ".bmp" is written with
// 24 bits per pixel. Pictures are drawn without text and pixel by pixel (pixel_art.h), so
// that the output is the same on every machine.

#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace picgen {

struct picture {
    std::string path;  // relative to the client's folder, "/" between folders
    std::function<QImage()> draw;
};

// Every registered picture, sorted by path.
std::vector<picture> registered_pictures();

class picture_registration {
public:
    picture_registration(std::string path, std::function<QImage()> draw);
};

}  // namespace picgen
