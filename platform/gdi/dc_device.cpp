/*
 * Implements the base device's starting drawing state and painter lifetime, plus an off-screen
 * device that draws on the image of the bitmap selected into it. The constructor selects the stock
 * black pen, white brush and system font and copies their properties into the state fields. A
 * painter is either owned (begin_painting/end_painting) or borrowed
 * (borrow_painter/give_back_painter), and apply_clip pushes the stored clip onto whichever one
 * painter() returns. A clip set before painting starts is therefore applied when it starts, and
 * one set while painting applies at once. The memory device ends and restarts its painter on every
 * successful bitmap selection.
 */
#include "platform/gdi/dc_device.h"

#include "platform/gdi/dc.h"

namespace ui {

dc_device::dc_device() {
    // The casts depend on GetStockObject's table, where BLACK_PEN gives a CPen, WHITE_BRUSH a
    // CBrush and SYSTEM_FONT the shared CFont.
    auto* pen = static_cast<CPen*>(GetStockObject(BLACK_PEN));
    auto* brush = static_cast<CBrush*>(GetStockObject(WHITE_BRUSH));
    auto* system_font = static_cast<CFont*>(GetStockObject(SYSTEM_FONT));
    pen_object = pen;
    brush_object = brush;
    font_object = system_font;
    pen_style = pen->style();
    pen_width = pen->width();
    pen_color = pen->color();
    brush_null = brush->is_null();
    brush_color = brush->color();
    font = system_font->qfont();
}

dc_device::~dc_device() = default;

QFont dc_device::device_font(const CFont& font) const { return font.qfont(); }

// Reads sizes and resolution from metrics_device(), which must not be null here; BITSPIXEL is
// fixed at 32 and any other index gives 0.
int dc_device::caps(int index) const {
    const QPaintDevice* device = metrics_device();
    switch (index) {
        case HORZRES: return device->width();
        case VERTRES: return device->height();
        case BITSPIXEL: return 32;
        case LOGPIXELSX: return device->logicalDpiX();
        case LOGPIXELSY: return device->logicalDpiY();
        default: return 0;
    }
}

// Base defaults for devices that are neither memory devices nor printers: no bitmap selection and
// SP_ERROR for every print call.
CBitmap* dc_device::select_bitmap(CBitmap*) { return nullptr; }
int dc_device::start_doc(const DOCINFO&) { return SP_ERROR; }
int dc_device::start_page() { return SP_ERROR; }
int dc_device::end_page() { return SP_ERROR; }
int dc_device::end_doc() { return SP_ERROR; }

void dc_device::set_clip(std::optional<QRegion> clip) {
    clip_ = std::move(clip);
    apply_clip();
}

// With no painter this does nothing, and the stored clip waits for the next begin_painting or
// borrow_painter; setClipRegion replaces the painter's clip rather than intersecting it.
void dc_device::apply_clip() {
    if (QPainter* p = painter()) {
        if (clip_) {
            p->setClipRegion(*clip_);
        } else {
            p->setClipping(false);
        }
    }
}

// Ending first keeps at most one owned painter; on failure painter_ is reset so painter() gives
// null unless a painter is borrowed.
bool dc_device::begin_painting(QPaintDevice* device) {
    end_painting();
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(device)) {
        painter_.reset();
        return false;
    }
    apply_clip();
    return true;
}

// Gives true when there was no painter or it was no longer active, since only an active painter
// can fail to end.
bool dc_device::end_painting() {
    bool ended = true;
    if (painter_) {
        if (painter_->isActive()) {
            ended = painter_->end();
        }
        painter_.reset();
    }
    return ended;
}

// A null or inactive painter is ignored; saving before apply_clip lets give_back_painter's restore
// undo the clip as well.
void dc_device::borrow_painter(QPainter* painter) {
    if (painter != nullptr && painter->isActive()) {
        borrowed_ = painter;
        borrowed_->save();
        apply_clip();
    }
}

void dc_device::give_back_painter() {
    if (borrowed_ != nullptr) {
        borrowed_->restore();
        borrowed_ = nullptr;
    }
}

QRect surface_rect(const dc_device& device) {
    const QPaintDevice* d = device.metrics_device();
    return QRect(0, 0, d->width(), d->height());
}

namespace {

class memory_device final : public dc_device {
public:
    // Selecting null picks own_, so a fresh device already paints on its own 1 x 1 bitmap.
    memory_device() {
        own_.CreateCompatibleBitmap(nullptr, 1, 1);
        select_bitmap(nullptr);
    }
    ~memory_device() override { end_painting(); }

    QPaintDevice* metrics_device() const override { return image_.get(); }

    QImage pixels(const QRect& area) const override { return image_->copy(area); }
    const QImage* bitmap_pixels() const override { return image_.get(); }

    // A bitmap without an image is refused, changes nothing and gives null. Otherwise the old
    // painter ends before image_ switches, so it never draws on a replaced image. The first
    // selection gives own_, because selected_ starts null.
    CBitmap* select_bitmap(CBitmap* bitmap) override {
        CBitmap* next = bitmap != nullptr ? bitmap : &own_;
        if (!next->image()) {
            return nullptr;
        }
        CBitmap* previous = selected_;
        end_painting();
        selected_ = next;
        // The device keeps the pixels alive even if the bitmap object goes first.
        image_ = next->image();
        begin_painting(image_.get());
        return previous != nullptr ? previous : &own_;
    }

private:
    CBitmap own_;
    CBitmap* selected_ = nullptr;
    std::shared_ptr<QImage> image_;
};

}  // namespace

// Hands out the memory device only through the dc_device interface.
std::unique_ptr<dc_device> make_memory_device() { return std::make_unique<memory_device>(); }

}  // namespace ui
