// The installer signature: only a correct signature by the configured publisher, chaining to an
// installer anchor through CAs that may certify code signing, passes; every malformed or foreign
// file is refused with its reason, logged.
#include <fcntl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <functional>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "tests/update/signing_fixture.h"
#include "update/installer_signature.h"

namespace update_testing {
namespace {

using qrx::testserver::code_signer_options;

// The trailer's length field rewritten to value.
std::string with_length(std::string file, std::uint64_t value) {
    // The trailer sits at the end of the file and starts with the length field; value is written
    // big-endian into its length_size bytes, so with value 0x0102 the last two of those bytes
    // become 0x01 and 0x02 and the rest 0.
    const std::size_t at = file.size() - installer_signature::trailer_size;
    for (std::size_t i = 0; i < installer_signature::length_size; ++i)
        file[at + i] =
            static_cast<char>((value >> (8 * (installer_signature::length_size - 1 - i))) & 0xFF);
    return file;
}

// Flips the lowest bit of the byte at position at; the copy is changed, not the caller's string.
std::string flipped(std::string file, std::size_t at) {
    file[at] ^= 0x01;
    return file;
}

// A text with line ends, so that a signer or checker that translates them would show it.
const std::string content = "#!/bin/sh\necho installing\nexit 0\n";

// Uses the signing fixture's ca, publisher, ca_file and pki_folder.
class InstallerSignature : public signing_test {};

TEST_F(InstallerSignature, OnlyACorrectSignatureByThePublisherPasses) {
    using refusal = signature_refusal;
    const std::string good = sign(content);
    // A signed file is the content, then the DER signature, then the trailer, so the DER is what
    // remains between the 33-byte content and the trailer.
    const std::size_t der_size = good.size() - content.size() - installer_signature::trailer_size;
    const std::size_t der_end = good.size() - installer_signature::trailer_size;
    // Options for code signers: one expired, one with serverAuth as its only extended usage, one
    // with no extended usage at all.
    code_signer_options expired;
    expired.expired = true;
    code_signer_options server_usage;
    server_usage.extended_usage = "serverAuth";
    code_signer_options no_usage;
    no_usage.extended_usage.clear();
    // A separate CA that is not among the anchors, for the untrusted case.
    const qrx::testserver::cert_authority stranger("qrx stranger CA");
    const auto intermediate = ca.issue_intermediate("qrx intermediate CA");
    const auto code_intermediate = ca.issue_intermediate("qrx code CA", "codeSigning");
    // A signer under an intermediate allowed for code signing, carrying that intermediate's
    // certificate as its chain.
    installer_signer via_code_intermediate =
        signer_of(code_intermediate->issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    via_code_intermediate.chain_pem = code_intermediate->cert_pem();
    // An intermediate limited to serverAuth, whose signer is expected to give ca_not_for_code.
    const auto server_intermediate = ca.issue_intermediate("qrx server CA", "serverAuth");
    installer_signer via_server_intermediate =
        signer_of(server_intermediate->issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    via_server_intermediate.chain_pem = server_intermediate->cert_pem();
    installer_signer via_intermediate =
        signer_of(intermediate->issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    // Signed before chain_pem is set, so this file lacks the intermediate; the same signer then
    // carries it for the passing case.
    const std::string without_chain = sign_installer(content, via_intermediate);
    via_intermediate.chain_pem = intermediate->cert_pem();
    // 70000 bytes of content leave room before the trailer for a 65537-byte signature, so that
    // case fails on size alone, not on reaching past the file's start.
    const std::string big_content(70000, 'x');
    std::string crlf = content;
    // Inserts '\r' before each '\n' and resumes two past it, beyond the new pair; the first
    // newline at 9 moves to 10 and the search restarts at 11.
    for (std::size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
        crlf.insert(at, 1, '\r');

    // The good DER, lifted out with substr, is reused on other content or padded with one zero
    // byte, so only the surrounding bytes differ from a passing file.
    const struct {
        const char* name;
        std::string file;
        refusal expected;
    } cases[] = {
        {"signed by the publisher", good, refusal::none},
        {"signed through an intermediate carried along", sign_installer(content, via_intermediate),
         refusal::none},
        {"signed through an intermediate for code signing",
         sign_installer(content, via_code_intermediate), refusal::none},
        {"signed by the publisher, empty installer", sign(""), refusal::none},
        {"empty file", "", refusal::no_trailer},
        {"under 16 bytes", std::string(installer_signature::magic) + "1234567",
         refusal::no_trailer},
        {"unsigned", content, refusal::no_trailer},
        {"bytes after the magic", good + "x", refusal::no_trailer},
        {"length 0", installer_signature::append(content, ""), refusal::bad_length},
        {"length past the start", with_length(good, good.size() - 15), refusal::bad_length},
        {"length over 64 KiB", installer_signature::append(big_content, std::string(65537, 'd')),
         refusal::bad_length},
        {"DER not CMS", installer_signature::append(content, "\x30\x03\x02\x01\x05"),
         refusal::not_cms},
        {"bytes after the DER",
         installer_signature::append(content,
                                     good.substr(content.size(), der_size) + std::string(1, '\0')),
         refusal::not_cms},
        {"embedded content",
         installer_signature::append(content, cms_der(content, {publisher}, false)),
         refusal::embedded_content},
        {"two signers",
         installer_signature::append(
             content,
             cms_der(content,
                     {publisher, signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT))},
                     true)),
         refusal::signer_count},
        {"a content byte flipped", flipped(good, 12), refusal::bad_signature},
        {"the last DER byte flipped", flipped(good, der_end - 1), refusal::bad_signature},
        {"LF made CRLF", installer_signature::append(crlf, good.substr(content.size(), der_size)),
         refusal::bad_signature},
        {"intermediate not carried", without_chain, refusal::untrusted_chain},
        {"untrusted CA",
         sign_installer(content, signer_of(stranger.issue_code_signer(BANK_CODE_SIGNING_SUBJECT))),
         refusal::untrusted_chain},
        {"expired publisher",
         sign_installer(content,
                        signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT, expired))),
         refusal::untrusted_chain},
        {"intermediate for servers only", sign_installer(content, via_server_intermediate),
         refusal::ca_not_for_code},
        {"no extended key usage",
         sign_installer(content,
                        signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT, no_usage))),
         refusal::no_code_signing},
        {"server usage only",
         sign_installer(content,
                        signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT, server_usage))),
         refusal::no_code_signing},
        {"another subject",
         sign_installer(content, signer_of(ca.issue_code_signer("CN=Someone,O=Elsewhere,C=CN"))),
         refusal::other_publisher},
    };
    // The checker names the publisher by subject and takes ca_file as its installer anchors.
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());
    for (const auto& c : cases) {
        // A fresh recorded_log per case: a pass must log nothing, and each refusal exactly one
        // line that contains its reason.
        const recorded_log log;
        const signature_verdict verdict = checker.check(c.file);
        EXPECT_EQ(verdict.refusal, c.expected) << c.name << ": " << verdict.reason;
        if (c.expected == refusal::none) {
            EXPECT_TRUE(verdict.passed()) << c.name;
            EXPECT_TRUE(log.lines().empty()) << c.name;
            continue;
        }
        EXPECT_FALSE(verdict.passed()) << c.name;
        EXPECT_FALSE(verdict.reason.empty()) << c.name;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(verdict.reason), std::string::npos) << c.name << ": " << lines[0];
    }
}

