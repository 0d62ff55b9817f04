/*
 * Paints a skinned combo box and tracks the mouse over it. OnPaint draws the field, the window
 * text and the drop button into an off-screen bitmap, then copies the bitmap through a rounded
 * clip. DrawItem draws the list items and sends the field back to OnPaint. The hover flags
 * m_mouse_over and m_button_hot are set by OnTimer, which polls the cursor after a mouse move
 * starts the timer, redraws on each change and stops once the cursor is outside and the list is
 * closed. The paint and the timer share m_client_rect and m_button_rect.
 */
#include "qrx_client/controls/inputs/combo_box_it.h"

#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/drawing/song_face.h"

using namespace ui;

namespace {

constexpr COLORREF kFieldColor = RGB(242, 242, 242);
constexpr COLORREF kOutline = RGB(135, 155, 200);
constexpr COLORREF kOutlineHot = RGB(102, 199, 250);
constexpr COLORREF kSelectedItem = RGB(222, 222, 222);
constexpr int kCorner = 5;
constexpr int kButtonBitmapSize = 25;

// Integer interpolation. The BYTE values promote to int, so a falling channel works: from 200 to
// 0, step 1 of 4 gives 200 − 200 / 4 = 150.
BYTE blend(BYTE from, BYTE to, int step, int steps) {
    return static_cast<BYTE>(from + (to - from) * step / steps);
}

// A diagonal gradient over `r` from `from` at the top-left to `to` at the bottom-right, in
// 1-pixel lines along the other diagonal.
void fill_diagonal_gradient(CDC& dc, const CRect& r, COLORREF from, COLORREF to) {
    const int w = r.Width();
    const int h = r.Height();
    const int steps = w + h;
    if (steps <= 0) {
        return;
    }
    for (int i = 0; i <= steps; ++i) {
        // From the left edge, then the bottom edge, to the top edge, then the right edge.
        const CPoint start = i < h ? CPoint(r.left, r.top + i) : CPoint(r.left + i - h, r.bottom);
        const CPoint end = i < w ? CPoint(r.left + i, r.top) : CPoint(r.right, r.top + i - w);
        CPen pen(PS_SOLID, 1,
                 RGB(blend(GetRValue(from), GetRValue(to), i, steps),
                     blend(GetGValue(from), GetGValue(to), i, steps),
                     blend(GetBValue(from), GetBValue(to), i, steps)));
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(start.x, start.y);
        dc.LineTo(end.x, end.y);
        dc.SelectObject(old);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CComboBoxIT, CComboBox)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_TIMER()
END_MESSAGE_MAP()

void CComboBoxIT::SetButtonBitmaps(const char* normal, const char* hot) {
    const char* paths[2] = {normal, hot};
    for (int i = 0; i < 2; ++i) {
        m_button_bitmaps[i].DeleteObject();
        if (paths[i] != nullptr) {
            if (HBITMAP loaded =
                    LoadImage(nullptr, paths[i], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) {
                m_button_bitmaps[i].Attach(loaded);
            }
        }
    }
}

void CComboBoxIT::PreSubclassWindow() {
    CComboBox::PreSubclassWindow();
    GetClientRect(&m_client_rect);
    // The drop button is where the paint puts it from the start.
    m_button_rect = CRect(m_client_rect.right - kButtonWidth, 0, m_client_rect.right, kButtonWidth);
    // Height -1 sets the selection field's height; index 0 sets the list items' height.
    SetItemHeight(-1, 22);
    SetItemHeight(0, 27);
    m_field_font.CreateFont(12, 0, 0, 0, FW_THIN, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH,
                            kSongti);
    m_text_font.CreateFont(15, 0, 0, 0, FW_THIN, 0, 0, 0, GB2312_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH,
                           kSongti);
    SetFont(&m_field_font, TRUE);
}

// ---- painting ----

void CComboBoxIT::OnPaint() {
    CPaintDC dc(this);
    GetClientRect(&m_client_rect);
    const CRect& r = m_client_rect;
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, r.Width(), r.Height());
    memory.SelectObject(&bitmap);

    paint_field(memory);
    CFont* old_font = memory.SelectObject(&m_text_font);
    memory.SetBkMode(TRANSPARENT);
    memory.SetTextColor(RGB(0, 0, 0));
    // The field shows the window text, drawn transparently at (5, 4) in the 15-pixel font.
    memory.TextOut(5, 4, GetWindowText());
    memory.SelectObject(old_font);
    // The button is drawn last, so it covers the right end of a long text.
    paint_button(memory);

    // Outside the rounded outline the window keeps what is behind it.
    CRgn shape;
    shape.CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, kCorner, kCorner);
    dc.SelectClipRgn(&shape);
    dc.BitBlt(0, 0, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
    dc.SelectClipRgn(nullptr);
    if (GetFocus() == this) {
        // The focus frame stops 30 pixels from the right edge, clear of the drop button.
        const CRect focus(r.left + 2, r.top + 2, r.right - 30, r.bottom - 2);
        dc.DrawFocusRect(&focus);
    }
}

void CComboBoxIT::paint_field(CDC& dc) {
    const CRect& r = m_client_rect;
    CPen outline(PS_SOLID, 1, m_mouse_over ? kOutlineHot : kOutline);
    CPen* old_pen = dc.SelectObject(&outline);
    CGdiObject* old_brush = dc.SelectStockObject(NULL_BRUSH);
    // The rounded outline is first recorded as a path, only to clip the fill. It is then stroked
    // for real, and the null brush keeps the fill inside.
    dc.BeginPath();
    dc.RoundRect(r.left, r.top, r.right, r.bottom, kCorner, kCorner);
    dc.EndPath();
    dc.SelectClipPath(RGN_COPY);
    // Both ends share one colour, so the clipped shape is filled with a single grey.
    fill_diagonal_gradient(dc, r, kFieldColor, kFieldColor);
    dc.SelectClipRgn(nullptr);
    dc.RoundRect(r.left, r.top, r.right, r.bottom, kCorner, kCorner);
    dc.SelectObject(old_pen);
    dc.SelectObject(old_brush);
}

void CComboBoxIT::paint_button(CDC& dc) {
    const CRect& r = m_client_rect;
    m_button_rect = CRect(r.right - kButtonWidth, 0, r.right, kButtonWidth);
    // The hot picture needs the mouse over the control and on the button. An empty bitmap leaves
    // the field's fill showing.
    CBitmap& picture = m_button_bitmaps[m_mouse_over && m_button_hot ? 1 : 0];
    if (!picture.is_created()) {
        return;
    }
    CDC source;
    source.CreateCompatibleDC(&dc);
    source.SelectObject(&picture);
    // The bitmap is 25 pixels square, drawn one pixel down inside the 27-pixel button area.
    dc.BitBlt(r.right - kButtonWidth, 1, kButtonBitmapSize, kButtonBitmapSize, &source, 0, 0,
              SRCCOPY);
}

void CComboBoxIT::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // An itemID of -1 comes with an empty list, so there is nothing to draw.
    if (lpDrawItemStruct->itemID == static_cast<UINT>(-1)) {
        return;
    }
    if (lpDrawItemStruct->itemState & ODS_COMBOBOXEDIT) {
        // The field is the paint handler's.
        Invalidate();
        return;
    }
    CDC dc;
    // The wrapper borrows the item's DC; Detach at the end hands it back without releasing it.
    dc.Attach(lpDrawItemStruct->hDC);
    CRect item(lpDrawItemStruct->rcItem);
    if (lpDrawItemStruct->itemState & ODS_SELECTED) {
        dc.FillSolidRect(&item, kSelectedItem);
        CBrush frame(kOutlineHot);
        dc.FrameRect(&item, &frame);
    } else {
        dc.FillSolidRect(&item, kFieldColor);
    }
    std::string text;
    GetLBText(static_cast<int>(lpDrawItemStruct->itemID), text);
    CFont* old_font = dc.SelectObject(&m_text_font);
    dc.SetBkMode(TRANSPARENT);
    item.left += 2;
    dc.DrawText(text, &item, DT_SINGLELINE | DT_VCENTER);
    dc.SelectObject(old_font);
    dc.Detach();
}

// ---- hover ----

void CComboBoxIT::redraw() { Invalidate(TRUE); }

void CComboBoxIT::OnMouseMove(UINT, CPoint) {
    // The hover timer is started only while the mouse is not yet known to be over the control.
    if (!m_mouse_over) {
        SetTimer(kHoverTimer, kHoverPeriodMs);
    }
    Default();
}

void CComboBoxIT::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kHoverTimer) {
        Default();
        return;
    }
    CPoint cursor;
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    // While the list is dropped, leaving the button or the control keeps the hot state and keeps
    // the timer running.
    const bool dropped = GetDroppedState() != FALSE;
    if (m_client_rect.PtInRect(cursor)) {
        if (m_button_rect.PtInRect(cursor)) {
            if (!m_button_hot) {
                m_button_hot = 1;
                redraw();
            }
        } else if (m_button_hot && !dropped) {
            m_button_hot = 0;
            redraw();
        }
        if (!m_mouse_over) {
            m_mouse_over = 1;
            redraw();
        }
    } else if (!dropped) {
        m_mouse_over = 0;
        m_button_hot = 0;
        // Outside the control with the list closed, hover ends and polling stops until the next
        // mouse move.
        KillTimer(kHoverTimer);
        redraw();
    }
}
