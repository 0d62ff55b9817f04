#pragma once

// Signing an installer for the updater: a detached CMS SignedData (SHA-256, one signer, binary)
// over the installer's bytes, appended as the trailer that installer_signature reads. Used by
// the sign_installer tool, the test server and the tests.

#include <string>
#include <string_view>

// The signer, as PEM texts: its certificate, its private key, and the intermediate
// certificates to carry with the signature (none when empty).
struct installer_signer {
    std::string cert_pem;
    std::string key_pem;
    std::string chain_pem;
};

// The signed installer: content followed by its signature trailer. Throws std::runtime_error
// (with OpenSSL's text) when the signer cannot be read or the signing fails, and when content
// already ends with a signature trailer.
std::string sign_installer(std::string_view content, const installer_signer& signer);
