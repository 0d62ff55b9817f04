#pragma once

// Disabled top-level windows: they refuse the user's input but keep their look. Qt draws
// every child of a disabled widget greyed, where a disabled window on the system the client
// was written for only stops taking input and its controls keep their own state; so a
// top-level window is never disabled in Qt, and input meant for it is dropped instead. Its
// activation (the user clicked it) passes to the newest modal over it, which takes the keys.

#include <QWidget>

namespace ui::detail {

// Enables or disables a window's widget: a top-level one refuses input while disabled, a
// child window is disabled in Qt and draws itself so. The windows a top-level window owns
// (its dialogs) keep their own state. User-interface thread only.
void set_window_enabled(QWidget& widget, bool enable);

}  // namespace ui::detail
