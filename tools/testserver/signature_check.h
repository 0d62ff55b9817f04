// The test server's check of the customers' certificate signatures ("certLicence" at login,
// "accountIdE" with a transfer): Base64 of a CMS detached SignedData over exactly the expected
// bytes, whose one signer is a certificate of the server's CA with the customer's identity.
#pragma once

#include <memory>
#include <string>

namespace qrx::testserver {

class signature_check {
public:
    // Trusts the CA certificate (PEM) and nothing else; throws std::runtime_error when the PEM
    // is unreadable.
    explicit signature_check(const std::string& ca_pem);
    ~signature_check();
    signature_check(const signature_check&) = delete;
    signature_check& operator=(const signature_check&) = delete;

    // True when base64 is such a signature over data by the certificate whose subject, as RFC
    // 2253 text, is identity.
    bool verify(const std::string& base64, const std::string& data,
                const std::string& identity) const;

private:
    struct store;
    std::unique_ptr<store> store_;
};

}  // namespace qrx::testserver
