// Signing with the customer's certificate as the login and the transfer do: the test server's
// PKCS#12 files in the user's "certs/" folder, the control's dialogs answered here, and the
// server's own check of the signature.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/com/signing_control.h"
#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/session/sign_with_certificate.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/com/signing_answers.h"
#include "tools/testserver/signature_check.h"
#include "tools/testserver/testserver_support.h"

namespace {

// The subjects of the test server's two customer certificates, in the order the control is
// expected to list them.
const std::string first_identity = "CN=8880001,O=qrx test customers";
const std::string second_identity = "CN=8880002,O=qrx test customers";

// What one call gave: the signature, or what it threw.
struct call_result {
    // Raw signature bytes; `server_accepts` base64-encodes them before the server's check.
    std::string signature;
    // Passed by reference into `sign_with_certificate`, so after the call it holds the identity
    // that was chosen, or whatever the call left in it.
    std::string selector;
    // A separate flag is kept because a thrown int may be 0, which the default of -1 alone could
    // not tell apart from "nothing thrown".
    bool threw_int = false;
    int thrown_int = -1;
    std::string thrown_text;
    // What the control's dialogs showed: the identities listed and the one preselected.
    signing_test::seen seen;
};

class SignWithCertificate : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path dir = folders.root() / "server";
        qrx::testserver::server_options options;
        options.dir = dir;
        server = std::make_unique<qrx::testserver::in_process_testserver>(options);
    }

    std::filesystem::path certs() const { return folders.root() / "config" / "qrx" / "certs"; }

    // Copies each customer's PKCS#12 file from the in-process server's PKI into the user's certs
    // folder, where signing looks for it.
    void install_certificates() {
        create_private_directories(certs());
        for (const auto& [customer, file] : server->server().pki().customer_cert_files) {
            std::filesystem::copy_file(file, certs() / file.filename());
        }
    }

    // Runs the call with the control's dialogs answered from `a`. Only int and std::string throws
    // are caught and recorded; any other exception escapes and fails the test.
    call_result sign(const std::string& data, const std::string& selector,
                     const signing_test::answers& a) {
        call_result r;
        r.selector = selector;
        r.seen = signing_test::run_answering(
            [&] {
                try {
                    r.signature = sign_with_certificate(data, r.selector);
                } catch (int code) {
                    r.threw_int = true;
                    r.thrown_int = code;
                } catch (const std::string& text) {
                    r.thrown_text = text;
                }
            },
            a);
        return r;
    }

    std::string passphrase() const { return server->endpoints().customer_cert_passphrase; }

    std::string ca_pem() const {
        std::ifstream in(server->endpoints().ca_file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // The server's check of the signature as the login or the transfer sends it.
    bool server_accepts(const call_result& r, const std::string& data,
                        const std::string& identity) const {
        // Base64, as the login and the transfer send it to the server.
        const std::string licence =
            base64_encode(r.signature.data(), static_cast<int>(r.signature.size()));
        return qrx::testserver::signature_check(ca_pem()).verify(licence, data, identity);
    }

    frame_test::user_folders folders;
    std::unique_ptr<qrx::testserver::in_process_testserver> server;
};

// With no certs folder, the call throws the int 0 before any identity is listed. A file that is
// not PKCS#12 also ends in an int throw.
TEST_F(SignWithCertificate, WithoutAReadableCertificateTheControlCannotBeMade) {
    const call_result none = sign("8880001", "", {});
    EXPECT_TRUE(none.threw_int);
    EXPECT_EQ(none.thrown_int, 0);
    EXPECT_TRUE(none.seen.listed.empty());

    create_private_directories(certs());
    std::ofstream(certs() / "8880001.p12") << "not a certificate";
    EXPECT_TRUE(sign("8880001", "", {}).threw_int);
}

TEST_F(SignWithCertificate, TheLoginSignsTheCustomerNumberAndKeepsTheChosenIdentity) {
    install_certificates();
    // The answers choose index 1 of the listed identities, which the returned selector shows is
    // the second one.
    const call_result r = sign("8880002", "", {true, 1, passphrase()});
    ASSERT_FALSE(r.threw_int);
    ASSERT_EQ(r.thrown_text, "");
    EXPECT_EQ(r.seen.listed, (std::vector<std::string>{first_identity, second_identity}));
    EXPECT_EQ(r.selector, second_identity);
    std::string signer;
    EXPECT_TRUE(signing_test::verifies(r.signature, "8880002", ca_pem(), signer));
    EXPECT_EQ(signer, second_identity);
    EXPECT_TRUE(server_accepts(r, "8880002", second_identity));
    // The signature is bound to both the data and the identity: changing either one makes the
    // server reject it.
    EXPECT_FALSE(server_accepts(r, "8880001", second_identity));
    EXPECT_FALSE(server_accepts(r, "8880002", first_identity));
}

TEST_F(SignWithCertificate, TheTransferPreselectsTheLoginsCertificate) {
    install_certificates();
    // When a selector is given, the control opens with that identity preselected at index 1, and
    // the chosen identity is kept as it was.
    const call_result r = sign("888000212.30", second_identity, {true, -1, passphrase()});
    EXPECT_EQ(r.seen.preselected, 1);
    EXPECT_EQ(r.selector, second_identity);
    EXPECT_TRUE(server_accepts(r, "888000212.30", second_identity));
}

// Control failures arrive as std::string descriptions, never as an int. Cancelling the choice
// leaves the selector empty, and a wrong passphrase gives no signature.
TEST_F(SignWithCertificate, ControlFailuresAreThrownAsTheirDescription) {
    install_certificates();
    const call_result cancelled = sign("8880001", "", {false, -1, passphrase()});
    EXPECT_EQ(cancelled.thrown_text, platform::com::SIGN_CANCELLED_TEXT);
    EXPECT_EQ(cancelled.selector, "");
    const call_result prompt_cancelled = sign("8880001", "", {true, 0, std::nullopt});
    EXPECT_EQ(prompt_cancelled.thrown_text, platform::com::SIGN_CANCELLED_TEXT);
    const call_result wrong = sign("8880001", "", {true, 0, "not the passphrase"});
    EXPECT_EQ(wrong.thrown_text, platform::com::SIGN_WRONG_PASSPHRASE_TEXT);
    EXPECT_TRUE(wrong.signature.empty());
    EXPECT_FALSE(wrong.threw_int);
}

}  // namespace
