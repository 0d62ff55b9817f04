/*
 * Builds a small in-memory PKI with OpenSSL. Each certificate gets a fresh P-256 key and a random
 * serial, and make_cert turns a cert_plan (kind, subject, extras, expiry) into a signed X.509 v3
 * certificate. A cert_authority holds its own key and certificate in keys_ and signs what it
 * issues with them. issue_intermediate returns a new cert_authority over the intermediate's pair,
 * so chains are built by issuing from it. Names are either a fixed organisation plus a common name
 * or parsed from plain RFC 2253 text.
 */
#include "tools/testserver/cert_authority.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <vector>

namespace qrx::testserver {
namespace {

using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;

[[noreturn]] void fail(const std::string& step) {
    char text[256] = "";
    // ERR_get_error takes the oldest queued error and leaves any later ones in the queue.
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    throw std::runtime_error("test PKI: " + step + ": " + text);
}

key_ptr make_key() {
    // Each call makes a new key, so no key is shared between certificates.
    key_ptr key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key)
        fail("key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context names the issuer and subject so that "hash" and "keyid:always" can be computed
    // from their public keys; the subject must already carry its public key when this runs.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores its own copy, so the local extension is freed on both paths; freeing
    // null is harmless.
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
    // Clearing the top bit keeps the DER integer positive, and 16 bytes stay within the 20-octet
    // limit for serials.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER* asn = bn ? BN_to_ASN1_INTEGER(bn, nullptr) : nullptr;
    const bool ok = asn && X509_set_serialNumber(cert, asn) == 1;
    ASN1_INTEGER_free(asn);
    BN_free(bn);
    if (!ok)
        fail("serial");
}

using name_ptr = std::unique_ptr<X509_NAME, decltype(&X509_NAME_free)>;

void add_name_entry(X509_NAME* name, const std::string& type, const std::string& value) {
    // Length -1 takes the value up to its terminator; loc -1 appends after the existing entries
    // and set 0 starts a new RDN.
    if (X509_NAME_add_entry_by_txt(name, type.c_str(), MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1,
                                   0) != 1)
        fail("name entry " + type);
}

name_ptr organisation_name(const std::string& common_name) {
    name_ptr name(X509_NAME_new(), &X509_NAME_free);
    if (!name)
        fail("name");
    // Each name built here has O=qrx test ahead of the caller's CN.
    add_name_entry(name.get(), "O", "qrx test");
    add_name_entry(name.get(), "CN", common_name);
    return name;
}

// RFC 2253 writes the most specific entry first; a certificate's name holds them the other
// way round. Only the plain form is taken: no escapes and no multi-valued entries.
name_ptr name_from_rfc2253(const std::string& text) {
    name_ptr name(X509_NAME_new(), &X509_NAME_free);
    if (!name)
        fail("name");
    // A backslash, plus sign or double quote anywhere is refused rather than half-parsed.
    if (text.find_first_of("\\+\"") != std::string::npos)
        throw std::runtime_error("test PKI: escapes are not taken in \"" + text + "\"");
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        // With no further comma, comma - start wraps around and substr takes the rest of the text.
        // For example, "CN=a,O=b,C=CN" gives the parts CN=a, O=b and C=CN.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Walking backwards adds C=CN, then O=b, then CN=a, which is the order a certificate name
    // holds them in.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        const std::size_t eq = part->find('=');
        // An empty text, an empty part from ",," or a part that starts with "=" throws here.
        if (eq == 0 || eq == std::string::npos)
            throw std::runtime_error("test PKI: no TYPE=value in \"" + text + "\"");
        add_name_entry(name.get(), part->substr(0, eq), part->substr(eq + 1));
    }
    return name;
}

enum class cert_kind { root_ca, intermediate_ca, server, code_signer, customer };

// subject is borrowed. The caller's name_ptr must outlive make_cert, which copies the name into
// the certificate.
struct cert_plan {
    cert_plan(cert_kind k, X509_NAME* name) : kind(k), subject(name) {}

