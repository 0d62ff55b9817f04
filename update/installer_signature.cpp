/*
 * Verifies the signature trailer of a downloaded installer, and builds signed files in that
 * layout. check clears OpenSSL's error queue around evaluate, which takes the trailer off the end
 * and parses the DER as a detached CMS SignedData with one signer. evaluate then verifies that
 * signature over the bytes before the DER, checks the signer's chain against the anchors file
 * alone, checks the code-signing usages, and compares the signer with the publisher.
 * check_descriptor maps a regular file and hands its bytes to check, and each refusal leaving
 * check or check_descriptor is logged once.
 */
#include "update/installer_signature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cctype>
#include <cstring>
#include <memory>

#include "qrx_client/foundation/component/log_handle.h"

namespace {

using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;
using bio_chain_ptr = std::unique_ptr<BIO, decltype(&BIO_free_all)>;
using cms_ptr = std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)>;
using store_ptr = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using store_ctx_ptr = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// A stack that owns its certificates, and one that only points at certificates owned elsewhere.
void free_certs(STACK_OF(X509) * certs) { sk_X509_pop_free(certs, X509_free); }
// CMS_get0_signers lends certificates still owned by the CMS structure, so only the stack is freed
// here, while CMS_get1_certs gives references that free_certs drops.
void free_signers(STACK_OF(X509) * signers) { sk_X509_free(signers); }
using certs_ptr = std::unique_ptr<STACK_OF(X509), decltype(&free_certs)>;

// Builds a failing verdict; the helpers return {} (refusal none, empty reason) when their check
// passes.
signature_verdict refuse(signature_refusal refusal, std::string reason) {
    return {refusal, std::move(reason)};
}

// Only refusals are logged, at error level, and the verdict is handed back unchanged so a return
// can be wrapped in it.
signature_verdict logged(signature_verdict verdict) {
    if (!verdict.passed())
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "installer signature refused: %s", verdict.reason.c_str());
    return verdict;
}

// OpenSSL's queued errors as one text, emptying the queue.
std::string take_openssl_errors() {
    std::string text;
    const char* data = nullptr;
    int flags = 0;
    // ERR_get_error_all returns 0 once the queue is empty, which ends the loop; data and flags
    // describe the extra text attached to that one error.
    while (const unsigned long code = ERR_get_error_all(nullptr, nullptr, nullptr, &data, &flags)) {
        const char* reason = ERR_reason_error_string(code);
        if (!text.empty())
            text += "; ";
        // An error code with no registered reason string is shown by its number.
        text += reason != nullptr ? reason : "OpenSSL error " + std::to_string(code);
        if ((flags & ERR_TXT_STRING) != 0 && data != nullptr && *data != '\0')
            text += std::string(" (") + data + ")";
    }
    // An empty queue still gives the refusal text something to print.
    return text.empty() ? "no reason given" : text;
}

// Reads the bytes most significant first, so the bytes 00 00 00 00 00 00 01 00 give 256; only the
// eight-byte length field is passed, which fits the 64-bit value exactly.
std::uint64_t big_endian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (const char c : bytes)
        value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// Gives the subject in RFC 2253 one-line form, the form a subject publisher setting is compared
// against; a failed print gives an empty text, which cannot equal the non-empty publisher.
std::string subject_text(X509* cert) {
    bio_ptr bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, XN_FLAG_RFC2253) < 0)
        return {};
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The memory BIO's text is taken by its size, not up to a terminator.
    return std::string(data, static_cast<std::size_t>(size));
}

// i2d_PUBKEY allocates der when it starts null; the SubjectPublicKeyInfo DER is hashed by
// fingerprint_of, the same function that makes a publisher setting, so both sides have the same
// form.
std::string public_key_fingerprint(X509* cert) {
    unsigned char* der = nullptr;
    const int size = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
    if (size <= 0)
        return {};
    std::string fingerprint = installer_signature::fingerprint_of(
        std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size)));
    // der came from OpenSSL, so it goes back through OPENSSL_free once the fingerprint text is
    // built.
    OPENSSL_free(der);
    return fingerprint;
}

