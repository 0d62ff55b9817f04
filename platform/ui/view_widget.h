#pragma once

// The widget of a window made of a Qt item view: besides the view's own events, the events of
// its viewport (where Qt delivers the mouse and paints) become messages, with points in the
// window's client coordinates (the viewport lies below a header, when there is one).

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <utility>

#include "platform/ui/wnd_widget.h"

namespace ui {

template <class Base>
class wnd_view_widget : public wnd_widget<Base> {
public:
    using wnd_widget<Base>::wnd_widget;

    // Where the client point (0, 0) lies in viewport coordinates.
    QPoint client_offset() const { return -this->viewport()->pos(); }

protected:
    bool viewportEvent(QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick: {
                // The message carries client coordinates; Qt's own handling gets the original.
                auto* me = static_cast<QMouseEvent*>(e);
                const QPointF client = me->position() - QPointF(client_offset());
                QMouseEvent moved(me->type(), client, me->scenePosition(), me->globalPosition(),
                                  me->button(), me->buttons(), me->modifiers(),
                                  me->pointingDevice());
                QEvent* const outer = std::exchange(original_, e);
                const bool handled = this->handle_event(this, &moved, &call_viewport);
                original_ = outer;
                e->setAccepted(moved.isAccepted());
                return handled;
            }
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::Paint: {
                QEvent* const outer = std::exchange(original_, e);
                const bool handled = this->handle_event(this, e, &call_viewport);
                original_ = outer;
                return handled;
            }
            default: return Base::viewportEvent(e);
        }
    }

private:
    static bool call_viewport(QWidget* self, QEvent*) {
        auto* view = static_cast<wnd_view_widget*>(self);
        return view->Base::viewportEvent(view->original_);
    }

    QEvent* original_ = nullptr;
};

}  // namespace ui
