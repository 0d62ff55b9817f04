#include "tests/net/support/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

struct key_free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct cert_free {
    void operator()(X509* cert) const { X509_free(cert); }
};
using key_ptr = std::unique_ptr<EVP_PKEY, key_free>;
using cert_ptr = std::unique_ptr<X509, cert_free>;

void check(bool ok, const char* what) {
    if (!ok) {
        throw std::runtime_error(std::string("test PKI: ") + what);
    }
}

key_ptr new_key() {
    key_ptr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "X509V3_EXT_conf_nid");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `common_name`, signed by issuer_key (self-signed when no
// issuer is given); a CA when `alt_names` is empty.
cert_ptr make_cert(EVP_PKEY* key, const char* common_name, const char* alt_names, X509* issuer,
                   EVP_PKEY* issuer_key) {
    static long serial = 1;
    cert_ptr cert(X509_new());
    check(cert != nullptr, "X509_new");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (*alt_names == '\0') {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_subject_alt_name, alt_names);
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    }
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

std::string to_pem(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string to_pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

test_cert make_leaf(const char* alt_names, X509* ca, EVP_PKEY* ca_key) {
    key_ptr key = new_key();
    cert_ptr cert = make_cert(key.get(), "qrx test server", alt_names, ca, ca_key);
    return test_cert{to_pem(cert.get()), to_pem(key.get())};
}

const char LOCAL_NAMES[] = "DNS:localhost,IP:127.0.0.1,IP:::1";

}  // namespace

test_pki::test_pki() {
    key_ptr ca_key = new_key();
    cert_ptr ca = make_cert(ca_key.get(), "qrx test CA", "", nullptr, nullptr);
    key_ptr stranger_key = new_key();
    cert_ptr stranger = make_cert(stranger_key.get(), "qrx unknown CA", "", nullptr, nullptr);

    localhost_ = make_leaf(LOCAL_NAMES, ca.get(), ca_key.get());
    unknown_ca_localhost_ = make_leaf(LOCAL_NAMES, stranger.get(), stranger_key.get());
    other_host_ = make_leaf("DNS:other.invalid", ca.get(), ca_key.get());

    std::string pattern = (std::filesystem::temp_directory_path() / "qrx-pki-XXXXXX").string();
    check(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    dir_ = pattern;
    ca_file_ = dir_ + "/ca.pem";
    std::ofstream(ca_file_) << to_pem(ca.get());
}

test_pki::~test_pki() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void test_pki::trust() const {
    ::setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
    ::setenv("SSL_CERT_DIR", (dir_ + "/none").c_str(), 1);
}

const test_pki& trusted_test_pki() {
    static const test_pki pki;
    static const bool trusted = (pki.trust(), true);
    (void)trusted;
    return pki;
}
