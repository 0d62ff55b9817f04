#include "platform/ui/desktop/lock_keys.h"

#include <QGuiApplication>

#include "platform/ui/core/ui_thread.h"

// Last: the X headers define macros (None, Bool, True) that other headers would trip over.
#include <X11/XKBlib.h>

namespace ui {
namespace {

// The indicator the keyboard map names `name`; a map without that name reads as off.
bool indicator_on(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return false;
    }
    Bool on = False;
    return XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr) && on;
}

}  // namespace

std::optional<lock_keys> read_lock_keys() {
    if (qGuiApp == nullptr || !is_ui_thread()) {
        return std::nullopt;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 != nullptr ? x11->display() : nullptr;
    if (display == nullptr) {
        return std::nullopt;
    }
    return lock_keys{indicator_on(display, "Caps Lock"), indicator_on(display, "Num Lock"),
                     indicator_on(display, "Scroll Lock")};
}

}  // namespace ui