    cert_kind kind;
    X509_NAME* subject;
    std::string alt_names;       // a server's subjectAltName
    std::string extended_usage;  // a code signer's or an intermediate's; none when empty
    bool expired = false;
};

// A certificate for key, signed by issuer (itself when issuer is null: a self-signed root).
cert_ptr make_cert(EVP_PKEY* key, const cert_plan& plan, X509* issuer, EVP_PKEY* issuer_key) {
    cert_ptr cert(X509_new(), &X509_free);
    if (!cert)
        fail("certificate");
    // Version field 2 means X.509 v3, which the extensions below need.
    X509_set_version(cert.get(), 2);
    set_serial(cert.get());
    const long day = 24 * 3600;
    // The certificate is valid from an hour ago for thirty days. An expired plan instead covers
    // two days ago to one day ago, so it fails any check against the current time.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), plan.expired ? -2 * day : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), plan.expired ? -day : 30 * day);
    X509_set_pubkey(cert.get(), key);
    X509_set_subject_name(cert.get(), plan.subject);
    // A null issuer makes the certificate its own signer, so a root's issuer name equals its
    // subject name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // Only issued certificates get an authority key identifier. Each issuer made here carries the
    // subject key identifier that keyid:always draws on.
    if (issuer)
        add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    switch (plan.kind) {
        case cert_kind::root_ca:
        case cert_kind::intermediate_ca:
            add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
            add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
            // An empty extended_usage adds no extended key usage extension at all.
            if (!plan.extended_usage.empty())
                add_extension(cert.get(), signer, NID_ext_key_usage, plan.extended_usage.c_str());
            break;
        case cert_kind::server:
            add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
            add_extension(cert.get(), signer, NID_key_usage,
                          "critical,digitalSignature,keyEncipherment");
            add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
            add_extension(cert.get(), signer, NID_subject_alt_name, plan.alt_names.c_str());
            break;
        case cert_kind::code_signer:
            add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
            add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
            if (!plan.extended_usage.empty())
                add_extension(cert.get(), signer, NID_ext_key_usage, plan.extended_usage.c_str());
            break;
        case cert_kind::customer:
            add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
            add_extension(cert.get(), signer, NID_key_usage,
                          "critical,digitalSignature,nonRepudiation");
            add_extension(cert.get(), signer, NID_ext_key_usage, "clientAuth,emailProtection");
            break;
    }
    // Signed with SHA-256 by the issuer's key, or by the certificate's own key for a self-signed
    // root.
    if (X509_sign(cert.get(), issuer ? issuer_key : key, EVP_sha256()) <= 0)
        fail("signing");
    return cert;
}

std::string pem_text(const char* what, auto&& writer) {
    bio_ptr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || writer(bio.get()) != 1)
        fail(what);
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied into the string
    // before the BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string cert_text(X509* cert) {
    return pem_text("certificate PEM", [&](BIO* bio) { return PEM_write_bio_X509(bio, cert); });
}

