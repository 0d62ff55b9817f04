#include "qrx_client/controls/statics/marquee_static.h"

#include <QWidget>
#include <algorithm>

#include "platform/gdi/window_dc.h"

namespace {

constexpr ui::UINT_PTR scroll_timer = 1;
constexpr ui::UINT scroll_interval_ms = 100;
constexpr int scroll_step = 4;
constexpr ui::COLORREF background = ui::RGB(242, 242, 242);

}  // namespace

BEGIN_MESSAGE_MAP(CMarqueeStatic, ui::CStatic)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CMarqueeStatic::CMarqueeStatic() = default;

CMarqueeStatic::~CMarqueeStatic() {
    if (m_running && GetSafeHwnd() != 0) {
        KillTimer(scroll_timer);
    }
    release_text_bitmap();
}

void CMarqueeStatic::SetScrollText(const std::string& text) {
    // Timers and device contexts belong to the user-interface thread.
    OnUiThread(
        [&text](ui::CWnd& wnd) {
            static_cast<CMarqueeStatic&>(wnd).set_scroll_text(text);
            return true;
        },
        false);
}

void CMarqueeStatic::set_scroll_text(const std::string& text) {
    if (m_running) {
        if (text == m_text) {
            return;
        }
        m_running = false;
        KillTimer(scroll_timer);
        release_text_bitmap();
        m_offset = 0;
    }
    m_text = text;

    ui::CClientDC window_dc(this);
    ui::CRect client;
    GetClientRect(&client);
    m_text_dc.CreateCompatibleDC(&window_dc);
    m_text_dc.SetBkMode(ui::TRANSPARENT);
    ui::CFont* old_font = m_text_dc.SelectObject(GetFont());
    m_extent = m_text_dc.GetTextExtent(m_text);
    if (m_text_bitmap.CreateCompatibleBitmap(&window_dc, m_extent.cx, client.Height())) {
        m_old_bitmap = m_text_dc.SelectObject(&m_text_bitmap);
        m_text_dc.FillSolidRect(0, 0, m_extent.cx, client.Height(), background);
        m_text_dc.TextOut(0, (client.Height() - m_extent.cy) / 2, m_text);
    }
    m_text_dc.SelectObject(old_font);

    m_offset = 0;
    // The line paints every pixel of its client area: ten steps a second repaint nothing of
    // the window behind it.
    GetQWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    Invalidate();
    SetTimer(scroll_timer, scroll_interval_ms);
    m_running = true;
}

void CMarqueeStatic::release_text_bitmap() {
    if (m_old_bitmap != nullptr) {
        m_text_dc.SelectObject(m_old_bitmap);
        m_old_bitmap = nullptr;
    }
    m_text_bitmap.DeleteObject();
    m_text_dc.DeleteDC();
    m_extent = ui::CSize();
}

void CMarqueeStatic::OnTimer(ui::UINT_PTR nIDEvent) {
    if (nIDEvent == scroll_timer) {
        ui::CRect client;
        GetClientRect(&client);
        const int was = client.Width() - m_offset;
        m_offset += scroll_step;
        if (m_offset - m_extent.cx >= client.Width()) {
            m_offset = 0;
        }
        const int now = client.Width() - m_offset;
        // Only where the text was and is now changes; the rest of the line stays background.
        // While the text is wholly outside the line nothing is repainted.
        ui::CRect moved(std::max(0, std::min(was, now)), 0,
                        std::min<int>(client.Width(), std::max(was, now) + m_extent.cx),
                        client.Height());
        if (moved.left < moved.right) {
            InvalidateRect(&moved, ui::FALSE);
        }
    }
    Default();
}

void CMarqueeStatic::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, background);
    if (m_old_bitmap == nullptr) {
        return;
    }
    int x = client.Width() - m_offset;
    int source_x = 0;
    if (x < 0) {
        source_x = -x;
        x = 0;
    }
    // Only the part of the text not yet scrolled past is copied; the rest stays background.
    const int width = m_extent.cx - source_x;
    if (width > 0) {
        dc.BitBlt(x, 0, width, client.Height(), &m_text_dc, source_x, 0, ui::SRCCOPY);
    }
}
