/*
 * Carries out the control's calls over the certificates read when the control is created. create
 * reads the folder once. select_certificate shows the picker and remembers the chosen index, which
 * sign_data needs. sign_data refuses a certificate outside its dates, prompts for the passphrase
 * and hands it to sign_detached. Every failure stores its text through fail.
 */
#include "platform/com/signing_control.h"

#include "platform/com/cert_picker_dlg.h"
#include "platform/com/cms_signature.h"
#include "platform/com/passphrase_dlg.h"

namespace platform::com {

std::unique_ptr<signing_control> signing_control::create(const std::string& folder) {
    std::vector<stored_certificate> found = read_certificate_folder(folder);
    if (found.empty()) {
        return nullptr;
    }
    return std::unique_ptr<signing_control>(new signing_control(std::move(found)));
}

signing_control::signing_control(std::vector<stored_certificate> certificates)
    : m_certificates(std::move(certificates)) {}

bool signing_control::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

bool signing_control::select_certificate(const std::string& selector, std::string& identity) {
    std::vector<std::string> subjects;
    int preselected = 0;
    for (const stored_certificate& c : m_certificates) {
        // With duplicate subjects the last match is preselected; an empty or unmatched selector
        // leaves the first one.
        if (!selector.empty() && c.subject == selector) {
            preselected = static_cast<int>(subjects.size());
        }
        subjects.push_back(c.subject);
    }
    CCertPickerDlg picker(std::move(subjects), preselected);
    // A cancel leaves m_selected unchanged, so an earlier choice still holds for sign_data.
    if (picker.DoModal() != ui::IDOK || picker.chosen() < 0) {
        return fail(SIGN_CANCELLED_TEXT);
    }
    m_selected = picker.chosen();
    identity = m_certificates[static_cast<std::size_t>(m_selected)].subject;
    return true;
}

bool signing_control::sign_data(const std::string& data, std::string& signature) {
    if (m_selected < 0) {
        return fail(SIGN_NOT_SELECTED_TEXT);
    }
    const stored_certificate& chosen = m_certificates[static_cast<std::size_t>(m_selected)];
    // Validity was judged when the folder was read, not at this call.
    switch (chosen.validity) {
        case certificate_validity::not_yet_valid: return fail(SIGN_NOT_YET_VALID_TEXT);
        case certificate_validity::expired: return fail(SIGN_EXPIRED_TEXT);
        case certificate_validity::valid: break;
    }
    CPassphraseDlg prompt(chosen.subject);
    if (prompt.DoModal() != ui::IDOK) {
        return fail(SIGN_CANCELLED_TEXT);
    }
    // The prompt's buffer, and with it the passphrase, is wiped when the prompt goes out of scope
    // on return.
    signature_result result = sign_detached(chosen.path, prompt.passphrase().view(), data);
    switch (result.status) {
        case signature_status::made: signature = std::move(result.der); return true;
        case signature_status::wrong_passphrase: return fail(SIGN_WRONG_PASSPHRASE_TEXT);
        case signature_status::failed: break;
    }
    return fail(SIGN_FAILED_TEXT + result.error);
}

}  // namespace platform::com
