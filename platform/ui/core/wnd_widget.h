#pragma once

// The widgets window objects are made of: a Qt widget class whose events are turned into
// messages for its window object before (or instead of) Qt's own handling.

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <optional>
#include <utility>

namespace ui {

class CWnd;

namespace detail {

class widget_bridge {
public:
    explicit widget_bridge(CWnd* owner) : owner_(owner) {}
    virtual ~widget_bridge() = default;
    widget_bridge(const widget_bridge&) = delete;
    widget_bridge& operator=(const widget_bridge&) = delete;

    CWnd* owner() const { return owner_; }
    void cut() { owner_ = nullptr; }

protected:
    using base_event = bool (*)(QWidget*, QEvent*);
    // Translates `e` into messages for the owner; Qt's own handling (`base`) runs when the
    // messages reached their default processing.
    bool handle_event(QWidget* self, QEvent* e, base_event base);
    // From the widget's destructor: a window destroyed by Qt (with its parent) dies for its
    // object too.
    void widget_destroyed();

private:
    CWnd* owner_;
};

// The window object of a widget made by this layer; null for any other widget.
CWnd* owner_of(const QWidget* widget);

// The window object of the nearest window widget at or above `widget`.
CWnd* nearest_owner(QWidget* widget);

// True while an event of a window widget is being handled (widgets then die later).
bool inside_widget_event();

// While `widget` handles a paint event: the part of it the paint covers, in its window's client
// coordinates. None outside its paint.
std::optional<QRegion> painting_region(const QWidget* widget);

// While `widget` handles a paint event: where its handlers draw instead of on the window (a
// picture of the part drawn, kept_picture.h), with the client point at its top left in
// `origin`; null for the window itself, and outside its paint.
QImage* painting_target(const QWidget* widget, QPoint& origin);

// The window widget goes: its kept picture with it.
void forget_picture(const QWidget& widget);

// True while `widget` or one of its ancestors handles a paint event on this thread.
bool painting_over(const QWidget* widget);

}  // namespace detail

template <class Base>
class wnd_widget : public Base, public detail::widget_bridge {
public:
    template <class... A>
    explicit wnd_widget(CWnd* owner, A&&... args)
        : Base(std::forward<A>(args)...), detail::widget_bridge(owner) {}
    ~wnd_widget() override {
        detail::forget_picture(*this);
        widget_destroyed();
    }

protected:
    bool event(QEvent* e) override { return handle_event(this, e, &call_base); }

private:
    static bool call_base(QWidget* self, QEvent* e) {
        return static_cast<wnd_widget*>(self)->Base::event(e);
    }
};

}  // namespace ui
