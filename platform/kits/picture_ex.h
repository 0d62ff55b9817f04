#pragma once

// CPictureEx: a control that shows an animated picture (a GIF, each frame for its own delay,
// over and over) on a background colour, in its top left corner.
//
// The calls may be made from any thread (they run on the user-interface thread); on a
// control without a window they do nothing and fail.

#include <string>

#include "platform/gdi/gdi_types.h"
#include "platform/ui/controls/static_ctrl.h"

namespace ui {

class CPictureEx : public CStatic {
public:
    // Loads the picture at `path` (GBK, "\" or "/" between folders) in place of any before;
    // FALSE, leaving no picture, when the file cannot be read as an animated picture.
    BOOL Load(const std::string& path);
    // The colour around and behind the picture; the system's button face at first.
    void SetBkColor(COLORREF color);
    // The picture's size; 0 x 0 without a picture.
    CSize GetSize() const;
    // Starts the animation from its first frame; FALSE without a picture.
    BOOL Draw();

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

}  // namespace ui
