#include "tools/testserver/tls_setup.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace qrx::testserver {
namespace {

using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;

[[noreturn]] void fail(const std::string& step) {
    char text[256] = "";
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error("test PKI: " + step + ": " + text);
}

key_ptr make_key() {
    key_ptr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key)
        fail("key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || !X509_add_ext(cert, ext, -1)) {
        X509_EXTENSION_free(ext);
        fail("certificate extension");
    }
    X509_EXTENSION_free(ext);
}

// issuer == nullptr makes a self-signed certificate.
cert_ptr make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key) {
    cert_ptr cert(X509_new(), &X509_free);
    if (!cert)
        fail("certificate");
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("serial");
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn = BN_to_ASN1_INTEGER(bn, nullptr);
    X509_set_serialNumber(cert.get(), asn);
    ASN1_INTEGER_free(asn);
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("qrx test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage,
                      "critical,digitalSignature,keyEncipherment");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    if (X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256()) <= 0)
        fail("signing");
    return cert;
}

void write_pem(const std::filesystem::path& path, mode_t mode, auto&& writer) {
    std::filesystem::remove(path);
    const int old_mask = ::umask(0777 & ~mode);
    FILE* f = std::fopen(path.c_str(), "w");
    ::umask(old_mask);
    if (!f)
        throw std::runtime_error("test PKI: cannot write " + path.string());
    const bool ok = writer(f);
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("test PKI: cannot write " + path.string());
}

}  // namespace

pki_files make_test_pki(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const key_ptr ca_key = make_key();
    const cert_ptr ca = make_cert(ca_key.get(), "qrx test CA", nullptr, nullptr);
    const key_ptr server_key = make_key();
    const cert_ptr server = make_cert(server_key.get(), "localhost", ca.get(), ca_key.get());

    pki_files files{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    write_pem(files.ca_file, 0644, [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; });
    write_pem(files.cert_file, 0644, [&](FILE* f) { return PEM_write_X509(f, server.get()) == 1; });
    write_pem(files.key_file, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr) ==
               1;
    });
    return files;
}

boost::asio::ssl::context make_server_context(const pki_files& files) {
    boost::asio::ssl::context ctx(boost::asio::ssl::context::tls_server);
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
    ctx.set_options(boost::asio::ssl::context::default_workarounds);
    ctx.use_certificate_chain_file(files.cert_file.string());
    ctx.use_private_key_file(files.key_file.string(), boost::asio::ssl::context::pem);
    return ctx;
}

}  // namespace qrx::testserver
