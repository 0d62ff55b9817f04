// The installer the download server serves, in the forms the updater's tests ask for: signed by
// the test publisher, as given, tampered with after signing, or signed by a signer the updater
// must refuse.
#pragma once

#include "tools/sign_installer/installer_signer.h"
#include "tools/testserver/cert_authority.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace qrx::testserver {

enum class installer_variant {
    signed_by_publisher,  // "signed": what the updater accepts
    unsigned_file,        // "unsigned": the file as given
    tampered,             // "tampered": signed, then one byte of the installer changed
    foreign,              // "foreign": the publisher's subject, from a CA nobody trusts
    tls_ca,               // "tls_ca": the publisher's subject, from the CA that TLS trusts
    other_publisher,      // "other_publisher": the code-signing CA, another subject and key
    no_usage,             // "no_usage": the publisher's subject without the code-signing usage
    ca_no_usage,          // "ca_no_usage": the publisher, under an intermediate of the
                          // code-signing CA that may certify servers only
};

// The variant of a "variant" query value; nullopt for an unknown one.
std::optional<installer_variant> parse_installer_variant(const std::string& name);

class installer_variants {
public:
    // publisher: signing_ca's code-signing certificate and key; the other signers are made here,
    // from signing_ca, from ca (the CA that TLS trusts) or from a CA of their own.
    installer_variants(std::string installer, const cert_authority& ca,
                       const cert_authority& signing_ca, installer_signer publisher);

    // The installer in that form, signed when first asked for.
    std::string get(installer_variant variant);

private:
    std::string installer_;
    std::map<installer_variant, installer_signer> signers_;
    std::mutex mutex_;
    std::map<installer_variant, std::string> made_;
};

}  // namespace qrx::testserver
