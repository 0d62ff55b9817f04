/*
 * Thin forwarders: signing goes to sign_with_certificate, and the demanded password change runs
 * dlg_modify_pwd modally, marked as from login.
 */
#include "qrx_client/login/login_signer.h"

#include "qrx_client/frame/dlg_modify_pwd.h"
#include "qrx_client/session/sign_with_certificate.h"

std::string sign_login_certificate(const std::string& data, std::string& selector) {
    return sign_with_certificate(data, selector);
}

void run_demanded_password_change(ui::CWnd* owner, int kind) {
    dlg_modify_pwd dlg(owner);
    dlg.from_login = true;
    dlg.set(kind);
    dlg.DoModal();
}
