/*
 * Creates the signing control, has it select a certificate starting from `selector`, writes the
 * chosen identity back into `selector`, and returns the signature over `data`. A missing control
 * throws 0; a failed step throws the control's error text.
 */
#include "qrx_client/session/sign_with_certificate.h"

#include <memory>
#include <system_error>

#include "platform/com/signing_control.h"

std::string sign_with_certificate(const std::string& data, std::string& selector) {
    std::unique_ptr<platform::com::signing_control> control;
    try {
        control = platform::com::signing_control::create();
    } catch (const std::system_error&) {
        // No configuration folder: no certificates either.
    }
    if (!control) {
        throw 0;
    }
    std::string identity;
    if (!control->select_certificate(selector, identity)) {
        throw control->last_error_desc();
    }
    selector = identity;
    std::string signature;
    if (!control->sign_data(data, signature)) {
        throw control->last_error_desc();
    }
    return signature;
}
