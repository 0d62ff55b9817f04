/*
 * Provides the updater tests' helpers for writing, listing and polling files, and builds CMS
 * SignedData in DER through OpenSSL. Each OpenSSL object sits in a unique_ptr whose deleter calls
 * the matching free function. cms_der parses each signer's PEM certificate and key and adds them
 * to a partial CMS structure, then streams the content in and serialises the result. The
 * signing_test constructor writes the test CA's certificate to a file before it points
 * SSL_CERT_FILE at that file.
 */
#include "tests/update/signing_fixture.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "qrx_client/foundation/texts/server_defaults.h"

namespace update_testing {

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// directory_iterator yields entries in no set order, so sorting makes the list comparable; an
// empty folder gives an empty list and a missing one makes the iterator throw.
std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string wait_for_file(const std::filesystem::path& path) {
    for (int i = 0; i < 2000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(path);
}

installer_signer signer_of(const qrx::testserver::issued_cert& cert) {
    return {cert.cert_pem, cert.key_pem, {}};
}

namespace {

template <typename T, void (*Free)(T*)>
struct openssl_deleter {
    void operator()(T* p) const { Free(p); }
};
using bio_ptr = std::unique_ptr<BIO, openssl_deleter<BIO, BIO_free_all>>;
using cert_ptr = std::unique_ptr<X509, openssl_deleter<X509, X509_free>>;
using key_ptr = std::unique_ptr<EVP_PKEY, openssl_deleter<EVP_PKEY, EVP_PKEY_free>>;
using cms_ptr =
    std::unique_ptr<CMS_ContentInfo, openssl_deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;

// BIO_new_mem_buf makes a read-only BIO over the string's own bytes, so the string must outlive
// the BIO; every caller here drops it at the end of one full expression.
bio_ptr text_bio(const std::string& text) {
    return bio_ptr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

}  // namespace

std::string cms_der(const std::string& content, const std::vector<installer_signer>& signers,
                    bool detached) {
    // CMS_PARTIAL lets CMS_sign return a structure with no signer yet, so signers can be added one
    // by one; CMS_BINARY keeps the content's line endings untranslated.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL | (detached ? CMS_DETACHED : 0);
    cms_ptr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!cms)
        throw std::runtime_error("CMS_sign");
    for (const installer_signer& signer : signers) {
        const cert_ptr cert(
            PEM_read_bio_X509(text_bio(signer.cert_pem).get(), nullptr, nullptr, nullptr));
        const key_ptr key(
            PEM_read_bio_PrivateKey(text_bio(signer.key_pem).get(), nullptr, nullptr, nullptr));
        // The add1 call takes its own references to the certificate and key, so the unique_ptrs
        // may free theirs at the end of each pass.
        if (!cert || !key ||
            !CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), flags))
            throw std::runtime_error("CMS_add1_signer");
    }
    if (CMS_final(cms.get(), text_bio(content).get(), nullptr, flags) != 1)
        throw std::runtime_error("CMS_final");
    unsigned char* der = nullptr;
    const int size = i2d_CMS_ContentInfo(cms.get(), &der);
    std::string text(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size));
    OPENSSL_free(der);
    return text;
}

// ca_file and publisher can use pki_folder and ca here because those members are declared, and
// therefore constructed, before them.
signing_test::signing_test()
    : ca_file(pki_folder.path() / "ca.pem"),
      publisher(signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT))) {
    write_file(ca_file, ca.cert_pem());
    trust = std::make_unique<scoped_env>("SSL_CERT_FILE", ca_file.string());
    // The path lies inside the temporary folder and nothing creates it, so no certificate folder
    // adds roots to OpenSSL's default lookup.
    no_root_folder =
        std::make_unique<scoped_env>("SSL_CERT_DIR", (pki_folder.path() / "none").string());
}

}  // namespace update_testing
