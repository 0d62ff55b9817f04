#pragma once

// The title strip of an account panel: the parent's background under it, a picture stretched
// over the whole strip and a caption at its left. User-interface thread only.

#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/controls/static_ctrl.h"

class CTitleBar : public ui::CStatic {
public:
    CTitleBar();
    ~CTitleBar() override;

    // The picture file at `path` (GBK, "\" or "/" between folders) becomes the background; a
    // null path, or a file that does not load, leaves the strip without a picture.
    void SetBackgroundImage(const char* path);

    // GBK; drawn when not empty. The owner assigns it directly.
    std::string caption;

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<Gdiplus::Image> m_picture;
};
