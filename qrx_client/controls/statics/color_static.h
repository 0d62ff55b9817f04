#pragma once

// A static text in a chosen colour on a transparent background; under a parent that answers
// WM_CTLCOLOR with a brush of its own, on that brush. The colour may be set from any thread:
// it is stored under the control's lock and a repaint is queued.

#include <mutex>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/controls/static_ctrl.h"

class CColorStatic : public ui::CStatic {
public:
    void SetTextColor(ui::COLORREF colour, bool redraw = true);

protected:
    ui::CBrush* CtlColor(ui::CDC* pDC, ui::UINT nCtlColor);
    // Reported erased, nothing drawn.
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    std::mutex m_lock;
    ui::COLORREF m_text_colour = ui::RGB(0, 0, 0);
};
