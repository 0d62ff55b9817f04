#pragma once

// Device contexts of windows. CPaintDC draws on a window inside its WM_PAINT handler (on a
// scrolling view, such as a tree or a header, on its viewport, in the window's client
// coordinates); what the paint covers bounds m_ps.rcPaint, and RectVisible tells whether a
// rectangle meets it, so a window may leave the rest undrawn.
// CClientDC and CWindowDC give a window's pixels as a copy source (the window itself, drawn
// without its child windows) at any time on the user-interface thread, and draw on it while
// it is being painted; outside painting their drawing calls fail, as a window's pixels are
// only ever produced by its paint handler. Windows have no frame of their own here, so the
// window area and the client area are the same.

#include "platform/gdi/dc.h"

class QPainter;
class QWidget;

namespace ui {

class CWnd;

// A device context drawing with `painter`, which is already painting `widget` (a control's
// paint event handing its owner a device context to draw items with). The painter stays the
// caller's; its state is restored when the handle is deleted (DeleteDC), which must happen
// before the painter ends.
HDC create_painter_dc(QWidget* widget, QPainter& painter);

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{};  // what the paint covers, bounded; client coordinates
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    PAINTSTRUCT m_ps;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
};

class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
};

}  // namespace ui