// Lets the setting's hex digits be written in either case; the lengths are compared first, so a
// shortened fingerprint never passes.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The publisher setting chooses the test: a value starting with fingerprint_prefix is compared
// with the signer's key fingerprint, and any other value with the signer's subject, byte for byte.
signature_verdict check_publisher(X509* signer, const std::string& publisher) {
    // An empty setting refuses every installer rather than accepting any signer.
    if (publisher.empty())
        return refuse(signature_refusal::other_publisher, "no installer publisher is configured");
    const std::string subject = subject_text(signer);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    if (publisher.rfind(installer_signature::fingerprint_prefix, 0) == 0) {
        const std::string fingerprint = public_key_fingerprint(signer);
        // A key that cannot be encoded gives an empty fingerprint and is refused.
        if (fingerprint.empty() || !equal_ignoring_case(fingerprint, publisher))
            return refuse(signature_refusal::other_publisher,
                          "the key of the signer \"" + subject + "\" (" + fingerprint +
                              ") is not the publisher's key " + publisher);
        return {};
    }
    if (subject != publisher)
        return refuse(signature_refusal::other_publisher,
                      "the signer \"" + subject + "\" is not the publisher \"" + publisher + "\"");
    return {};
}

// The anchors alone: never the default paths, so a root added for TLS (a company's inspection
// CA, say) cannot vouch for an installer.
store_ptr anchor_store(const std::string& anchors) {
    // Any failure, an empty anchors path included, gives a null store, which check_chain reports
    // as no_anchors.
    store_ptr store(X509_STORE_new(), &X509_STORE_free);
    if (!store || anchors.empty() || X509_STORE_load_file(store.get(), anchors.c_str()) != 1)
        return store_ptr(nullptr, &X509_STORE_free);
    return store;
}

// Whether a CA may vouch for code signing: one without extended key usages is not limited.
bool certifies_code_signing(X509* ca) {
    // EXFLAG_XKUSAGE is set only when the certificate has an extended key usage extension; with
    // one, that extension must list code signing or anyExtendedKeyUsage.
    return (X509_get_extension_flags(ca) & EXFLAG_XKUSAGE) == 0 ||
           (X509_get_extended_key_usage(ca) & (XKU_CODE_SIGN | XKU_ANYEKU)) != 0;
}

// The signer's chain, built from the anchors alone; the certificates the signature carries
// serve only as intermediates. OpenSSL has no code-signing purpose (and S/MIME signing, which
// CMS would apply, refuses code-signing certificates), so the chain is verified for no
// purpose and the usages are checked on the chain it built.
signature_verdict check_chain(X509* signer, STACK_OF(X509) * carried, const std::string& anchors) {
    // The store is built again on each check, so a changed anchors file is read at the next check.
    const store_ptr store = anchor_store(anchors);
    if (!store)
        return refuse(
            signature_refusal::no_anchors,
            "the installer anchors \"" + anchors + "\" cannot be read: " + take_openssl_errors());
    store_ctx_ptr context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    // The carried certificates go in as untrusted ones: they can link the signer to an anchor but
    // do not become anchors themselves.
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), signer, carried) != 1)
        return refuse(signature_refusal::unreadable,
                      "cannot prepare the check: " + take_openssl_errors());
    // No purpose is set on the context, so this checks the chain's signatures and validity, and
    // the usages are checked on the result below.
    if (X509_verify_cert(context.get()) != 1)
        return refuse(signature_refusal::untrusted_chain,
                      "the signer's certificate does not chain to an installer anchor: " +
                          std::string(X509_verify_cert_error_string(
                              X509_STORE_CTX_get_error(context.get()))));
    // Index 0 is the signer itself; every later entry, the anchor included, must be allowed to
    // certify code signing.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get());
    for (int i = 1; i < sk_X509_num(chain); ++i) {
        X509* ca = sk_X509_value(chain, i);
        if (!certifies_code_signing(ca))
            return refuse(signature_refusal::ca_not_for_code,
                          "the CA \"" + subject_text(ca) +
                              "\" in the signer's chain may not certify code signing");
    }
    return {};
}

}  // namespace

