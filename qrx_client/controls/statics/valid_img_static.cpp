/*
 * Decodes a picture from memory or a file, swaps it into the control under m_lock and queues a
 * repaint. OnPaint then draws that picture through a memory DC, or fills white and writes
 * "waiting...", and adds a focus rectangle when the control has focus. Both setters decode before
 * taking the lock, so the lock is held only for the swap in replace_picture and during
 * paint_picture. A failed decode still goes through replace_picture with null, so the old picture
 * disappears.
 */
#include "qrx_client/controls/statics/valid_img_static.h"

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/drawing/image_from_memory.h"
#include "qrx_client/controls/drawing/mem_dc.h"

namespace {

constexpr ui::COLORREF white = ui::RGB(255, 255, 255);

// A picture counts only when an object exists and GDI+ reports Ok for it; an Image built from a
// missing or unreadable file still exists but carries an error status.
bool decoded(const std::unique_ptr<Gdiplus::Image>& picture) {
    return picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok;
}

}  // namespace

BEGIN_MESSAGE_MAP(valid_img_static, ui::CStatic)
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &valid_img_static::OnEraseBkgnd)
END_MESSAGE_MAP()

valid_img_static::valid_img_static() = default;

// The paint covers every pixel (white, the picture or "waiting..."): erasing first would only
// show the background for a moment when a new picture arrives.
ui::LRESULT valid_img_static::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }

valid_img_static::~valid_img_static() = default;

bool valid_img_static::set_image_data(const Gdiplus::BYTE* bytes, std::size_t length) {
    // Checking the window before decoding means a control without a window neither decodes nor
    // clears; replace_picture checks again because clear_image reaches it directly.
    if (GetSafeHwnd() == 0) {
        return false;
    }
    std::unique_ptr<Gdiplus::Image> picture = image_from_memory(bytes, length);
    if (!decoded(picture)) {
        replace_picture(nullptr);
        return false;
    }
    return replace_picture(std::move(picture));
}

bool valid_img_static::set_image_file(const std::u16string& path) {
    if (GetSafeHwnd() == 0) {
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        // The path is stored even when the file then fails to decode.
        m_picture_path = path;
    }
    auto picture = std::make_unique<Gdiplus::Image>(path.c_str(), ui::TRUE);
    if (!decoded(picture)) {
        replace_picture(nullptr);
        return false;
    }
    return replace_picture(std::move(picture));
}

void valid_img_static::clear_image() { replace_picture(nullptr); }

bool valid_img_static::replace_picture(std::unique_ptr<Gdiplus::Image> picture) {
    if (GetSafeHwnd() == 0) {
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        m_picture.swap(picture);
    }
    // The picture replaced is freed here, outside the lock.
    picture.reset();
    // TRUE asks for the background to be erased, but OnEraseBkgnd only reports it erased, so
    // OnPaint alone redraws every pixel.
    Invalidate(ui::TRUE);
    return true;
}

void valid_img_static::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    if (!paint_picture(dc, client)) {
        dc.FillSolidRect(&client, white);
        ui::CFont* old_font = dc.SelectObject(GetFont());
        dc.SetBkMode(ui::TRANSPARENT);
        // The text starts 20 pixels above the middle: a client area 60 pixels high puts it at y =
        // 20.
        dc.TextOut(0, (client.Height() - 20) / 2, "waiting...");
        dc.SelectObject(old_font);
    }
    // Drawn after either branch, so the rectangle lies over the picture as well as over the text.
    if (GetFocus() == this) {
        dc.DrawFocusRect(&client);
    }
}

bool valid_img_static::paint_picture(ui::CDC& dc, const ui::CRect& client) {
    // The lock is held for the whole draw so that replace_picture on another thread cannot free
    // m_picture while DrawImage uses it.
    std::lock_guard lock(m_lock);
    if (m_picture == nullptr) {
        return false;
    }
    draw_util::CMemDC memory(&dc, client);
    ui::CDC* target = memory.GetDC();
    // The white fill covers whatever part of the client area the picture does not reach.
    target->FillSolidRect(&client, white);
    target->SetBkMode(ui::TRANSPARENT);
    target->SetBkColor(white);
    Gdiplus::Graphics graphics(target->GetSafeHdc());
    graphics.DrawImage(m_picture.get(), 0, 0);
    return true;
}
