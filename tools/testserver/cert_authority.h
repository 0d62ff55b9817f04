// A certificate authority made in memory for the test server and the network tests: a fresh
// P-256 key with a self-signed CA certificate, which issues server certificates for the names
// it is given, code-signing certificates for installers, customers' signing certificates (also
// as PKCS#12 files), and intermediate authorities. Everything
// comes out as PEM text; a failing OpenSSL step throws std::runtime_error with OpenSSL's text.
#pragma once

#include <memory>
#include <string>

namespace qrx::testserver {

// A certificate and its private key, both PEM.
struct issued_cert {
    std::string cert_pem;
    std::string key_pem;
};

struct code_signer_options {
    // The extended key usage in OpenSSL's configuration form; none at all when empty.
    std::string extended_usage = "codeSigning";
    // Valid only until yesterday.
    bool expired = false;
};

class cert_authority {
public:
    explicit cert_authority(const std::string& common_name);
    ~cert_authority();
    cert_authority(const cert_authority&) = delete;
    cert_authority& operator=(const cert_authority&) = delete;

    // The CA certificate, to trust.
    std::string cert_pem() const;

    // A server certificate with a new key, signed by this CA; alt_names is the
    // subjectAltName in OpenSSL's configuration form ("DNS:localhost,IP:127.0.0.1").
    issued_cert issue(const std::string& common_name, const std::string& alt_names) const;

    // A code-signing certificate with a new key, signed by this CA, for subject written as
    // RFC 2253 one-line text ("CN=a,O=b,C=CN": plain entries, no escapes).
    issued_cert issue_code_signer(const std::string& subject,
                                  const code_signer_options& options = {}) const;

    // A customer's signing certificate (digital signature and non-repudiation, for S/MIME and
    // client use) with a new key, signed by this CA, for subject in RFC 2253 one-line text
    // (plain entries, no escapes); valid only until yesterday when expired.
    issued_cert issue_customer(const std::string& subject, bool expired = false) const;

    // An intermediate CA with a new key, signed by this CA; its cert_pem is the chain to carry.
    // extended_usage (OpenSSL's configuration form) limits what it may certify; none when empty.
    std::unique_ptr<cert_authority> issue_intermediate(
        const std::string& common_name, const std::string& extended_usage = {}) const;

private:
    struct keys;  // the CA's key and certificate
    explicit cert_authority(std::unique_ptr<keys> own);
    std::unique_ptr<keys> keys_;
};

// `bytes` bytes from OpenSSL's random generator as lower-case hexadecimal digits.
std::string random_hex(std::size_t bytes);

// The certificate and key as a PKCS#12 file (DER): the key sealed with passphrase, the
// certificate readable without it, the whole under a SHA-256 MAC with the passphrase.
std::string make_pkcs12(const issued_cert& cert, const std::string& passphrase,
                        const std::string& friendly_name);

}  // namespace qrx::testserver
