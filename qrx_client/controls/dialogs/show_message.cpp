/*
 * Both entry points build a CMsgDlg over request.parent and differ only in whether the text is
 * wrapped first; run_box sets the style and the fixed title.
 */
#include "qrx_client/controls/dialogs/show_message.h"

#include "qrx_client/controls/dialogs/msg_dlg.h"

namespace {

int run_box(CMsgDlg& box, const message_request& request) {
    box.SetStyle(request.style);
    box.SetTitle("提示");
    return static_cast<int>(box.DoModal());
}

}  // namespace

int show_message(message_request request) {
    CMsgDlg box(request.parent);
    box.SetWrappedText(request.text);
    return run_box(box, request);
}

int show_message_plain(message_request request) {
    CMsgDlg box(request.parent);
    box.SetText(request.text);
    return run_box(box, request);
}
