#pragma once

// Skin pictures: the files of qrx_client/pic/ ship in "pic/" beside the program. Owners hand
// a control the paths of its pictures; the control loads them with load_skin_picture.

#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"

// The path of the skin picture `name` ("uncheck.png") in the program folder.
std::string skin_picture_path(const std::string& name);

// The picture at `path` (GBK, "\" or "/" between folders); null when it does not load, with
// the reason in `status` (Ok otherwise).
std::unique_ptr<Gdiplus::Image> load_skin_picture(const std::string& path, Gdiplus::Status& status);
