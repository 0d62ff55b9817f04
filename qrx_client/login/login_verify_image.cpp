// CLoginDlg's verification picture, on the picture thread: the request that starts the session
// whose cookie the login then sends, and the retry question after a failure.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kits/html_drawer.h"
#include "platform/ui/desktop/message_beep.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/url_encode.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

// `%2d` pads with a blank, not a zero: month 3 becomes " 3", and url_encode then encodes that
// blank inside the imageId query.
std::string verify_image_path(const std::tm& time) {
    // Blank-padded fields, as the server has always received them.
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%4d%2d%2d%2d%2d%2d", time.tm_year + 1900, time.tm_mon + 1,
                  time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    return PATH_ADD_IN_IMAGE + "?imageId=" + url_encode(stamp);
}

namespace {

bool ask_retry(ui::CWnd* owner, const std::string& failure) {
    const std::string text = get_error_message().GetText("0116", true) + failure;
    return show_message({owner, text,
                         static_cast<int>(ui::MB_OKCANCEL | ui::MB_ICONINFORMATION)}) == ui::IDOK;
}

}  // namespace

void CLoginDlg::refresh_verify_image() {
    // Repeats until a picture loads, the dialog stops, or the user declines the retry question.
    // That question shows "0116" followed by the adapter's escaped error.
    while (!stopping()) {
        picture_loaded = load_verify_image();
        if (picture_loaded || stopping()) {
            return;
        }
        const std::string error = get_simple_txn_adapter().last_error().text;
        if (!ask_retry(this, ui::html_escape(error) + "。")) {
            return;
        }
    }
}

bool CLoginDlg::load_verify_image() {
    const std::string path = verify_image_path(local_time());
    // Cleared first, so a failed fetch leaves no stale picture showing.
    m_verifyImage.clear_image();
    const server_address address = get_server_address();
    std::vector<char> bytes;
    if (!get_simple_txn_adapter().get_bytes("https", address.trade_host, address.trade_port, path,
                                            {}, bytes)) {
        return false;
    }
    // Returning true while stopping ends refresh_verify_image's loop without asking the user
    // anything.
    if (stopping()) {
        // The dialog is ending: the picture is dropped.
        return true;
    }
    // Bytes that arrived but cannot be shown lead to a question, and a yes starts
    // refresh_verify_image again from inside this call. With no picture window, the bytes are
    // dropped and true is still returned.
    if (m_verifyImage.GetSafeHwnd() != 0 &&
        !m_verifyImage.set_image_data(reinterpret_cast<const Gdiplus::BYTE*>(bytes.data()),
                                      bytes.size()) &&
        !stopping() && ask_retry(this, "失败，请检查禾悦宝交易主站设置！")) {
        refresh_verify_image();
    }
    return true;
}
