#include "tools/picgen/picture_catalog.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace picgen {
namespace {

// Filled while static objects are constructed, before main runs.
std::vector<picture>& catalogue() {
    static std::vector<picture> pictures;
    return pictures;
}

}  // namespace

picture_registration::picture_registration(std::string path, std::function<QImage()> draw) {
    catalogue().push_back(picture{std::move(path), std::move(draw)});
}

std::vector<picture> registered_pictures() {
    std::vector<picture> pictures = catalogue();
    std::sort(pictures.begin(), pictures.end(),
              [](const picture& a, const picture& b) { return a.path < b.path; });
    const auto twice =
        std::adjacent_find(pictures.begin(), pictures.end(),
                           [](const picture& a, const picture& b) { return a.path == b.path; });
    if (twice != pictures.end()) {
        throw std::logic_error("picture registered twice: " + twice->path);
    }
    return pictures;
}

}  // namespace picgen
