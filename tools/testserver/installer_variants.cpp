/*
 * Maps "variant" query names to installer forms, and at construction builds one signer for each
 * form that needs a signature. get signs the installer for a form on the first call, corrupts it
 * afterwards for the tampered form, and caches the result under a mutex, so later calls return the
 * same bytes.
 */
#include "tools/testserver/installer_variants.h"

#include "qrx_client/foundation/texts/server_defaults.h"

namespace qrx::testserver {
namespace {

// A signer with the issued certificate and key and an empty chain.
installer_signer signer_of(const issued_cert& cert) { return {cert.cert_pem, cert.key_pem, {}}; }

}  // namespace

std::optional<installer_variant> parse_installer_variant(const std::string& name) {
    static const std::map<std::string, installer_variant> names{
        {"signed", installer_variant::signed_by_publisher},
        {"unsigned", installer_variant::unsigned_file},
        {"tampered", installer_variant::tampered},
        {"foreign", installer_variant::foreign},
        {"tls_ca", installer_variant::tls_ca},
        {"other_publisher", installer_variant::other_publisher},
        {"no_usage", installer_variant::no_usage},
        {"ca_no_usage", installer_variant::ca_no_usage},
    };
    const auto it = names.find(name);
    return it == names.end() ? std::nullopt : std::optional(it->second);
}

installer_variants::installer_variants(std::string installer, const cert_authority& ca,
                                       const cert_authority& signing_ca, installer_signer publisher)
    : installer_(std::move(installer)) {
    // A CA created here and used by nothing else, so the foreign signer chains to no anchor the
    // updater holds.
    const cert_authority stranger("qrx foreign CA");
    signers_[installer_variant::signed_by_publisher] = publisher;
    // tampered signs exactly as signed_by_publisher does; the difference is the byte changed in
    // get after signing.
    signers_[installer_variant::tampered] = std::move(publisher);
    signers_[installer_variant::foreign] =
        signer_of(stranger.issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    signers_[installer_variant::tls_ca] =
        signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    signers_[installer_variant::other_publisher] = signer_of(
        signing_ca.issue_code_signer("CN=Other Software Code Signing,O=Other Software,C=CN"));
    code_signer_options without_usage;
    // Clearing extended_usage issues the certificate without the code-signing extended usage,
    // while keeping the publisher's subject.
    without_usage.extended_usage.clear();
    signers_[installer_variant::no_usage] =
        signer_of(signing_ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT, without_usage));
    // The intermediate's own usage is limited to serverAuth. Its certificate goes into chain_pem
    // so the signature carries the intermediate along with the leaf.
    const auto server_only = signing_ca.issue_intermediate("qrx server-only CA", "serverAuth");
    installer_signer under_server_only =
        signer_of(server_only->issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    under_server_only.chain_pem = server_only->cert_pem();
    signers_[installer_variant::ca_no_usage] = std::move(under_server_only);
}

std::string installer_variants::get(installer_variant variant) {
    // The unsigned form needs no signing and no cache, so it is returned without taking the lock.
    if (variant == installer_variant::unsigned_file)
        return installer_;
    // The lock guards made_ and keeps two concurrent first calls from signing the same form twice.
    std::lock_guard lock(mutex_);
    auto made = made_.find(variant);
    if (made == made_.end()) {
        std::string file = sign_installer(installer_, signers_.at(variant));
        // For a 1000-byte installer, byte 500 has its lowest bit flipped. An empty installer gets
        // a zero byte put in front instead, since it has no byte to flip.
        if (variant == installer_variant::tampered) {
            // One byte of the installer itself; an empty one gains a byte.
            if (installer_.empty())
                file.insert(file.begin(), '\0');
            else
                file[installer_.size() / 2] ^= 0x01;
        }
        made = made_.emplace(variant, std::move(file)).first;
    }
    // The cached text is returned by value, so callers get their own copy.
    return made->second;
}

}  // namespace qrx::testserver
