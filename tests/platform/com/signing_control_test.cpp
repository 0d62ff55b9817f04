// The signing control over a folder of PKCS#12 files: which files it lists, the picker and
// its preselection, the passphrase prompt, and the signature a verifier accepts.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/com/cms_signature.h"
#include "platform/com/signing_control.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/com/signing_answers.h"
#include "tools/testserver/cert_authority.h"

namespace {

using namespace platform::com;
using qrx::testserver::cert_authority;
using qrx::testserver::make_pkcs12;

// Subjects in RFC 2253 order (CN first), the form both the picker rows and verifies give back.
const std::string first_subject = "CN=8880001,O=qrx test customers";
const std::string second_subject = "CN=8880002,O=qrx test customers";
// Both files share this passphrase, and the failure cases type variants of it.
const std::string passphrase = "open sesame";

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class SigningControl : public ::testing::Test {
protected:
    // The file names set the listing order: a.p12 (first_subject) at row 0, b.p12 at row 1.
    void SetUp() override {
        write_file(folder.path() / "a.p12",
                   make_pkcs12(ca.issue_customer(first_subject), passphrase, "first"));
        write_file(folder.path() / "b.p12",
                   make_pkcs12(ca.issue_customer(second_subject), passphrase, "second"));
    }

    // sign_data after select_certificate with `selector`; the dialogs answered with `a`.
    struct outcome {
        bool selected = false, signed_ = false;
        std::string identity, signature, error;
        signing_test::seen seen;
    };
    // The whole sequence runs on the worker so that the dialogs can be answered from the
    // user-interface thread. ASSERT_NE inside the lambda returns only from the lambda. sign_data
    // is tried only after a successful selection.
    outcome select_and_sign(const std::string& selector, const std::string& data,
                            const signing_test::answers& a) {
        outcome o;
        o.seen = signing_test::run_answering(
            [&] {
                const auto control = signing_control::create(folder.slash());
                ASSERT_NE(control, nullptr);
                o.selected = control->select_certificate(selector, o.identity);
                o.signed_ = o.selected && control->sign_data(data, o.signature);
                // Read after both steps, so it describes whichever step failed last.
                o.error = control->last_error_desc();
            },
            a);
        return o;
    }

    // Each test gets a new authority and a new temporary folder, removed with the fixture.
    cert_authority ca{"qrx test CA"};
    test_folder folder;
};

TEST_F(SigningControl, ListsTheReadableCertificatesByFileName) {
    // The "0-" file sorts first but holds no PKCS#12, and the ".p12" entry is a folder; both are
    // skipped, which leaves the two certificates in name order.
    write_file(folder.path() / "0-not-a-certificate.p12", "no PKCS#12 here");
    std::filesystem::create_directory(folder.path() / "c-folder.p12");
    const auto found = read_certificate_folder(folder.slash());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].subject, first_subject);
    EXPECT_EQ(found[1].subject, second_subject);
    EXPECT_EQ(found[1].path, (folder.path() / "b.p12").string());
    EXPECT_EQ(found[0].validity, certificate_validity::valid);
}

// An empty folder, a missing folder, and a folder holding only a file that is not a certificate
// all give no control.
TEST_F(SigningControl, ExistsOnlyWithAReadableCertificate) {
    test_folder empty;
    EXPECT_EQ(signing_control::create(empty.slash()), nullptr);
    EXPECT_EQ(signing_control::create(empty.slash() + "missing/"), nullptr);
    write_file(empty.path() / "x.p12", "garbage");
    EXPECT_EQ(signing_control::create(empty.slash()), nullptr);
}

