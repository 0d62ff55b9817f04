/*
 * Signs data with the key of a PKCS#12 file and returns the DER of a CMS detached SignedData, or
 * the reason it failed. sign_detached reads the file, checks the passphrase against the file's MAC
 * and parses the key, the certificate and the extra certificates. It then builds the structure in
 * partial mode, adds the signer with SHA-256, streams the data in and encodes it. failure turns
 * the first queued OpenSSL error into the result's text.
 */
#include "platform/com/cms_signature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <memory>

#include "platform/base/zeroing_buffer.h"

namespace platform::com {
namespace {

using p12_ptr = std::unique_ptr<PKCS12, decltype(&PKCS12_free)>;
using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using cms_ptr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;
struct chain_free {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

signature_result failure(const std::string& step) {
    char text[256] = "";
    const unsigned long code = ERR_get_error();
    // ERR_get_error takes the earliest queued error, and the rest are cleared. With none queued,
    // the text is just the step, e.g. the file's path.
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    ERR_clear_error();
    signature_result r;
    r.error = code != 0 ? step + ": " + text : step;
    return r;
}

}  // namespace

signature_result sign_detached(const std::string& p12_path, std::string_view passphrase,
                               std::string_view data) {
    // Clearing first keeps errors left by earlier calls on this thread out of this call's report.
    ERR_clear_error();
    bio_ptr file(BIO_new_file(p12_path.c_str(), "rb"), &BIO_free);
    if (!file) {
        return failure(p12_path);
    }
    p12_ptr p12(d2i_PKCS12_bio(file.get(), nullptr), &PKCS12_free);
    if (!p12) {
        return failure(p12_path);
    }
    // OpenSSL reads the passphrase as a C string: its own copy, ended and wiped with it.
    zeroing_buffer pass(passphrase);
    pass.push_back('\0');
    // A file without a MAC skips this check, and a wrong passphrase then shows as a PKCS#12 parse
    // failure.
    if (PKCS12_mac_present(p12.get()) && PKCS12_verify_mac(p12.get(), pass.data(), -1) != 1) {
        ERR_clear_error();
        signature_result r;
        r.status = signature_status::wrong_passphrase;
        return r;
    }
    EVP_PKEY* raw_key = nullptr;
    X509* raw_cert = nullptr;
    STACK_OF(X509)* raw_chain = nullptr;
    const int parsed = PKCS12_parse(p12.get(), pass.data(), &raw_key, &raw_cert, &raw_chain);
    // The passphrase is wiped as soon as parsing is done, before any signing step.
    pass.clear();
    key_ptr key(raw_key, &EVP_PKEY_free);  // freeing a key wipes its private part
    cert_ptr cert(raw_cert, &X509_free);
    std::unique_ptr<STACK_OF(X509), chain_free> chain(raw_chain);
    if (parsed != 1 || !key || !cert) {
        return failure("PKCS#12");
    }

    bio_ptr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), &BIO_free);
    const unsigned int flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    // CMS_PARTIAL leaves the structure open so the signer can be added before CMS_final hashes the
    // data. CMS_BINARY keeps the bytes unchanged, and CMS_DETACHED leaves them out of the result.
    cms_ptr cms(CMS_sign(nullptr, nullptr, chain.get(), nullptr, flags), &CMS_ContentInfo_free);
    if (!in || !cms || !CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), flags) ||
        CMS_final(cms.get(), in.get(), nullptr, flags) != 1) {
        return failure("CMS");
    }
    unsigned char* der = nullptr;
    const int size = i2d_CMS_ContentInfo(cms.get(), &der);
    if (size <= 0) {
        return failure("CMS");
    }
    signature_result r;
    r.status = signature_status::made;
    r.der.assign(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return r;
}

}  // namespace platform::com
