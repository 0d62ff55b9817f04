#pragma once

// The certificate-signing control: the three calls of the bank's control over the customer's
// PKCS#12 files.
//   select_certificate  shows the picker (the selector's certificate preselected) and answers
//                       the chosen certificate's identity, its RFC 2253 subject;
//   sign_data           asks for the chosen certificate's passphrase and answers the DER of a
//                       CMS detached SignedData (SHA-256) over the data's bytes;
//   last_error_desc     the text of the last failure.
// A control exists only while there is a readable certificate. Both dialogs are modals that
// the calling thread (a worker) requests; one control serves one thread for one signing.
// Passphrases and keys are never logged and are wiped once a call returns.

#include <memory>
#include <string>
#include <vector>

#include "platform/com/certificate_folder.h"

namespace platform::com {

class signing_control {
public:
    // A control over the folder's certificates; null when none is readable.
    static std::unique_ptr<signing_control> create(
        const std::string& folder = default_certificate_folder());

    // False, with the reason for last_error_desc, when the customer cancels.
    bool select_certificate(const std::string& selector, std::string& identity);
    // False, with the reason for last_error_desc, when no certificate was selected, the
    // certificate is outside its validity, the customer cancels, the passphrase is wrong or
    // OpenSSL fails.
    bool sign_data(const std::string& data, std::string& signature);
    const std::string& last_error_desc() const { return m_error; }

private:
    explicit signing_control(std::vector<stored_certificate> certificates);
    bool fail(std::string text);

    std::vector<stored_certificate> m_certificates;
    int m_selected = -1;
    std::string m_error;
};

// The failure texts (GBK), as last_error_desc gives them.
inline constexpr const char* SIGN_CANCELLED_TEXT = "用户取消了操作";
inline constexpr const char* SIGN_NOT_SELECTED_TEXT = "未选择证书";
inline constexpr const char* SIGN_NOT_YET_VALID_TEXT = "证书尚未生效";
inline constexpr const char* SIGN_EXPIRED_TEXT = "证书已过期";
inline constexpr const char* SIGN_WRONG_PASSPHRASE_TEXT = "证书密码错误";
inline constexpr const char* SIGN_FAILED_TEXT = "签名失败：";  // followed by OpenSSL's text

}  // namespace platform::com