std::string key_text(EVP_PKEY* key) {
    return pem_text("key PEM", [&](BIO* bio) {
        // No cipher and no passphrase are given, so the private key is written unencrypted.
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
    const name_ptr name = organisation_name(common_name);
    cert_ptr cert =
        make_cert(key.get(), cert_plan(cert_kind::root_ca, name.get()), nullptr, nullptr);
    // keys is an aggregate, built here by parenthesised initialisation of its two owning pointers.
    keys_ = std::make_unique<keys>(std::move(key), std::move(cert));
}

// Private, so only issue_intermediate wraps an already made pair; std::make_unique cannot reach
// it, hence the plain new there.
cert_authority::cert_authority(std::unique_ptr<keys> own) : keys_(std::move(own)) {}

cert_authority::~cert_authority() = default;

// Encoded to PEM again on each call.
std::string cert_authority::cert_pem() const { return cert_text(keys_->cert.get()); }

issued_cert cert_authority::issue(const std::string& common_name,
                                  const std::string& alt_names) const {
    const key_ptr key = make_key();
    const name_ptr name = organisation_name(common_name);
    cert_plan plan(cert_kind::server, name.get());
    plan.alt_names = alt_names;
    // Signed with this authority's key. The new private key is returned with the certificate and
    // is not kept here.
    const cert_ptr cert = make_cert(key.get(), plan, keys_->cert.get(), keys_->key.get());
    return issued_cert{cert_text(cert.get()), key_text(key.get())};
}

issued_cert cert_authority::issue_code_signer(const std::string& subject,
                                              const code_signer_options& options) const {
    const key_ptr key = make_key();
    const name_ptr name = name_from_rfc2253(subject);
    cert_plan plan(cert_kind::code_signer, name.get());
    plan.extended_usage = options.extended_usage;
    // expired and an empty extended_usage change only the validity dates and the extended key
    // usage extension.
    plan.expired = options.expired;
    const cert_ptr cert = make_cert(key.get(), plan, keys_->cert.get(), keys_->key.get());
    return issued_cert{cert_text(cert.get()), key_text(key.get())};
}

issued_cert cert_authority::issue_customer(const std::string& subject, bool expired) const {
    const key_ptr key = make_key();
    const name_ptr name = name_from_rfc2253(subject);
    cert_plan plan(cert_kind::customer, name.get());
    plan.expired = expired;
    const cert_ptr cert = make_cert(key.get(), plan, keys_->cert.get(), keys_->key.get());
    return issued_cert{cert_text(cert.get()), key_text(key.get())};
}

std::unique_ptr<cert_authority> cert_authority::issue_intermediate(
    const std::string& common_name, const std::string& extended_usage) const {
    key_ptr key = make_key();
    const name_ptr name = organisation_name(common_name);
    cert_plan plan(cert_kind::intermediate_ca, name.get());
    plan.extended_usage = extended_usage;
    cert_ptr cert = make_cert(key.get(), plan, keys_->cert.get(), keys_->key.get());
    // The returned authority owns the intermediate's key and certificate, so anything it issues is
    // signed by the intermediate, and its cert_pem holds only that one certificate.
    return std::unique_ptr<cert_authority>(
        new cert_authority(std::make_unique<keys>(std::move(key), std::move(cert))));
}

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1)
        fail("random bytes");
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : random) {
        // Two digits per byte, high nibble first: the byte 0xA7 becomes "a7", so the text is 2 *
        // bytes characters long.
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string make_pkcs12(const issued_cert& issued, const std::string& passphrase,
                        const std::string& friendly_name) {
    bio_ptr cert_in(
        BIO_new_mem_buf(issued.cert_pem.data(), static_cast<int>(issued.cert_pem.size())),
        &BIO_free);
    bio_ptr key_in(BIO_new_mem_buf(issued.key_pem.data(), static_cast<int>(issued.key_pem.size())),
                   &BIO_free);
    const cert_ptr cert(
        cert_in ? PEM_read_bio_X509(cert_in.get(), nullptr, nullptr, nullptr) : nullptr,
        &X509_free);
    const key_ptr key(
        key_in ? PEM_read_bio_PrivateKey(key_in.get(), nullptr, nullptr, nullptr) : nullptr,
        &EVP_PKEY_free);
    // Both PEM texts from issued are parsed again here, and either one failing to parse stops at
    // this check.
    if (!cert || !key)
        fail("PKCS#12 input");
    // nid_cert -1 leaves the certificate bag unencrypted, so that it can be listed before
    // the passphrase is asked.
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(passphrase.c_str(), friendly_name.c_str(), key.get(), cert.get(), nullptr, 0,
                      -1, 0, 0, 0),
        &PKCS12_free);
    if (!p12)
        fail("PKCS#12");
    unsigned char* der = nullptr;
    // i2d allocates der; its bytes are copied out before it is freed.
    const int size = i2d_PKCS12(p12.get(), &der);
    if (size <= 0)
        fail("PKCS#12 DER");
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return out;
}

}  // namespace qrx::testserver
