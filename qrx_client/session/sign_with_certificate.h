#pragma once

// Signing a text with the customer's certificate through the signing control: the customer
// picks a certificate (the selector's one preselected) and unlocks it; the answer is the DER
// of a CMS detached SignedData over the text's bytes, which the callers send in Base64. The
// login signs the customer number and keeps the returned selector; the transfer signs the
// customer number followed by the amount with a copy of it.
//
// Runs on the calling worker thread; the control's dialogs are modals it requests.
//
// Throws int 0 when the control cannot be made (no readable certificate), and a std::string
// with the control's description (GBK, plain text: it passes ui::html_escape before it joins
// a message box's markup) when the control reports a failure: a cancelled dialog, a wrong
// passphrase, a certificate outside its validity, an OpenSSL failure.

#include <string>

std::string sign_with_certificate(const std::string& data, std::string& selector);
