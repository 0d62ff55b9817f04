// A certificate authority made in memory for the test server and the network tests: a fresh
// P-256 key with a self-signed CA certificate, which issues server certificates for the names
// it is given, code-signing certificates for installers, and intermediate authorities. Everything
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

    // An intermediate CA with a new key, signed by this CA; its cert_pem is the chain to carry.
    std::unique_ptr<cert_authority> issue_intermediate(const std::string& common_name) const;

private:
    struct keys;  // the CA's key and certificate
    explicit cert_authority(std::unique_ptr<keys> own);
    std::unique_ptr<keys> keys_;
};

}  // namespace qrx::testserver
