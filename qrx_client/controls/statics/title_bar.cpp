/*
 * Paints a caption strip in an off-screen bitmap: first the parent's pixels under the strip, then
 * the optional picture stretched over it, then the caption in black. The result is copied to the
 * screen in one BitBlt. SetBackgroundImage only replaces the picture and does not repaint.
 */
#include "qrx_client/controls/statics/title_bar.h"

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/foundation/util/text_codec.h"

BEGIN_MESSAGE_MAP(CTitleBar, ui::CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

CTitleBar::CTitleBar() = default;

CTitleBar::~CTitleBar() = default;

void CTitleBar::SetBackgroundImage(const char* path) {
    // The previous picture is dropped first; a null path or a failed load leaves none.
    m_picture.reset();
    if (path == nullptr) {
        return;
    }
    const std::u16string wide = ansi_to_wide(path);
    auto picture = std::make_unique<Gdiplus::Image>(wide.c_str());
    if (picture->GetLastStatus() == Gdiplus::Ok) {
        m_picture = std::move(picture);
    }
}

void CTitleBar::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int height = client.Height();

    ui::CDC memory;
    memory.CreateCompatibleDC(&dc);
    ui::CBitmap bitmap;
    // With a zero-sized client area or a failed bitmap, nothing is painted.
    if (!bitmap.CreateCompatibleBitmap(&dc, width, height)) {
        return;
    }
    ui::CBitmap* old_bitmap = memory.SelectObject(&bitmap);

    // The parent's pixels under the strip are its background.
    if (ui::CWnd* parent = GetParent()) {
        ui::CRect place = client;
        // Mapped through screen coordinates into the parent's client coordinates, so the copy
        // takes the parent's pixels right under the strip.
        ClientToScreen(&place);
        parent->ScreenToClient(&place);
        ui::CClientDC parent_dc(parent);
        memory.BitBlt(0, 0, width, height, &parent_dc, place.left, place.top, ui::SRCCOPY);
    }

    {
        // Scoped so that GDI+ has finished drawing into the memory DC before the bitmap is copied
        // out.
        Gdiplus::Graphics graphics(memory.GetSafeHdc());
        if (m_picture != nullptr) {
            graphics.DrawImage(m_picture.get(), Gdiplus::Rect(0, 0, width, height));
        }
        if (!caption.empty()) {
            // The caption is GBK; GDI+ takes UTF-16.
            const std::u16string text = gbk_to_wide(caption);
            const Gdiplus::Font font(u"宋体", 15, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
            Gdiplus::RectF box;
            // Measured to centre the text vertically: a 24-pixel strip and an 18-pixel box place
            // the text at y 3, 10 pixels from the left.
            graphics.MeasureString(text.c_str(), -1, &font, Gdiplus::PointF(0, 0), &box);
            const Gdiplus::SolidBrush ink(Gdiplus::Color(255, 0, 0, 0));
            graphics.DrawString(text.c_str(), -1, &font,
                                Gdiplus::PointF(10, (height - box.Height) / 2), &ink);
        }
    }

    dc.BitBlt(0, 0, width, height, &memory, 0, 0, ui::SRCCOPY);
    // The old bitmap is selected back before `bitmap` is destroyed, since GDI cannot delete a
    // bitmap still selected into a DC.
    memory.SelectObject(old_bitmap);
}
