#include "platform/ui/core/window_input_gate.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>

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

class input_gate final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        // The window manager's close request (the close box) is the user's input too: a
        // disabled window takes none, and the modal over it stays. The program's own closes
        // are not spontaneous and pass.
        const bool user_close = e->type() == QEvent::Close && e->spontaneous();
        if ((!is_user_input(e->type()) && !user_close) || !target->isWidgetType()) {
            return false;
        }
        const QWidget* window = static_cast<QWidget*>(target)->window();
        if (!window->property(refused_property).toBool()) {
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
