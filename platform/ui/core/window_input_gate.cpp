#include "platform/ui/core/window_input_gate.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

#include "platform/ui/core/modal_owner.h"

namespace ui::detail {
namespace {

constexpr const char* refused_property = "qrx_input_refused";

bool is_user_input(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

bool refuses_input(const QWidget& window) { return window.property(refused_property).toBool(); }

// A window refused input that the window manager activates (the user clicked it) gives the
// activation to the newest modal over it, as the system the client was written for brings a
// disabled owner's modal forward: else the keys would go to a window that drops them. After
// the owner's activation has been delivered, and only while that modal stands.
void bring_modal_forward(const QWidget& owner) {
    QWidget* modal = newest_modal_over(owner);
    if (modal == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        modal,
        [modal] {
            modal->raise();
            modal->activateWindow();
        },
        Qt::QueuedConnection);
}

class input_gate final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        if (e->type() == QEvent::WindowActivate && target->isWidgetType()) {
            const auto* window = static_cast<QWidget*>(target);
            if (window->isWindow() && refuses_input(*window)) {
                bring_modal_forward(*window);
            }
            return false;
        }
        // The window manager's close request (the close box) is the user's input too: a
        // disabled window takes none, and the modal over it stays. The program's own closes
        // are not spontaneous and pass.
        const bool user_close = e->type() == QEvent::Close && e->spontaneous();
        if ((!is_user_input(e->type()) && !user_close) || !target->isWidgetType()) {
            return false;
        }
        if (!refuses_input(*static_cast<QWidget*>(target)->window())) {
            return false;
        }
        if (user_close) {
            e->ignore();
        } else {
            e->accept();
        }
        return true;
    }
};

// One gate per application object: tests make several in turn.
void ensure_gate() {
    static QPointer<input_gate> gate;
    if (gate == nullptr && qApp != nullptr) {
        gate = new input_gate(qApp);
        qApp->installEventFilter(gate);
    }
}

}  // namespace

void set_window_enabled(QWidget& widget, bool enable) {
    if (!widget.isWindow()) {
        widget.setEnabled(enable);
        return;
    }
    if (!enable) {
        ensure_gate();
    }
    widget.setProperty(refused_property, !enable);
}

}  // namespace ui::detail
