// CLoginDlg's update check: on its own thread, once when the dialog opens and again after the
// network settings were confirmed.

#include "platform/ui/core/messaging.h"
#include "qrx_client/frame/updater_handover.h"
#include "qrx_client/login/login_dlg.h"

void CLoginDlg::launch_updater(ui::HWND dialog) {
    if (hand_over_to_updater(this)) {
        // Also in the middle of a login: the installer is about to replace the program.
        ui::PostMessage(dialog, ui::WM_CLOSE);
    }
}
