#pragma once

// The customer's certificates: PKCS#12 files in one folder. A file counts when OpenSSL reads
// it as PKCS#12 and its certificate can be read without the passphrase (the private key stays
// sealed until signing). Files are read in the order of their names.

#include <string>
#include <vector>

namespace platform::com {

enum class certificate_validity { valid, not_yet_valid, expired };

struct stored_certificate {
    std::string path;     // the PKCS#12 file
    std::string subject;  // RFC 2253 text, GBK
    certificate_validity validity = certificate_validity::valid;
};

// user_config_folder() + "certs/".
std::string default_certificate_folder();

// The readable certificates of the folder's regular files; empty when the folder is missing.
std::vector<stored_certificate> read_certificate_folder(const std::string& folder);

}  // namespace platform::com