// A SignedData damaged in one bit of a digest algorithm's identifier (the set of the
// SignedData, or the signer's own) is refused, and the check leaves nothing allocated behind
// (LeakSanitizer watches the test).
TEST_F(InstallerSignature, ADamagedDigestIdentifierIsRefusedWithoutALeak) {
    const std::string good = sign(content);
    // The 11 identifier bytes are searched for only after the content, so every hit lies in the
    // SignedData.
    const std::string sha256_oid("\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01", 11);
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());
    int damaged = 0;
    // Searching again from at + 1 finds each later occurrence in turn.
    for (std::size_t at = good.find(sha256_oid, content.size()); at != std::string::npos;
         at = good.find(sha256_oid, at + 1)) {
        for (const std::size_t bit : {std::size_t{0}, std::size_t{1}}) {
            std::string file = good;
            // bit is 0 or 1 and picks the last or the next-to-last byte of the identifier, whose
            // lowest bit is flipped.
            file[at + sha256_oid.size() - 1 - bit] ^= 0x01;
            const signature_verdict verdict = checker.check(file);
            EXPECT_FALSE(verdict.passed()) << "identifier at " << at;
            EXPECT_FALSE(verdict.reason.empty());
        }
        ++damaged;
    }
    EXPECT_GE(damaged, 2) << "the SignedData's set and the signer's own identifier";
}

