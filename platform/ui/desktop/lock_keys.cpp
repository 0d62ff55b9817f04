#include "platform/ui/desktop/lock_keys.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <utility>

#include "platform/ui/core/ui_thread.h"

// Last: the X headers define macros (None, Bool, True) that other headers would trip over.
#include <X11/XKBlib.h>

namespace ui {
namespace {

// The application's own X connection; null off the user-interface thread and where there is
// no X server.
Display* x_display() {
    if (qGuiApp == nullptr || !is_ui_thread()) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

// The indicator the keyboard map names `name`; a map without that name reads as off.
bool indicator_on(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return false;
    }
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

// Sees the keyboard extension's indicator reports among the events Qt reads from the X
// server; lives as long as the watcher's context (a filter removes itself when destroyed).
class indicator_watch : public QObject, public QAbstractNativeEventFilter {
public:
    indicator_watch(QObject& context, int xkb_event, std::function<void()> changed)
        : QObject(&context), xkb_event_(xkb_event), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type == "xcb_generic_event_t") {
            // Every keyboard-extension event has the extension's one event code; the second
            // byte tells which report it is.
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7F) == xkb_event_ &&
                event->pad0 == XkbIndicatorStateNotify) {
                changed_();
            }
        }
        // Qt handles the keyboard extension's other reports itself; these it ignores.
        return false;
    }

private:
    const int xkb_event_;
    const std::function<void()> changed_;
};

}  // namespace

std::optional<lock_keys> read_lock_keys() {
    Display* display = x_display();
    if (display == nullptr) {
        return std::nullopt;
    }
    return lock_keys{indicator_on(display, "Caps Lock"), indicator_on(display, "Num Lock"),
                     indicator_on(display, "Scroll Lock")};
}

void watch_lock_keys(QObject& context, std::function<void()> changed) {
    Display* display = x_display();
    if (display == nullptr) {
        return;
    }
    int opcode = 0;
    int xkb_event = 0;
    int xkb_error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &xkb_event, &xkb_error, &major, &minor)) {
        return;
    }
    // Only the indicator reports are asked for; the extension's other reports stay as Qt
    // chose them.
    if (!XkbSelectEventDetails(display, XkbUseCoreKbd, XkbIndicatorStateNotify,
                               XkbAllIndicatorsMask, XkbAllIndicatorsMask)) {
        return;
    }
    XFlush(display);
    new indicator_watch(context, xkb_event, std::move(changed));
}

}  // namespace ui
