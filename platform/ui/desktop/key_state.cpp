#include "platform/ui/desktop/key_state.h"

#include <QGuiApplication>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_messages.h"

namespace ui {

SHORT GetKeyState(int nVirtKey) {
    if (!is_ui_thread()) {
        return 0;
    }
    // Qt keeps the modifiers of the input event last taken from the queue, which is the
    // state the system the client was written for reports here.
    const Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
    Qt::KeyboardModifier wanted = Qt::NoModifier;
    switch (static_cast<UINT>(nVirtKey)) {
        case VK_SHIFT: wanted = Qt::ShiftModifier; break;
        case VK_CONTROL: wanted = Qt::ControlModifier; break;
        case VK_MENU: wanted = Qt::AltModifier; break;
        default: return 0;
    }
    return (mods & wanted) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

}  // namespace ui
