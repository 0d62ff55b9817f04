/*
 * Finds the window above a control's widget and hands it the control's WM_COMMAND codes or
 * filled-in WM_NOTIFY records through deliver_message.
 */
#include "platform/ui/controls/control_notify.h"

#include "platform/ui/core/wnd_widget.h"

namespace ui {

CWnd* control_parent(const CWnd& control) {
    QWidget* w = control.GetQWidget();
    // A control without a widget, or whose widget has no owning window above it, has no parent.
    return w != nullptr ? detail::nearest_owner(w->parentWidget()) : nullptr;
}

void notify_parent_command(CWnd& control, UINT code) {
    CWnd* parent = control_parent(control);
    if (parent == nullptr) {
        return;
    }
    deliver_message(*parent, WM_COMMAND,
                    MAKEWPARAM(static_cast<unsigned>(control.GetDlgCtrlID()), code),
                    static_cast<LPARAM>(control.GetSafeHwnd()));
}

LRESULT notify_parent(CWnd& control, NMHDR& header, UINT code) {
    // The header is filled in before the parent check, so the caller gets the sender and code back
    // even when no parent receives it.
    header.hwndFrom = control.GetSafeHwnd();
    header.idFrom = static_cast<UINT_PTR>(control.GetDlgCtrlID());
    header.code = code;
    CWnd* parent = control_parent(control);
    if (parent == nullptr) {
        return 0;
    }
    return deliver_message(*parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

}  // namespace ui
