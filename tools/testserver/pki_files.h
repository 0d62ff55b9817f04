// The files of the test CAs that the server writes when it starts (tls_setup.h makes them),
// apart from the TLS setup so that tests reach them without its networking.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace qrx::testserver {

struct pki_files {
    std::filesystem::path ca_file;                // the CA certificate (PEM), to trust
    std::filesystem::path signing_ca_file;        // the code-signing CA certificate (PEM)
    std::filesystem::path cert_file;              // the server certificate (PEM)
    std::filesystem::path key_file;               // the server's private key (PEM, owner-only)
    std::filesystem::path code_signer_cert_file;  // the publisher's certificate (PEM)
    std::filesystem::path code_signer_key_file;   // its private key (PEM, owner-only)
    std::map<std::string, std::filesystem::path> customer_cert_files;  // by customer number
    std::string customer_cert_passphrase;  // of every customer's file: 16 hexadecimal digits
};

}  // namespace qrx::testserver
