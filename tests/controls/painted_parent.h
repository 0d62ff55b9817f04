#pragma once

// The window the statics are tested in: its left half painted one colour and its right half
// another, so a picture of a control shows where the parent's pixels came from. When asked it
// answers its controls' WM_CTLCOLOR as the account panel does: the default first, then its
// own grey brush and background colour.

#include <QRgb>

#include "platform/gdi/dc.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/core/wnd.h"

namespace controls_test {

class painted_parent : public ui::CWnd {
public:
    static constexpr QRgb left_colour = 0xC8DCFF;   // (200, 220, 255)
    static constexpr QRgb right_colour = 0xFFE6C8;  // (255, 230, 200)
    static constexpr QRgb panel_grey = 0xF2F2F2;    // (242, 242, 242)

    // A visible top-level window of width x height; the colours meet at width / 2.
    bool create(int width, int height);

    bool supplies_brush = false;

protected:
    void OnPaint();
    ui::CBrush* OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    ui::CBrush m_grey{ui::RGB(242, 242, 242)};
};

}  // namespace controls_test
