// The test CA and the server certificate, made with OpenSSL when the server starts. The client
// trusts the CA through SSL_CERT_FILE; the certificate names "localhost" and 127.0.0.1.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include <filesystem>

namespace qrx::testserver {

struct pki_files {
    std::filesystem::path ca_file;    // the CA certificate (PEM), to trust
    std::filesystem::path cert_file;  // the server certificate (PEM)
    std::filesystem::path key_file;   // the server's private key (PEM, owner-only)
};

// Makes a fresh CA and server certificate in dir (created when missing) and returns their
// files; throws std::runtime_error with OpenSSL's text when a step fails.
pki_files make_test_pki(const std::filesystem::path& dir);

// A TLS server context (TLS 1.2 or later) serving the certificate of files.
boost::asio::ssl::context make_server_context(const pki_files& files);

}  // namespace qrx::testserver