TEST_F(InstallerSignature, ReasonsNameWhatWasWrong) {
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());
    const std::string good = sign(content);
    // A length field of 0 on a signed file must be reported with the words "length is 0".
    EXPECT_NE(checker.check(with_length(good, 0)).reason.find("length is 0"), std::string::npos);
    code_signer_options expired;
    expired.expired = true;
    const std::string old = sign_installer(
        content, signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT, expired)));
    // The reason for an expired publisher mentions expiry, and the one for a foreign signer quotes
    // its subject in full.
    EXPECT_NE(checker.check(old).reason.find("expired"), std::string::npos)
        << checker.check(old).reason;
    const std::string other =
        sign_installer(content, signer_of(ca.issue_code_signer("CN=Someone,O=Elsewhere,C=CN")));
    EXPECT_NE(checker.check(other).reason.find("CN=Someone,O=Elsewhere,C=CN"), std::string::npos);
}

// A CA that TLS trusts (a company's inspection root in the bundle, say) vouches for no
// installer, whatever subject it gives its signer: only the anchors do.
TEST_F(InstallerSignature, TrustsOnlyTheInstallerAnchorsNeverTheTlsRoots) {
    const std::string good = sign(content);
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());
    // The checker is built before SSL_CERT_FILE changes and first passes the normal file, so a
    // later refusal is due to the signer's root alone.
    ASSERT_TRUE(checker.check(good).passed());

    const qrx::testserver::cert_authority tls_root("qrx inspection CA");
    const auto bundle = pki_folder.path() / "bundle.pem";
    write_file(bundle, tls_root.cert_pem() + ca.cert_pem());
    // SSL_CERT_FILE now lists the inspection root beside the test CA, for the rest of this test.
    const scoped_env tls_trust("SSL_CERT_FILE", bundle.string());
    const std::string through_tls_root =
        sign_installer(content, signer_of(tls_root.issue_code_signer(BANK_CODE_SIGNING_SUBJECT)));
    {
        const recorded_log log;
        const signature_verdict verdict = checker.check(through_tls_root);
        EXPECT_EQ(verdict.refusal, signature_refusal::untrusted_chain) << verdict.reason;
        // The single log line mentions the installer anchors, naming where trust was looked for.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("installer anchor"), std::string::npos) << log.lines()[0];
    }
    // The same root named as an anchor is trusted; anchors that cannot be read trust nothing.
    EXPECT_TRUE(installer_signature(BANK_CODE_SIGNING_SUBJECT, bundle.string())
                    .check(through_tls_root)
                    .passed());
    // An empty anchors path and a path to a file that is absent both give no_anchors, even for the
    // good file.
    for (const std::string& anchors :
         {std::string(), (pki_folder.path() / "missing.pem").string()}) {
        const signature_verdict verdict =
            installer_signature(BANK_CODE_SIGNING_SUBJECT, anchors).check(good);
        EXPECT_EQ(verdict.refusal, signature_refusal::no_anchors) << anchors;
    }
}