TEST_F(SigningControl, SignsExactlyTheDataBytesWithTheChosenCertificate) {
    // Two literals joined with no separator, so the data is one run of bytes.
    const std::string data =
        "8880002"
        "12.30";
    // An empty selector preselects row 0, and pick_index 1 moves the choice to the second
    // certificate.
    const outcome o = select_and_sign("", data, {true, 1, passphrase});
    ASSERT_TRUE(o.signed_) << o.error;
    EXPECT_EQ(o.seen.listed, (std::vector<std::string>{first_subject, second_subject}));
    EXPECT_EQ(o.seen.preselected, 0);
    EXPECT_EQ(o.seen.prompts, 1);
    EXPECT_EQ(o.identity, second_subject);

    std::string signer;
    EXPECT_TRUE(signing_test::verifies(o.signature, data, ca.cert_pem(), signer));
    EXPECT_EQ(signer, second_subject);
    // An added space and a dropped trailing zero both fail, since the signature covers the exact
    // bytes. A second authority with the same name also fails, so the check rests on the CA
    // certificate itself and not on its name.
    EXPECT_FALSE(signing_test::verifies(o.signature, data + " ", ca.cert_pem(), signer));
    EXPECT_FALSE(signing_test::verifies(o.signature,
                                        "8880002"
                                        "12.3",
                                        ca.cert_pem(), signer));
    cert_authority other("qrx test CA");
    EXPECT_FALSE(signing_test::verifies(o.signature, data, other.cert_pem(), signer));

    EXPECT_FALSE(o.seen.picker.isNull());
    EXPECT_FALSE(o.seen.prompt.isNull());
}

TEST_F(SigningControl, TheSelectorPreselectsItsCertificate) {
    // A selector equal to the second subject preselects row 1, and -1 keeps it.
    const outcome o = select_and_sign(second_subject, "8880002", {true, -1, passphrase});
    EXPECT_EQ(o.seen.preselected, 1);
    EXPECT_EQ(o.identity, second_subject);
    EXPECT_TRUE(o.signed_) << o.error;
}

TEST_F(SigningControl, FailuresGiveTheirDescription) {
    struct failure_case {
        const char* name;
        signing_test::answers answers;
        bool selected;
        const char* error;
        int prompts;
    } cases[] = {
        {"picker cancelled", {false, -1, passphrase}, false, SIGN_CANCELLED_TEXT, 0},
        {"prompt cancelled", {true, -1, std::nullopt}, true, SIGN_CANCELLED_TEXT, 1},
        {"wrong passphrase", {true, -1, "open sesame!"}, true, SIGN_WRONG_PASSPHRASE_TEXT, 1},
        {"empty passphrase", {true, -1, ""}, true, SIGN_WRONG_PASSPHRASE_TEXT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const outcome o = select_and_sign("", "8880001", c.answers);
        EXPECT_EQ(o.selected, c.selected);
        EXPECT_FALSE(o.signed_);
        EXPECT_TRUE(o.signature.empty());
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.seen.prompts, c.prompts);
    }
}

TEST_F(SigningControl, ACertificateOutsideItsValidityIsRefusedBeforeThePassphrase) {
    test_folder expired_folder;
    // The certificate from issue_customer with true is the one this test expects to be outside its
    // validity. It is listed and selected, but signing fails with SIGN_EXPIRED_TEXT before any
    // prompt.
    write_file(expired_folder.path() / "old.p12",
               make_pkcs12(ca.issue_customer(first_subject, true), passphrase, "old"));
    std::string error;
    const auto seen = signing_test::run_answering(
        [&] {
            const auto control = signing_control::create(expired_folder.slash());
            ASSERT_NE(control, nullptr);
            std::string identity, signature;
            ASSERT_TRUE(control->select_certificate("", identity));
            EXPECT_FALSE(control->sign_data("8880001", signature));
            error = control->last_error_desc();
        },
        {true, -1, passphrase});
    EXPECT_EQ(error, SIGN_EXPIRED_TEXT);
    EXPECT_EQ(seen.prompts, 0);
}

TEST_F(SigningControl, SigningWithoutASelectionIsRefused) {
    // No answering is needed, since calling sign_data with no selection shows no dialog.
    const auto control = signing_control::create(folder.slash());
    std::string signature;
    EXPECT_FALSE(control->sign_data("8880001", signature));
    EXPECT_EQ(control->last_error_desc(), std::string(SIGN_NOT_SELECTED_TEXT));
}

TEST_F(SigningControl, AFileThatIsNoPkcs12FailsWithOpenSslText) {
    write_file(folder.path() / "broken.p12", "broken");
    // sign_detached is called directly on the file, without the control or its dialogs. It reports
    // failed with OpenSSL's error text and no DER.
    const signature_result r = sign_detached((folder.path() / "broken.p12").string(), "x", "data");
    EXPECT_EQ(r.status, signature_status::failed);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.der.empty());
}

}  // namespace
