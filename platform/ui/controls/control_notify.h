#pragma once

// How a control tells its parent window what happened: WM_COMMAND codes and WM_NOTIFY
// records, handled before these calls return (user-interface thread). A parent's handler may
// destroy the control; callers check the handle afterwards when they go on using it.

#include "platform/ui/core/wnd.h"

namespace ui {

// The window a control reports to: the nearest window at or above its widget's parent.
CWnd* control_parent(const CWnd& control);

// WM_COMMAND (control id, code; the control's handle) to the parent. The parent's map
// entries and the control's reflected entries see it, as with any notification.
void notify_parent_command(CWnd& control, UINT code);

// WM_NOTIFY to the parent with `header` (a record that starts with an NMHDR), after filling
// in the sender and `code`. Returns the parent's answer, 0 without a parent.
LRESULT notify_parent(CWnd& control, NMHDR& header, UINT code);

}  // namespace ui
