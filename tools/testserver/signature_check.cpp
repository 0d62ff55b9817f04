/*
 * Verifies Base64-encoded detached CMS signatures. The constructor loads one CA certificate into
 * an X509 store held in a private struct. verify() decodes the signature and requires detached
 * signed-data that CMS_verify accepts over the given bytes against that store. It then requires
 * exactly one signer whose subject, printed in RFC 2253 form, equals the expected identity.
 */
#include "tools/testserver/signature_check.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace qrx::testserver {
namespace {

using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using cms_ptr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;

// Strict Base64: whole groups of four, padding only at the end.
std::optional<std::string> decode_base64(const std::string& s) {
    if (s.empty() || s.size() % 4 != 0)
        return std::nullopt;
    // Padding may only be the last one or two characters, all '='. The characters before it must
    // come from the Base64 alphabet, which also rejects whitespace that EVP_DecodeBlock would
    // skip.
    const auto pad_at = s.find('=');
    if (pad_at != std::string::npos &&
        (s.size() - pad_at > 2 || s.find_first_not_of('=', pad_at) != std::string::npos))
        return std::nullopt;
    for (std::size_t i = 0; i < std::min(pad_at, s.size()); ++i) {
        const char c = s[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '/'))
            return std::nullopt;
    }
    std::string out(s.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(s.data()),
                                  static_cast<int>(s.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts three bytes per group even for padded ones, so the padding count is
    // taken off: four characters ending in "==" give 3 − 2 = 1 byte.
    out.resize(static_cast<std::size_t>(n) - (pad_at == std::string::npos ? 0 : s.size() - pad_at));
    return out;
}

std::string rfc2253(X509_NAME* name) {
    bio_ptr bio(BIO_new(BIO_s_mem()), &BIO_free);
    // ESC_MSB is removed from the flags so bytes above 127 are printed as they are instead of
    // escaped; a failure gives an empty name.
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copied into the string before the BIO, which owns the memory, is freed.
    return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

struct signature_check::store {
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> roots{X509_STORE_new(),
                                                                  &X509_STORE_free};
};

signature_check::signature_check(const std::string& ca_pem) : store_(std::make_unique<store>()) {
    // Only the first certificate in the PEM text is read; a failed store, an unreadable
    // certificate or a refused add throws.
    bio_ptr in(BIO_new_mem_buf(ca_pem.data(), static_cast<int>(ca_pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> ca(
        in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr, &X509_free);
    if (!store_->roots || !ca || X509_STORE_add_cert(store_->roots.get(), ca.get()) != 1)
        throw std::runtime_error("signature check: unreadable CA certificate");
}

signature_check::~signature_check() = default;

bool signature_check::verify(const std::string& base64, const std::string& data,
                             const std::string& identity) const {
    const std::optional<std::string> der = decode_base64(base64);
    if (!der)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(der->data());
    cms_ptr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der->size())),
                &CMS_ContentInfo_free);
    // d2i advances p past what it parsed, so trailing bytes leave p short of the end and reject
    // the signature.
    if (p != reinterpret_cast<const unsigned char*>(der->data() + der->size()))
        cms.reset();  // bytes after the signature
    bio_ptr content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), &BIO_free);
    // CMS_BINARY verifies the bytes as given, with no text canonicalisation; the content BIO
    // supplies the detached data.
    bool good = cms && content && CMS_is_detached(cms.get()) == 1 &&
                OBJ_obj2nid(CMS_get0_type(cms.get())) == NID_pkcs7_signed &&
                CMS_verify(cms.get(), nullptr, store_->roots.get(), content.get(), nullptr,
                           CMS_BINARY) == 1;
    if (good) {
        STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
        // CMS_get0_signers returns a new stack without handing over its certificates, so only the
        // stack is freed.
        good = signers != nullptr && sk_X509_num(signers) == 1 &&
               rfc2253(X509_get_subject_name(sk_X509_value(signers, 0))) == identity;
        sk_X509_free(signers);
    }
    // Clears OpenSSL's error queue on this thread so failures here leave no errors behind for
    // later calls.
    ERR_clear_error();
    return good;
}

}  // namespace qrx::testserver
