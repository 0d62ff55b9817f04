/*
 * Lists the PKCS#12 files of a folder. For each file whose certificate can be read without the
 * passphrase, it records the path, the subject as GBK text and whether the current time lies
 * within the certificate's dates. read_certificate_folder collects and sorts the regular files,
 * and OpenSSL parses each one. readable_certificate then picks the certificate out of the
 * unencrypted safes, rfc2253_subject formats its subject and validity_of compares its dates with
 * now. A file that fails at any step is skipped.
 */
#include "platform/com/certificate_folder.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/base/folders.h"
#include "platform/base/text_convert.h"

namespace platform::com {
namespace {

using p12_ptr = std::unique_ptr<PKCS12, decltype(&PKCS12_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;

struct authsafes_free {
    void operator()(STACK_OF(PKCS7) * s) const { sk_PKCS7_pop_free(s, PKCS7_free); }
};
struct bags_free {
    void operator()(STACK_OF(PKCS12_SAFEBAG) * s) const {
        sk_PKCS12_SAFEBAG_pop_free(s, PKCS12_SAFEBAG_free);
    }
};

// The certificate of the key: the certificate bag that carries a local key id, else the first
// one, among the bags stored in the clear.
cert_ptr readable_certificate(PKCS12* p12) {
    // Null when the file's safes cannot be unpacked; the caller then skips the file.
    std::unique_ptr<STACK_OF(PKCS7), authsafes_free> safes(PKCS12_unpack_authsafes(p12));
    if (!safes) {
        return cert_ptr(nullptr, &X509_free);
    }
    cert_ptr first(nullptr, &X509_free);
    for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes.get(), i);
        if (OBJ_obj2nid(safe->type) != NID_pkcs7_data) {
            continue;  // sealed with the passphrase
        }
        std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), bags_free> bags(PKCS12_unpack_p7data(safe));
        for (int b = 0; bags && b < sk_PKCS12_SAFEBAG_num(bags.get()); ++b) {
            const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags.get(), b);
            if (PKCS12_SAFEBAG_get_nid(bag) != NID_certBag ||
                PKCS12_SAFEBAG_get_bag_nid(bag) != NID_x509Certificate) {
                continue;
            }
            cert_ptr cert(PKCS12_SAFEBAG_get1_cert(bag), &X509_free);
            // A local key id ties the certificate to the private key, so that certificate wins at
            // once and any saved first one is freed. When no bag has the id, the first certificate
            // bag found is kept.
            if (cert && PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID) != nullptr) {
                return cert;
            }
            if (cert && !first) {
                first = std::move(cert);
            }
        }
    }
    return first;
}

std::string rfc2253_subject(X509* cert) {
    bio_ptr bio(BIO_new(BIO_s_mem()), &BIO_free);
    // RFC 2253 with the characters of the name kept as UTF-8 rather than escaped.
    const unsigned long flags = XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB;
    // A failed print, or an empty subject, gives an empty string, which the caller treats as
    // unreadable.
    if (!bio || X509_NAME_print_ex(bio.get(), X509_get_subject_name(cert), 0, flags) < 0) {
        return {};
    }
    char* data = nullptr;
    // The memory BIO's text has no terminating NUL, so its size bounds the view.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return convert_text(std::string_view(data, static_cast<std::size_t>(size)), text_charset::utf8,
                        text_charset::gbk);
}

certificate_validity validity_of(X509* cert) {
    // X509_cmp_current_time gives a negative value for a time before now, a positive one after it
    // and 0 when it cannot compare. So a start date it cannot compare counts as not yet valid, and
    // such an end date counts as expired.
    if (X509_cmp_current_time(X509_get0_notBefore(cert)) >= 0) {
        return certificate_validity::not_yet_valid;
    }
    if (X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0) {
        return certificate_validity::expired;
    }
    return certificate_validity::valid;
}

}  // namespace

std::string default_certificate_folder() { return user_config_folder() + "certs/"; }

std::vector<stored_certificate> read_certificate_folder(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // A missing or unreadable folder sets `error` and ends the listing, so the result is empty. An
    // error while checking one entry also ends it there.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error)) {
            files.push_back(it->path());
        }
    }
    // Sorting the paths gives the name order the picker later shows, e.g. a.p12 before b.p12.
    std::sort(files.begin(), files.end());
    std::vector<stored_certificate> found;
    for (const auto& file : files) {
        bio_ptr in(BIO_new_file(file.c_str(), "rb"), &BIO_free);
        p12_ptr p12(in ? d2i_PKCS12_bio(in.get(), nullptr) : nullptr, &PKCS12_free);
        const cert_ptr cert = p12 ? readable_certificate(p12.get()) : cert_ptr(nullptr, &X509_free);
        if (!cert) {
            continue;
        }
        std::string subject = rfc2253_subject(cert.get());
        if (!subject.empty()) {
            found.push_back({file.string(), std::move(subject), validity_of(cert.get())});
        }
    }
    // Files that are no certificates leave their reasons in the thread's queue.
    ERR_clear_error();
    return found;
}

}  // namespace platform::com
