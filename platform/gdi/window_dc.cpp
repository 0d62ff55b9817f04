/*
 * Makes device contexts for windows by wrapping a widget in window_device. The device decides
 * once, at construction, how it paints: with a painter the caller lends, with its own painter
 * opened during the widget's paint event, or on a scroll area's viewport that is being painted. In
 * any other case no painter is opened, but pixels can still be read through render. CPaintDC,
 * CClientDC and CWindowDC each attach such a device, and CPaintDC also fills m_ps from the region
 * being painted.
 */
#include "platform/gdi/window_dc.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QWidget>

#include "platform/gdi/dc_device.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace {

// Null unless the widget is a scroll area whose viewport is inside its paint event right now.
QWidget* viewport_in_paint(QWidget* widget) {
    auto* area = qobject_cast<QAbstractScrollArea*>(widget);
    if (area == nullptr || !area->viewport()->testAttribute(Qt::WA_WState_InPaintEvent)) {
        return nullptr;
    }
    return area->viewport();
}

class window_device final : public dc_device {
public:
    window_device(QWidget* widget, QPainter* painter) : widget_(widget) {
        if (painter != nullptr) {
            // A lent painter takes precedence over any paint-event check; the destructor hands it
            // back.
            borrow_painter(painter);
        } else if (widget_ != nullptr && widget_->testAttribute(Qt::WA_WState_InPaintEvent)) {
            // The handlers of a window that keeps its picture draw into a picture of the part
            // drawn, in the window's client coordinates.
            QPoint origin;
            QImage* target = detail::painting_target(widget_, origin);
            if (target != nullptr ? begin_painting(target) : begin_painting(widget_)) {
                if (target != nullptr) {
                    // The target picture covers only the part being painted, so shifting by
                    // -origin lets callers keep drawing in client coordinates.
                    this->painter()->translate(-origin);
                }
                painted_ = detail::painting_region(widget_);
            }
        } else if (QWidget* port = viewport_in_paint(widget_)) {
            // A scrolling view paints its viewport; the drawing stays in the window's client
            // coordinates, whose origin lies left of and above the viewport.
            if (begin_painting(port)) {
                // Translating by minus the viewport's position maps client point port->pos() to
                // the viewport's (0, 0).
                this->painter()->translate(-port->pos());
                painted_ = detail::painting_region(widget_);
            }
        }
    }
    ~window_device() override {
        // A lent painter is handed back first; then any painting this device began is ended.
        give_back_painter();
        end_painting();
    }

    std::optional<QRegion> painted_region() const override { return painted_; }

    QPaintDevice* metrics_device() const override {
        // Once the widget is gone, QPointer reads null and metrics come from a 1 x 1 image, so the
        // device can still answer size queries.
        return widget_ != nullptr ? static_cast<QPaintDevice*>(widget_.data()) : &fallback_;
    }

    QImage pixels(const QRect& area) const override {
        if (widget_ == nullptr || area.isEmpty()) {
            return QImage();
        }
        // The format has no alpha, and the black fill shows wherever the widget draws nothing.
        QImage image(area.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        // Only the window background flag is passed, not DrawChildren, so the copy holds the
        // window without its child windows.
        widget_->render(&image, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
        return image;
    }

private:
    QPointer<QWidget> widget_;
    std::optional<QRegion> painted_;
    mutable QImage fallback_{1, 1, QImage::Format_RGB32};
};

HDC window_dc(CWnd* wnd) {
    return new window_device(wnd != nullptr ? wnd->GetQWidget() : nullptr, nullptr);
}

}  // namespace

HDC create_painter_dc(QWidget* widget, QPainter& painter) {
    return new window_device(widget, &painter);
}

CPaintDC::CPaintDC(CWnd* pWnd) {
    Attach(window_dc(pWnd));
    m_ps.hdc = m_hDC;
    // Without a known painted region, the whole surface is used. rcPaint is the bounding box with
    // exclusive right and bottom: a 100 x 50 box at (0, 0) gives right 100 and bottom 50.
    const QRect covered =
        m_hDC->painted_region().value_or(QRegion(surface_rect(*m_hDC))).boundingRect();
    m_ps.rcPaint = RECT{covered.left(), covered.top(), covered.left() + covered.width(),
                        covered.top() + covered.height()};
}
CClientDC::CClientDC(CWnd* pWnd) { Attach(window_dc(pWnd)); }
CWindowDC::CWindowDC(CWnd* pWnd) { Attach(window_dc(pWnd)); }

}  // namespace ui
