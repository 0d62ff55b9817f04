/*
 * Holds at most one GDI+ picture and paints it stretched over the whole client area, on the
 * button-face colour, through a memory DC built on the paint DC.
 */
#include "qrx_client/controls/statics/pic_static.h"

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/sys_colors.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/foundation/util/text_codec.h"

BEGIN_MESSAGE_MAP(CPicStatic, ui::CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CPicStatic::CPicStatic() = default;

CPicStatic::~CPicStatic() { DestroyInDestructor(); }

void CPicStatic::SetImage(const std::string& path) {
    // The old picture is dropped first, so a failed load leaves none.
    m_image.reset();
    if (path.empty()) {
        // An empty path returns before Invalidate, so the old picture stays on screen until the
        // next paint.
        return;
    }
    // GDI+ opens files by wide path, so the GBK path is converted first.
    const std::u16string wide = ansi_to_wide(path);
    auto image = std::make_unique<Gdiplus::Image>(wide.c_str());
    if (image->GetLastStatus() == Gdiplus::Ok) {
        m_image = std::move(image);
    }
    Invalidate();
}

void CPicStatic::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    draw_util::CMemDC memory(&dc, client);
    memory.FillSolidRect(&client, ui::GetSysColor(ui::COLOR_BTNFACE));
    if (m_image != nullptr) {
        Gdiplus::Graphics graphics(memory.GetSafeHdc());
        graphics.DrawImage(m_image.get(), 0, 0, client.Width(), client.Height());
    }
}
