#pragma once

// CPicStatic: the message box's picture, drawn stretched over the control on the system's
// button face.

#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/controls/static_ctrl.h"

class CPicStatic : public ui::CStatic {
public:
    CPicStatic();
    ~CPicStatic() override;

    // The picture at `path` (GBK) in place of the one before; an empty path, or a file that
    // does not load, leaves none. User-interface thread.
    void SetImage(const std::string& path);

    bool HasImage() const { return m_image != nullptr; }

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<Gdiplus::Image> m_image;
};
