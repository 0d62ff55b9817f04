#include "tools/testserver/cert_authority.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace qrx::testserver {
namespace {

using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;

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

// Random serials, so that certificates of different runs never share issuer and serial.
void set_serial(X509* cert) {
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("serial");
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
    const bool ok = asn && X509_set_serialNumber(cert, asn) == 1;
    ASN1_INTEGER_free(asn);
    BN_free(bn);
    if (!ok)
        fail("serial");
}

// issuer == nullptr makes a self-signed CA certificate; otherwise a server certificate for
// alt_names.
cert_ptr make_cert(EVP_PKEY* key, const std::string& common_name, X509* issuer,
                   EVP_PKEY* issuer_key, const std::string& alt_names) {
    cert_ptr cert(X509_new(), &X509_free);
    if (!cert)
        fail("certificate");
    X509_set_version(cert.get(), 2);
    set_serial(cert.get());
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 30L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("qrx test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                               0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert.get(), signer, NID_key_usage,
                      "critical,digitalSignature,keyEncipherment");
        add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert.get(), signer, NID_subject_alt_name, alt_names.c_str());
    } else {
        add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    if (X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256()) <= 0)
        fail("signing");
    return cert;
}

std::string pem_text(const char* what, auto&& writer) {
    bio_ptr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || writer(bio.get()) != 1)
        fail(what);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_text(X509* cert) {
    return pem_text("certificate PEM", [&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
}

std::string key_text(EVP_PKEY* key) {
    return pem_text("key PEM", [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace

struct cert_authority::keys {
    key_ptr key;
    cert_ptr cert;
};

cert_authority::cert_authority(const std::string& common_name) {
    key_ptr key = make_key();
    cert_ptr cert = make_cert(key.get(), common_name, nullptr, nullptr, "");
    keys_ = std::make_unique<keys>(std::move(key), std::move(cert));
}

cert_authority::~cert_authority() = default;

std::string cert_authority::cert_pem() const { return cert_text(keys_->cert.get()); }

issued_cert cert_authority::issue(const std::string& common_name,
                                  const std::string& alt_names) const {
    const key_ptr key = make_key();
    const cert_ptr cert =
        make_cert(key.get(), common_name, keys_->cert.get(), keys_->key.get(), alt_names);
    return issued_cert{cert_text(cert.get()), key_text(key.get())};
}

}  // namespace qrx::testserver
