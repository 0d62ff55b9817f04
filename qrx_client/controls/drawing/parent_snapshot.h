#pragma once

// The parent's pixels behind a skinned control, copied at its first drawing and kept: the
// control draws over them as if it were transparent. A parent background that changes later
// does not reach the control.

#include "platform/gdi/dc.h"
#include "platform/ui/core/wnd.h"

class parent_snapshot {
public:
    // Copies the parent's client pixels under `control` on the first call; later calls keep
    // the first copy.
    void take_once(ui::CWnd& control, ui::CWnd& parent);
    // The copy at (0, 0) of `dc`; nothing before the first copy.
    void copy_to(ui::CDC& dc, int width, int height);

private:
    ui::CBitmap m_bitmap;  // outlives the device context it is selected into
    ui::CDC m_dc;
};

// One owner-drawn picture of a skinned control: an off-screen bitmap of the control's size
// that starts as the snapshot, with a transparent text background, drawn on and then copied
// to the device context the control was handed.
class snapshot_canvas {
public:
    snapshot_canvas(ui::HDC target, parent_snapshot& background, int width, int height);
    ~snapshot_canvas();
    snapshot_canvas(const snapshot_canvas&) = delete;
    snapshot_canvas& operator=(const snapshot_canvas&) = delete;

    ui::CDC& dc() { return m_memory; }
    // Copies the drawing to the target; with `focused`, a focus rectangle around `frame`.
    void present(bool focused, const ui::CRect& frame);

private:
    ui::CDC m_target;
    ui::CBitmap m_bitmap;
    ui::CDC m_memory;
    int m_width;
    int m_height;
};