// Lays out content, der, the DER length in length_size big-endian bytes, then magic; a 300-byte
// der gives the length bytes 00 00 00 00 00 00 01 2C.
std::string installer_signature::append(std::string_view content, std::string_view der) {
    std::string file;
    file.reserve(content.size() + der.size() + trailer_size);
    file.append(content);
    file.append(der);
    // shift runs 56, 48 and on down to 0, so the most significant byte is written first, as
    // big_endian reads it in evaluate.
    for (int shift = 8 * (length_size - 1); shift >= 0; shift -= 8)
        file.push_back(static_cast<char>((static_cast<std::uint64_t>(der.size()) >> shift) & 0xFF));
    file.append(magic);
    return file;
}

bool installer_signature::has_trailer(std::string_view file) {
    // Only the last eight bytes are compared; a matching tail says nothing about the length field
    // or the DER.
    return file.size() >= magic.size() && file.substr(file.size() - magic.size()) == magic;
}

// Hashes with SHA-256 and writes fingerprint_prefix, then two lowercase hex digits per byte, high
// nibble first, so 32 bytes give "sha256:" followed by 64 digits; a failed digest gives an empty
// text.
std::string installer_signature::fingerprint_of(std::string_view public_key_der) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digest_size = 0;
    if (EVP_Digest(public_key_der.data(), public_key_der.size(), digest, &digest_size, EVP_sha256(),
                   nullptr) != 1)
        return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string text(fingerprint_prefix);
    for (unsigned int i = 0; i < digest_size; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

// Both settings are kept as given; an empty publisher or anchors path is refused only when a file
// is checked.
installer_signature::installer_signature(std::string publisher, std::string anchors)
    : publisher_(std::move(publisher)), anchors_(std::move(anchors)) {}

signature_verdict installer_signature::check(std::string_view file) const {
    // Clearing before evaluate keeps errors left by earlier OpenSSL use out of the reasons, and
    // clearing after leaves none of this check's errors to later callers.
    ERR_clear_error();
    signature_verdict verdict = evaluate(file);
    ERR_clear_error();
    return logged(std::move(verdict));
}

signature_verdict installer_signature::check_descriptor(int fd) const {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return logged(refuse(signature_refusal::unreadable,
                             std::string("cannot read the installer: ") + std::strerror(errno)));
    // Only regular files are mapped; a pipe or device has no size that a mapping could cover.
    if (!S_ISREG(info.st_mode))
        return logged(refuse(signature_refusal::unreadable, "the installer is not a regular file"));
    // mmap refuses a zero length, so an empty file goes straight to check, which refuses it as
    // shorter than a trailer.
    if (info.st_size == 0)
        return check({});
    const auto size = static_cast<std::size_t>(info.st_size);
    // The bytes are read through fd itself, not by path, so the check covers the file the caller
    // opened.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED)
        return logged(refuse(signature_refusal::unreadable,
                             std::string("cannot read the installer: ") + std::strerror(errno)));
    signature_verdict verdict = check(std::string_view(static_cast<const char*>(mapped), size));
    // The verdict holds its own reason text, so unmapping after check leaves nothing pointing into
    // the mapping.
    munmap(mapped, size);
    return verdict;
}

signature_verdict installer_signature::evaluate(std::string_view file) const {
    // With length_size and magic both 8, any file under 16 bytes is refused here.
    if (file.size() < trailer_size)
        return refuse(signature_refusal::no_trailer, "the file (" + std::to_string(file.size()) +
                                                         " bytes) is shorter than a signature "
                                                         "trailer");
    if (!has_trailer(file))
        return refuse(signature_refusal::no_trailer, "the file does not end with a signature");
    // The length field is the 8 bytes just before the magic.
    const std::uint64_t der_size = big_endian(file.substr(file.size() - trailer_size, length_size));
    const std::size_t room = file.size() - trailer_size;
    if (der_size == 0)
        return refuse(signature_refusal::bad_length, "the signature length is 0");
    if (der_size > max_der_size)
        return refuse(signature_refusal::bad_length, "the signature length " +
                                                         std::to_string(der_size) + " is over " +
                                                         std::to_string(max_der_size) + " bytes");
    // This test comes before the subtraction below, so room - der_size cannot wrap.
    if (der_size > room)
        return refuse(signature_refusal::bad_length, "the signature length " +
                                                         std::to_string(der_size) +
                                                         " reaches before the start of the file");
    // A 1000-byte file with a 200-byte DER has room 984, so content is bytes 0 to 783 and the DER
    // is bytes 784 to 983.
    const std::string_view content = file.substr(0, room - der_size);
    const std::string_view der = file.substr(room - der_size, der_size);
    // BIO_new_mem_buf below takes an int length, so larger content is refused here rather than cut
    // by the cast.
    if (content.size() > static_cast<std::size_t>(INT_MAX))
        return refuse(signature_refusal::too_large,
                      "the installer (" + std::to_string(content.size()) +
                          " bytes) is larger than a signature check can take");

    // d2i moves cursor past what it parsed, which the test below compares with the end of the DER.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.data());
    cms_ptr cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())),
                &CMS_ContentInfo_free);
    if (!cms)
        return refuse(signature_refusal::not_cms,
                      "the signature is not CMS in DER: " + take_openssl_errors());
    // Trailing bytes are refused, so the DER region holds exactly one structure.
    if (cursor != reinterpret_cast<const unsigned char*>(der.data() + der.size()))
        return refuse(signature_refusal::not_cms,
                      "the signature has bytes after its CMS structure");
    if (OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return refuse(signature_refusal::not_cms, "the signature is not a CMS SignedData");
    // A SignedData that held its own content would have that content verified instead of the
    // installer bytes.
    if (CMS_is_detached(cms.get()) != 1)
        return refuse(signature_refusal::embedded_content,
                      "the signature carries content of its own instead of signing the installer");
    // The count comes from the SignerInfos before any verification, so two signers are refused
    // even if one of them would verify.
    const int signers = sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get()));
    if (signers != 1)
        return refuse(signature_refusal::signer_count,
                      "the signature has " + std::to_string(signers) + " signers, not one");

    // The content reaches CMS_verify through a pass-through filter: handed a memory BIO, OpenSSL
    // 3.0 copies it and loses the copy when the SignedData names a digest it does not know.
    BIO* memory = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    BIO* filter = BIO_new(BIO_f_null());
    // data owns whichever BIOs were made, since BIO_push with a null memory returns filter alone,
    // so the early return below frees them.
    const bio_chain_ptr data(filter != nullptr ? BIO_push(filter, memory) : memory, &BIO_free_all);
    if (memory == nullptr || filter == nullptr)
        return refuse(signature_refusal::unreadable,
                      "cannot prepare the check: " + take_openssl_errors());
    // The signature first, against the certificate it names; the chain of that certificate is
    // checked against the anchors below.
    if (CMS_verify(cms.get(), nullptr, nullptr, data.get(), nullptr,
                   CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return refuse(signature_refusal::bad_signature,
                      "the signature does not match the installer: " + take_openssl_errors());

    // The signer certificates are those that the successful CMS_verify above matched; the stack
    // borrows them from cms, so free_signers frees only the stack.
    const certs_ptr found(CMS_get0_signers(cms.get()), &free_signers);
    X509* signer = sk_X509_num(found.get()) == 1 ? sk_X509_value(found.get(), 0) : nullptr;
    if (signer == nullptr)
        return refuse(signature_refusal::signer_count, "the signer's certificate is missing");
    // The carried certificates come with references of their own, which free_certs releases after
    // the chain check.
    const certs_ptr carried(CMS_get1_certs(cms.get()), &free_certs);
    if (signature_verdict chain = check_chain(signer, carried.get(), anchors_); !chain.passed())
        return chain;
    // Unlike a CA, the signer must have the extension and code signing in it: no extension, or
    // anyExtendedKeyUsage alone, is refused.
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_CODE_SIGN) == 0)
        return refuse(signature_refusal::no_code_signing,
                      "the signer \"" + subject_text(signer) +
                          "\" is not allowed to sign code (no code-signing usage)");
    // The publisher is compared last, so other_publisher is reported only for a signature that
    // passed every earlier check.
    return check_publisher(signer, publisher_);
}
