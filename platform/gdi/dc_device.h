#pragma once

// What a device-context handle stands for: a surface (an off-screen bitmap, a window being
// painted, a printer) with a painter on it while it can be drawn on, and the drawing state
// that the GDI calls set (selected objects, colours, modes, clip, current position).
// GDI+ graphics made on a handle draw through the same painter.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <memory>
#include <optional>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/gdi_objects.h"

namespace ui {

class CDC;

class dc_device {
public:
    dc_device();
    virtual ~dc_device();
    dc_device(const dc_device&) = delete;
    dc_device& operator=(const dc_device&) = delete;

    // The painter on the surface; null while there is nothing to draw on.
    QPainter* painter() const {
        if (borrowed_ != nullptr) {
            return borrowed_;
        }
        return painter_ && painter_->isActive() ? painter_.get() : nullptr;
    }
    // The device that fonts are measured against and capabilities read from.
    virtual QPaintDevice* metrics_device() const = 0;
    // A window in its paint: the part of it the paint covers (device coordinates); drawing
    // elsewhere does not show. None for other devices.
    virtual std::optional<QRegion> painted_region() const { return std::nullopt; }
    // The pixels of `area` (device coordinates) as a copy source; null when it has none.
    virtual QImage pixels(const QRect& area) const = 0;
    // The surface itself when it is a bitmap, for copies that can read it in place; null for
    // other devices.
    virtual const QImage* bitmap_pixels() const { return nullptr; }
    virtual int caps(int index) const;
    // The font that `font` draws on this device.
    virtual QFont device_font(const CFont& font) const;

    // Memory devices: draws on `bitmap` from now on (null: the device's own 1 x 1 bitmap) and
    // returns the bitmap that was selected. Other devices return null.
    virtual CBitmap* select_bitmap(CBitmap* bitmap);
    // Printers; others give SP_ERROR.
    virtual int start_doc(const DOCINFO& info);
    virtual int start_page();
    virtual int end_page();
    virtual int end_doc();

    // Drawing state.
    CPen* pen_object = nullptr;
    CBrush* brush_object = nullptr;
    CFont* font_object = nullptr;
    int pen_style = PS_SOLID;
    int pen_width = 1;
    COLORREF pen_color = 0;
    bool brush_null = false;
    COLORREF brush_color = RGB(255, 255, 255);
    QFont font;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    QPoint position;

    // The clip area in device coordinates; none: the whole surface.
    const std::optional<QRegion>& clip() const { return clip_; }
    void set_clip(std::optional<QRegion> clip);

    // Path bracket: shapes drawn inside it add their area to the path instead of drawing.
    bool path_open = false;
    std::optional<QRegion> path;

    // The object CDC::FromHandle answers for this device, made on first use; it lives as long
    // as the device and never deletes it.
    std::unique_ptr<CDC> temporary_dc;

protected:
    // Starts drawing on `device` (the clip applies), ending any earlier painter first.
    bool begin_painting(QPaintDevice* device);
    // False when the painter could not finish (a file not written, a job not sent).
    bool end_painting();
    // Draws with a painter that someone else began and ends; its state is saved here and
    // restored by give_back_painter.
    void borrow_painter(QPainter* painter);
    void give_back_painter();

private:
    void apply_clip();
    std::unique_ptr<QPainter> painter_;
    QPainter* borrowed_ = nullptr;
    std::optional<QRegion> clip_;
};

// Runs `draw` with the painter of `dc`, without anti-aliasing and with the painter's state
// saved around the call; FALSE when there is nothing to draw on.
template <class F>
int paint_on(dc_device* dc, F&& draw) {
    QPainter* p = dc != nullptr ? dc->painter() : nullptr;
    if (p == nullptr) {
        return 0;
    }
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    draw(*p);
    p->restore();
    return 1;
}

// An off-screen device: draws on the bitmap selected into it.
std::unique_ptr<dc_device> make_memory_device();

// The bounds of a device's surface, in device pixels.
QRect surface_rect(const dc_device& device);

}  // namespace ui
