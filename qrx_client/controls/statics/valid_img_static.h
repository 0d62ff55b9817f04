#pragma once

// The verification-code picture of the login dialog: a picture decoded from the bytes the
// server sent, drawn at its own pixel size on white, or "waiting..." while there is none.
//
// set_image_data, set_image_file and clear_image may be called from any thread (the login
// dialog's picture thread calls them). Decoding happens outside the control's lock; the lock
// covers only replacing the picture and the paint's use of it, and the repaint is queued.

#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/controls/static_ctrl.h"

class valid_img_static : public ui::CStatic {
public:
    valid_img_static();
    ~valid_img_static() override;

    // False without changing anything while the control has no window. Otherwise the bytes
    // replace the picture when they decode (true); when they do not, the control is cleared
    // (false).
    bool set_image_data(const Gdiplus::BYTE* bytes, std::size_t length);
    // The same for a picture file (UTF-16 path); the path is kept.
    bool set_image_file(const std::u16string& path);
    // Drops the picture: the control shows "waiting..." again. Nothing without a window.
    void clear_image();

protected:
    void OnPaint();
    // Reported erased, nothing drawn.
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Draws the picture at its own size on white through a memory DC; false without one.
    bool paint_picture(ui::CDC& dc, const ui::CRect& client);
    // Puts `picture` (null: none) in place when the control has a window; whether it did.
    bool replace_picture(std::unique_ptr<Gdiplus::Image> picture);

    std::mutex m_lock;
    std::u16string m_picture_path;
    std::unique_ptr<Gdiplus::Image> m_picture;
};
