/*
 * Finds skin pictures in the "pic/" folder of the application directory and loads them with GDI+.
 * The load reports its status and gives null for any failure.
 */
#include "qrx_client/controls/drawing/skin_pictures.h"

#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/foundation/util/text_codec.h"

std::string skin_picture_path(const std::string& name) { return get_app_dir() + "pic/" + name; }

std::unique_ptr<Gdiplus::Image> load_skin_picture(const std::string& path,
                                                  Gdiplus::Status& status) {
    // GDI+ opens files by a wide path, so the GBK path is converted first.
    const std::u16string wide = gbk_to_wide(path);
    auto picture = std::make_unique<Gdiplus::Image>(wide.c_str());
    status = picture->GetLastStatus();
    if (status != Gdiplus::Ok) {
        // A picture whose load failed is dropped, so callers need to test only for null.
        picture.reset();
    }
    return picture;
}
