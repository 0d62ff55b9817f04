#pragma once

// A CMS detached SignedData (SHA-256, the signer's certificate and the file's other
// certificates included) over data's bytes, with the key of a PKCS#12 file. The passphrase,
// the key and OpenSSL's copies of them are wiped before the call returns.

#include <string>
#include <string_view>

namespace platform::com {

enum class signature_status { made, wrong_passphrase, failed };

struct signature_result {
    signature_status status = signature_status::failed;
    std::string der;    // the ContentInfo, when made
    std::string error;  // OpenSSL's text (or the file's), when failed
};

signature_result sign_detached(const std::string& p12_path, std::string_view passphrase,
                               std::string_view data);

}  // namespace platform::com
