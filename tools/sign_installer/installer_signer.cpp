/*
 * Builds a detached CMS signature over an installer's bytes and appends it as a trailer. The PEM
 * inputs are wrapped in memory BIOs, and the certificate, key and optional chain are parsed first.
 * A partial SignedData is then given one SHA-256 signer, finalized over the content, encoded as
 * DER and checked against the size limit. Each OpenSSL failure goes through fail, which empties
 * the error queue.
 */
#include "tools/sign_installer/installer_signer.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>
#include <stdexcept>

#include "update/installer_signature.h"

namespace {

using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using cms_ptr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using chain_ptr = std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)>;

[[noreturn]] void fail(const std::string& step) {
    // With an empty error queue the message keeps this default text; otherwise the newest error is
    // reported.
    char text[256] = "no reason given";
    if (const unsigned long code = ERR_peek_last_error(); code != 0)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    throw std::runtime_error("installer signing: " + step + ": " + text);
}

bio_ptr text_bio(std::string_view text) {
    // BIO_new_mem_buf takes an int length, hence this limit.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::runtime_error("installer signing: more bytes than can be signed");
    bio_ptr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())), &BIO_free);
    if (!bio)
        fail("memory");
    return bio;
}

void free_chain(STACK_OF(X509) * chain) { sk_X509_pop_free(chain, X509_free); }

chain_ptr read_chain(const std::string& pem) {
    // An empty or certificate-free PEM text yields an empty stack.
    chain_ptr chain(sk_X509_new_null(), &free_chain);
    if (!chain)
        fail("memory");
    const bio_ptr bio = text_bio(pem);
    while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        // Each parsed certificate is owned by the stack once it is pushed; after a failed push it
        // is freed here before failing.
        if (sk_X509_push(chain.get(), cert) <= 0) {
            X509_free(cert);
            fail("memory");
        }
    }
    // The end of the text shows as a missing PEM start line; anything else is a broken chain.
    const unsigned long last = ERR_peek_last_error();
    if (last != 0 &&
        !(ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE))
        fail("reading the chain");
    ERR_clear_error();
    return chain;
}

}  // namespace

std::string sign_installer(std::string_view content, const installer_signer& signer) {
    // Signing an already signed file is refused, so a trailer never ends up covering another
    // trailer.
    if (installer_signature::has_trailer(content))
        throw std::runtime_error("installer signing: the installer already ends with a signature");
    // Starting from an empty queue lets read_chain's end-of-text check see only errors raised by
    // this call.
    ERR_clear_error();
    cert_ptr cert(PEM_read_bio_X509(text_bio(signer.cert_pem).get(), nullptr, nullptr, nullptr),
                  &X509_free);
    if (!cert)
        fail("reading the certificate");
    key_ptr key(PEM_read_bio_PrivateKey(text_bio(signer.key_pem).get(), nullptr, nullptr, nullptr),
                &EVP_PKEY_free);
    if (!key)
        fail("reading the key");
    const chain_ptr chain = read_chain(signer.chain_pem);

    // Binary: without it, OpenSSL signs the text with its line ends made CRLF.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    // CMS_PARTIAL keeps the structure open so the signer can be added before CMS_final reads the
    // content. CMS_DETACHED keeps the content out of the DER, which carries the chain certificates
    // and the signature.
    cms_ptr cms(CMS_sign(nullptr, nullptr, chain.get(), nullptr, flags), &CMS_ContentInfo_free);
    if (!cms)
        fail("starting the signature");
    if (!CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), flags))
        fail("adding the signer");
    const bio_ptr data = text_bio(content);
    if (CMS_final(cms.get(), data.get(), nullptr, flags) != 1)
        fail("signing");

    unsigned char* der = nullptr;
    // i2d allocates der itself; it is copied into a string and freed before the size check can
    // throw.
    const int size = i2d_CMS_ContentInfo(cms.get(), &der);
    if (size <= 0)
        fail("writing the signature");
    const std::string der_text(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    if (der_text.size() > installer_signature::max_der_size)
        throw std::runtime_error("installer signing: the signature is larger than " +
                                 std::to_string(installer_signature::max_der_size) + " bytes");
    return installer_signature::append(content, der_text);
}
