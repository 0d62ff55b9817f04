/*
 * Keeps a copy of the parent's pixels under a control and uses it as the starting picture of each
 * owner-drawn paint. take_once makes the copy on the first paint. Each snapshot_canvas then copies
 * it into a fresh memory bitmap, the caller draws on that bitmap, and present sends the result to
 * the device context the control was given.
 */
#include "qrx_client/controls/drawing/parent_snapshot.h"

#include "platform/gdi/window_dc.h"

void parent_snapshot::take_once(ui::CWnd& control, ui::CWnd& parent) {
    // A device context that already exists means the copy was made; this is the only "done" flag
    // the class keeps.
    if (m_dc.GetSafeHdc() != nullptr) {
        return;
    }
    ui::CRect place;
    control.GetWindowRect(&place);
    // The window rectangle is in screen coordinates. Converting it to the parent's client
    // coordinates gives the place to copy from in the parent's client DC.
    parent.ScreenToClient(&place);
    ui::CClientDC parent_dc(&parent);
    m_dc.CreateCompatibleDC(&parent_dc);
    m_bitmap.CreateCompatibleBitmap(&parent_dc, place.Width(), place.Height());
    m_dc.SelectObject(&m_bitmap);
    m_dc.BitBlt(0, 0, place.Width(), place.Height(), &parent_dc, place.left, place.top,
                ui::SRCCOPY);
}

void parent_snapshot::copy_to(ui::CDC& dc, int width, int height) {
    if (m_dc.GetSafeHdc() != nullptr) {
        dc.BitBlt(0, 0, width, height, &m_dc, 0, 0, ui::SRCCOPY);
    }
}

snapshot_canvas::snapshot_canvas(ui::HDC target, parent_snapshot& background, int width, int height)
    : m_width(width), m_height(height) {
    // The HDC is attached only so it can be used through the wrapper. The destructor detaches it
    // again, so the wrapper never deletes it.
    m_target.Attach(target);
    m_memory.CreateCompatibleDC(&m_target);
    m_bitmap.CreateCompatibleBitmap(&m_target, width, height);
    m_memory.SelectObject(&m_bitmap);
    // With a transparent background mode, text drawn later leaves the snapshot visible behind its
    // glyphs.
    m_memory.SetBkMode(ui::TRANSPARENT);
    background.copy_to(m_memory, width, height);
}

snapshot_canvas::~snapshot_canvas() {
    // The device context is the caller's.
    m_target.Detach();
}

void snapshot_canvas::present(bool focused, const ui::CRect& frame) {
    m_target.BitBlt(0, 0, m_width, m_height, &m_memory, 0, 0, ui::SRCCOPY);
    if (focused) {
        // The focus rectangle goes on the target after the copy, so the copy cannot cover it.
        m_target.DrawFocusRect(&frame);
    }
}
