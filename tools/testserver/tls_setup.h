// The test CAs' files, made with OpenSSL when the server starts: the CA certificate, which the
// client trusts through SSL_CERT_FILE, the server certificate, which names "localhost" and
// 127.0.0.1, the code-signing CA's certificate, which the updater takes as its installer
// anchors, the code-signing certificate of the installer's publisher issued by it, whose subject
// is the updater's default publisher, and each fixture customer's signing certificate as a
// PKCS#12 file "<customer number>.p12" under one fresh passphrase.
#pragma once

#include <boost/asio/ssl/context.hpp>

#include "tools/sign_installer/installer_signer.h"
#include "tools/testserver/cert_authority.h"
#include "tools/testserver/pki_files.h"

#include <filesystem>

namespace qrx::testserver {

// Writes ca's and signing_ca's certificates, a fresh server certificate and the customers'
// PKCS#12 files issued by ca, and a fresh code-signing certificate issued by signing_ca, in dir
// (created when missing) and returns their files; throws std::runtime_error with OpenSSL's text
// when a step fails.
pki_files make_test_pki(const std::filesystem::path& dir, const cert_authority& ca,
                        const cert_authority& signing_ca);

// The publisher's certificate and key, read back from their files.
installer_signer read_publisher(const pki_files& files);

// A TLS server context (TLS 1.2 or later) serving the certificate of files.
boost::asio::ssl::context make_server_context(const pki_files& files);

}  // namespace qrx::testserver
