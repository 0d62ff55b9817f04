#pragma once

// The installer's signature, which the updater checks before it starts a downloaded installer.
// The signature travels inside the downloaded file, so that one download brings both:
//
//   installer bytes | signature DER | DER length (8 bytes, big-endian) | magic (8 bytes)
//
// The DER is a CMS SignedData, detached (it carries no content of its own), with one signer,
// whose SHA-256 signature covers exactly the installer bytes, in binary (no line ends are
// translated). A file passes only when that trailer is well formed, the signature covers the
// bytes before it, the signer's chain ends at one of the installer anchors (a PEM file of CA
// certificates of their own: the roots that TLS trusts play no part), every CA of that chain
// may certify code signing (one that names extended key usages names code signing among them),
// the signer carries the code-signing extended key usage, and the signer is the configured
// publisher. Every refusal is logged with its reason.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class signature_refusal {
    none,
    no_trailer,        // shorter than a trailer, or no magic at the very end
    bad_length,        // the DER length is 0, over max_der_size, or reaches before the start
    too_large,         // more installer bytes than one check can take
    not_cms,           // the DER is not exactly one CMS SignedData
    embedded_content,  // the SignedData carries content instead of pointing at the installer
    signer_count,      // not exactly one signer
    bad_signature,     // the signature does not cover the bytes before the trailer
    no_anchors,        // the installer anchors could not be read
    untrusted_chain,   // the signer's chain does not end at an anchor, or is out of date
    ca_not_for_code,   // a CA of the chain may not certify code signing
    no_code_signing,   // the signer lacks the code-signing extended key usage
    other_publisher,   // the signer is not the configured publisher (or none is configured)
    unreadable,        // the file could not be read
};

struct signature_verdict {
    signature_refusal refusal = signature_refusal::none;
    std::string reason;  // what was wrong, as logged; empty when the file passed
    bool passed() const { return refusal == signature_refusal::none; }
};

class installer_signature {
public:
    static constexpr std::string_view magic{"QRXSIG01", 8};
    static constexpr std::size_t length_size = 8;
    static constexpr std::size_t trailer_size = length_size + magic.size();
    static constexpr std::size_t max_der_size = 64 * 1024;
    // The prefix of the fingerprint form of the publisher setting.
    static constexpr std::string_view fingerprint_prefix{"sha256:"};
    // The installer anchors shipped beside the updater, when no setting names others.
    static constexpr const char* anchors_file_name = "installer_ca.pem";

    // The signed file: content followed by the trailer that holds der.
    static std::string append(std::string_view content, std::string_view der);
    // Whether the file ends with the magic, as a signed file does.
    static bool has_trailer(std::string_view file);
    // The fingerprint form of the publisher setting for a public key (SubjectPublicKeyInfo DER).
    static std::string fingerprint_of(std::string_view public_key_der);

    // publisher: the signer's subject as OpenSSL writes it in RFC 2253 one-line form, compared
    // exactly, or fingerprint_prefix followed by the hex SHA-256 of the signer's public key.
    // anchors: the PEM file of the CA certificates an installer's chain must end at.
    installer_signature(std::string publisher, std::string anchors);

    // Checks a whole signed file held in memory.
    signature_verdict check(std::string_view file) const;
    // Checks the regular file open for reading at fd, reading it through that descriptor.
    signature_verdict check_descriptor(int fd) const;

private:
    signature_verdict evaluate(std::string_view file) const;

    std::string publisher_;
    std::string anchors_;
};
