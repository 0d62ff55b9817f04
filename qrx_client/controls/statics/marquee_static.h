#pragma once

// A one-line text that scrolls from right to left: it enters at the right edge, moves 4 pixels
// every 100 ms and enters again once it has fully left on the left side. The text is rendered
// once, with the control's font, into a bitmap that the paint copies.
//
// SetScrollText may be called from any thread (the notice poll calls it): the whole call runs
// on the user-interface thread while the caller waits; on a window that has gone it ends
// quietly.

#include <string>

#include "platform/gdi/dc.h"
#include "platform/ui/controls/static_ctrl.h"

class CMarqueeStatic : public ui::CStatic {
public:
    CMarqueeStatic();
    ~CMarqueeStatic() override;

    // The same text as the one scrolling keeps its place; a different one starts again at
    // the right edge. GBK.
    void SetScrollText(const std::string& text);

protected:
    void OnPaint();
    void OnTimer(ui::UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void set_scroll_text(const std::string& text);
    void release_text_bitmap();

    ui::CDC m_text_dc;
    ui::CBitmap m_text_bitmap;
    ui::CBitmap* m_old_bitmap = nullptr;
    ui::CSize m_extent;
    // How far the text has moved in from the right edge.
    int m_offset = 0;
    bool m_running = false;
    std::string m_text;
};