// The publisher can be named by exact subject or by a key fingerprint from fingerprint_of.
TEST_F(InstallerSignature, PublisherBySubjectOrByKey) {
    const std::string good = sign(content);
    // A second certificate for the publisher's subject, whose key the fingerprint case expects to
    // differ.
    const installer_signer same_subject_other_key =
        signer_of(ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    const std::string impostor = sign_installer(content, same_subject_other_key);
    const std::string other_subject =
        sign_installer(content, signer_of(ca.issue_code_signer("CN=Other,O=Other,C=CN")));

    // The fingerprint is taken over the DER of the publisher's public key, as i2d_PUBKEY encodes
    // it.
    std::string fingerprint;
    {
        // The fingerprint of the publisher's key, as an administrator would compute it.
        const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
            BIO_new_mem_buf(publisher.cert_pem.data(), static_cast<int>(publisher.cert_pem.size())),
            &BIO_free);
        X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        ASSERT_NE(cert, nullptr);
        unsigned char* der = nullptr;
        const int size = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
        fingerprint = installer_signature::fingerprint_of(
            std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(size)));
        OPENSSL_free(der);
        X509_free(cert);
    }
    // 7 characters of prefix and 64 hex digits; only the digits are upper-cased, from index 7 on,
    // leaving the prefix as it is.
    ASSERT_EQ(fingerprint.size(), 7u + 64u);
    std::string upper_fingerprint = fingerprint;
    for (std::size_t i = 7; i < upper_fingerprint.size(); ++i)
        upper_fingerprint[i] = static_cast<char>(std::toupper(upper_fingerprint[i]));

    // file is a reference into the strings above, which outlive the loop.
    const struct {
        const char* name;
        std::string publisher;
        const std::string& file;
        bool passes;
    } cases[] = {
        {"subject: the publisher", BANK_CODE_SIGNING_SUBJECT, good, true},
        {"subject: same subject, other key", BANK_CODE_SIGNING_SUBJECT, impostor, true},
        {"subject: other subject", BANK_CODE_SIGNING_SUBJECT, other_subject, false},
        {"subject: not exactly", "CN=Lanshi Bank Code Signing, O=Lanshi Bank, C=CN", good, false},
        {"key: the publisher", fingerprint, good, true},
        {"key: upper-case hex", upper_fingerprint, good, true},
        {"key: same subject, other key", fingerprint, impostor, false},
        {"key: malformed", "sha256:zz", good, false},
        {"none configured", "", good, false},
    };
    // A subject must match exactly, so the same subject with spaces after the commas fails; a key
    // fingerprint rejects the same-subject certificate that matching by subject lets through.
    // Every failure is other_publisher, the empty publisher included.
    for (const auto& c : cases) {
        const signature_verdict verdict =
            installer_signature(c.publisher, ca_file.string()).check(c.file);
        EXPECT_EQ(verdict.passed(), c.passes) << c.name << ": " << verdict.reason;
        if (!c.passes) {
            EXPECT_EQ(verdict.refusal, signature_refusal::other_publisher) << c.name;
        }
    }
}

TEST_F(InstallerSignature, ChecksTheFileReadThroughItsDescriptor) {
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());
    const struct {
        const char* name;
        std::string bytes;
        bool passes;
    } cases[] = {
        {"signed", sign(content), true},
        {"tampered", flipped(sign(content), 3), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, then opens it read-only for check_descriptor.
        const auto path = pki_folder.path() / "installer";
        write_file(path, c.bytes);
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // check_descriptor works from the open descriptor; the test closes fd itself afterwards.
        EXPECT_EQ(checker.check_descriptor(fd).passed(), c.passes) << c.name;
        close(fd);
    }
    // A descriptor of a folder and the value -1 both give unreadable.
    const int folder = open(pki_folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(checker.check_descriptor(folder).refusal, signature_refusal::unreadable);
    close(folder);
    EXPECT_EQ(checker.check_descriptor(-1).refusal, signature_refusal::unreadable);
}

}  // namespace
}  // namespace update_testing
