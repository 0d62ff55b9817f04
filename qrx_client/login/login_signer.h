#pragma once

// What the login dialog needs from the certificate signing and the password-change dialog,
// in one place: the two calls the dialog makes.

#include <string>

namespace ui {
class CWnd;
}

// Signs the customer number with the certificate the customer picks; `selector` comes back
// with the chosen certificate's identity. Throws int 0 when the signing control is missing and
// a std::string with its description when it reports a failure.
std::string sign_login_certificate(const std::string& data, std::string& selector);

// The password change the server demanded at login, modal over `owner`; `kind` as the login
// reply gave it (0 to 3).
void run_demanded_password_change(ui::CWnd* owner, int kind);
