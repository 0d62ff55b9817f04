#pragma once

// The widget of a window made of a Qt item view: besides the view's own events, the events of
// its viewport (where Qt delivers the mouse and paints) become messages, with points in the
// window's client coordinates (the viewport lies below a header, when there is one).

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <utility>

#include "platform/ui/core/wnd_widget.h"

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

// A view that may owe a layout (wnd_item_view), for callers that need it done now.
class owed_layout {
public:
    virtual ~owed_layout() = default;
    virtual void lay_out_owed() = 0;
};

// An item view whose items arrive one by one (a worker filling it through the window calls,
// each a round trip): Qt lays the whole view out again, and repaints it, as soon as the
// user-interface thread goes idle after each inserted item, which makes a fill quadratic.
// Here the layouts Qt schedules happen at most once per `layout_pause_ms`; one owed
// meanwhile follows at the end of the pause, or at once when something needs the items'
// places (a hit test, an item's rectangle, scrolling, keyboard or mouse selection, the
// range of its scroll bars). Until
// then the view shows the items it last laid out.
template <class Base>
class wnd_item_view : public wnd_view_widget<Base>, public owed_layout {
public:
    static constexpr int layout_pause_ms = 40;

    void lay_out_owed() override { settle(); }

    template <class... A>
    explicit wnd_item_view(A&&... args) : wnd_view_widget<Base>(std::forward<A>(args)...) {
        pause_end_.setSingleShot(true);
        QObject::connect(&pause_end_, &QTimer::timeout, this, [this] { settle(); });
    }

    void doItemsLayout() override {
        if (in_scheduled_work_ && since_layout_.isValid() &&
            since_layout_.elapsed() < layout_pause_ms) {
            if (!owed_) {
                owed_ = true;
                pause_end_.start(static_cast<int>(layout_pause_ms - since_layout_.elapsed()));
            }
            return;
        }
        lay_out();
    }
    QRect visualRect(const QModelIndex& index) const override {
        settle();
        return Base::visualRect(index);
    }
    QModelIndex indexAt(const QPoint& point) const override {
        settle();
        return Base::indexAt(point);
    }
    void scrollTo(const QModelIndex& index,
                  QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible) override {
        settle();
        Base::scrollTo(index, hint);
    }

protected:
    // Qt runs the layouts it scheduled from its timer.
    void timerEvent(QTimerEvent* e) override {
        const bool outer = std::exchange(in_scheduled_work_, true);
        Base::timerEvent(e);
        in_scheduled_work_ = outer;
    }
    // With a layout owed, the whole view is repainted once it is done.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override {
        if (owed_) {
            return;
        }
        Base::dataChanged(topLeft, bottomRight, roles);
    }
    QModelIndex moveCursor(QAbstractItemView::CursorAction action,
                           Qt::KeyboardModifiers modifiers) override {
        settle();
        return Base::moveCursor(action, modifiers);
    }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) override {
        settle();
        Base::setSelection(rect, flags);
    }

private:
    void settle() const {
        if (owed_) {
            const_cast<wnd_item_view*>(this)->lay_out();
        }
    }
    void lay_out() {
        owed_ = false;
        pause_end_.stop();
        since_layout_.start();
        Base::doItemsLayout();
    }

    QTimer pause_end_;
    QElapsedTimer since_layout_;
    bool owed_ = false;  // a layout Qt scheduled waits for the pause to end
    bool in_scheduled_work_ = false;
};

}  // namespace ui
