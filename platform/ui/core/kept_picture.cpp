#include "platform/ui/core/kept_picture.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QPainter>
#include <QVariant>
#include <unordered_map>

#include "platform/ui/core/wnd_widget.h"

namespace ui::detail {
namespace {

constexpr const char* paints_itself_property = "qrx_paints_itself";

struct picture {
    QImage image;      // the window's own drawing; transparent where it drew nothing
    QRegion valid;     // where `image` holds what the handlers would draw now
    QRegion children;  // where only windows inside asked to be repainted since the last paint
};

std::unordered_map<const QWidget*, picture>& pictures() {
    static std::unordered_map<const QWidget*, picture> kept;
    return kept;
}

bool has_child_window(const QWidget& widget) {
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && !child->isWindow() && owner_of(child) != nullptr) {
            return true;
        }
    }
    return false;
}

// A window that holds child windows and whose handlers drew it all the last time it was
// painted (or that was never painted). A scrolling view paints its viewport, which holds its
// content; Qt's own painting of a window is not the handlers' to keep.
bool keeps_picture(const QWidget& widget) {
    const QVariant paints_itself = widget.property(paints_itself_property);
    return owner_of(&widget) != nullptr &&
           qobject_cast<const QAbstractScrollArea*>(&widget) == nullptr &&
           (!paints_itself.isValid() || paints_itself.toBool()) && has_child_window(widget);
}

// Qt's own painting of a plain widget or dialog draws nothing: the handlers drew it all even
// where its paint went on to Qt's.
bool qt_draws_nothing(const QWidget& widget) {
    const QByteArray kind(widget.metaObject()->className());
    return kind == "QWidget" || kind == "QDialog";
}

}  // namespace

void note_invalidated(QWidget& widget, const std::optional<QRect>& area) {
    if (const auto it = pictures().find(&widget); it != pictures().end()) {
        if (area) {
            it->second.valid -= *area;
            it->second.children -= *area;
        } else {
            it->second.valid = QRegion();
            it->second.children = QRegion();
        }
    }
    note_child_repaint(widget, area ? *area : widget.rect());
}

void note_child_repaint(QWidget& widget, const QRect& area) {
    QRect at = area;
    for (QWidget* child = &widget; !child->isWindow() && child->parentWidget() != nullptr;
         child = child->parentWidget()) {
        at.translate(child->pos());
        if (const auto it = pictures().find(child->parentWidget()); it != pictures().end()) {
            it->second.children |= at;
        }
    }
}

void forget_picture(const QWidget& widget) { pictures().erase(&widget); }

window_paint::window_paint(QWidget& widget, const QRegion& asked)
    : widget_(widget), asked_(asked), to_draw_(asked) {
    if (!keeps_picture(widget)) {
        pictures().erase(&widget);
        return;
    }
    picture& kept = pictures()[&widget];
    if (kept.image.size() != widget.size()) {
        kept.image = QImage(widget.size(), QImage::Format_ARGB32_Premultiplied);
        kept.image.fill(Qt::transparent);
        kept.valid = QRegion();
        kept.children = QRegion();
    }
    to_draw_ = asked - (asked & kept.children & kept.valid);
    kept.children -= asked;
    kept_ = true;
    if (!to_draw_.isEmpty()) {
        scratch_ = QImage(to_draw_.boundingRect().size(), QImage::Format_ARGB32_Premultiplied);
        scratch_.fill(Qt::transparent);
    }
}

void window_paint::finish(bool handed_to_qt) {
    const bool qt_drew = handed_to_qt && !qt_draws_nothing(widget_);
    const QVariant paints_itself = widget_.property(paints_itself_property);
    if (!paints_itself.isValid() || paints_itself.toBool() == qt_drew) {
        widget_.setProperty(paints_itself_property, !qt_drew);
    }
    // The handlers may have ended the window's picture meanwhile.
    const auto it = pictures().find(&widget_);
    if (!kept_ || it == pictures().end()) {
        return;
    }
    picture& kept = it->second;
    if (!to_draw_.isEmpty()) {
        QPainter copy(&kept.image);
        copy.setCompositionMode(QPainter::CompositionMode_Source);
        copy.setClipRegion(to_draw_);
        copy.drawImage(origin(), scratch_);
        // What Qt's own painting adds is not in the picture.
        kept.valid = qt_drew ? QRegion() : kept.valid | to_draw_;
    }
    QPainter on(&widget_);
    on.setClipRegion(asked_);
    on.drawImage(0, 0, kept.image);
}

}  // namespace ui::detail
