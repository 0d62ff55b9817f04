// The server's check of certificate signatures: the customers' PKCS#12 files it writes, and
// "certLicence" and "accountIdE" accepted only as the customer's own signature over the
// expected bytes.
#include "tests/tools/testserver/server_fixture.h"

#include "tools/testserver/cert_authority.h"

#include <fstream>

namespace qrx::testserver::testing {
namespace {

// The second customer is the one whose certificate login these tests drive; its login password is
// the next constant.
const std::string second_customer = "8880002";
const std::string second_password = "33334444";
// Every refused licence or transfer signature below must answer exactly this jsoninfo text, for
// login and transfer alike.
const char* const bad_signature = "证书签名无效";

class signature_test : public server_test {
protected:
    // Uses at(), so asking for a customer the server wrote no file for throws std::out_of_range
    // rather than returning an empty path.
    std::filesystem::path p12_of(const std::string& customer) {
        return server_->server().pki().customer_cert_files.at(customer);
    }
    const std::string& passphrase() { return server_->endpoints().customer_cert_passphrase; }

    // A certificate login of the second customer with this licence, in a fresh session.
    raw_reply certificate_login(const std::string& licence, const std::string& password,
                                std::string* cookie = nullptr) {
        // Each call opens a new session, so it carries a fresh code and cookie; a caller that
        // wants to keep using the logged-in session passes cookie to receive it.
        const auto s = client_->open_session();
        if (cookie)
            *cookie = s.cookie;
        return client_->get("/kpaapp/login.do",
                            {{"accountId", second_customer},
                             {"addtionCode", s.code},
                             {"certLicence", licence},
                             {"checkType", "1"},
                             {"pwd", encrypt_pair(s.modulus, password)},
                             {"type", "I"}},
                            s.cookie);
    }
};

TEST_F(signature_test, EachCustomerHasAPkcs12UnderThePassphraseOfTheServer) {
    // The passphrase is 16 characters, and the wrong one below makes sign_licence return an empty
    // string, which is how later code tells a failed signing apart.
    EXPECT_EQ(passphrase().size(), 16u);
    for (const std::string customer : {"8880001", "8880002"}) {
        EXPECT_EQ(p12_of(customer), dir_ / (customer + ".p12"));
        EXPECT_FALSE(sign_licence(p12_of(customer), passphrase(), customer).empty());
        EXPECT_TRUE(sign_licence(p12_of(customer), "wrong", customer).empty());
    }
}

TEST_F(signature_test, LoginAcceptsOnlyTheCustomersOwnSignatureOverTheCustomerNumber) {
    const std::filesystem::path other_dir = dir_ / "other";
    std::filesystem::create_directories(other_dir);
    // A second CA issues a certificate with the second customer's exact subject, so only the
    // issuer tells it apart; the block closes the stream, flushing the file before sign_licence
    // reads it.
    const cert_authority other_ca("qrx test CA");
    {
        std::ofstream out(other_dir / "same-subject.p12", std::ios::binary);
        out << make_pkcs12(other_ca.issue_customer("CN=8880002,O=qrx test customers"), "pass",
                           "other");
    }
    const std::string good = sign_licence(p12_of(second_customer), passphrase(), second_customer);
    ASSERT_FALSE(good.empty());
    // Only the second customer's own key over exactly "8880002" is accepted: the other customer's
    // number, the number with a trailing space, a same-subject certificate from another CA, the
    // wrong key, and malformed or truncated strings must all fail.
    struct licence_case {
        const char* name;
        std::string licence;
        bool accepted;
    } cases[] = {
        {"good", good, true},
        {"over other data", sign_licence(p12_of(second_customer), passphrase(), "8880001"), false},
        {"over the number and more",
         sign_licence(p12_of(second_customer), passphrase(), second_customer + " "), false},
        {"another CA", sign_licence(other_dir / "same-subject.p12", "pass", second_customer),
         false},
        {"the other customer's certificate",
         sign_licence(p12_of("8880001"), passphrase(), second_customer), false},
        {"not Base64", "c2lnbmF0dXJl", false},
        {"empty", "", false},
        {"cut short", good.substr(0, good.size() - 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const raw_reply r = certificate_login(c.licence, second_password);
        // jsontype "1" means the login went through and "0" that it was refused; the reply body is
        // printed on a mismatch.
        EXPECT_EQ(r.text("jsontype"), c.accepted ? "1" : "0") << r.body;
        if (!c.accepted) {
            EXPECT_EQ(r.text("jsoninfo"), bad_signature);
        }
    }
}

TEST_F(signature_test, TransferAcceptsOnlyTheSignatureOverTheNumberAndTheAmount) {
    // The second customer signs transfers; a first login only lets the password change.
    std::string cookie;
    const std::string licence =
        sign_licence(p12_of(second_customer), passphrase(), second_customer);
    const raw_reply first = certificate_login(licence, second_password, &cookie);
    ASSERT_EQ(first.text("jsontype"), "1") << first.body;
    // The trade key's modulus is the one getPvk.do hands clients, so passwords encrypted with it
    // here match what a session would use.
    const std::string modulus = server_->server().trade().key().modulus_hex();
    ASSERT_EQ(call("changePasssword.do",
                   {{"accountId", ""},
                    {"loginId", first.text("DLHM")},
                    {"newPWD", encrypt_pair(modulus, "abcd1234")},
                    {"oldPWD", encrypt_pair(modulus, second_password)}},
                   cookie)
                  .text("jsontype"),
              "1");
    // Logging in again with the new password overwrites cookie with a fresh session that is past
    // the demanded change.
    ASSERT_EQ(certificate_login(licence, "abcd1234", &cookie).text("jsontype"), "1");

    // The signature covers the customer number followed by the amount exactly as sent: "8880002" +
    // "12.30" gives "888000212.30".
    auto transfer = [&](const std::string& signature) {
        return call("fundTransform.do",
                    {{"PWD", encrypt_single(modulus, "112233")},
                     {"accountId", second_customer},
                     {"accountIdE", signature},
                     {"amount", "12.30"},
                     {"currency", "CNY"},
                     {"flag", "C"},
                     {"type", "1"}},
                    cookie);
    };
    const auto sign = [&](const std::string& data, const std::string& customer) {
        return sign_licence(p12_of(customer), passphrase(), data);
    };
    // The same value written as "12.3" differs in text, so the signature fails; the next three use
    // only the number, the other customer's key, or nothing.
    EXPECT_EQ(transfer(sign("888000212.3", second_customer)).text("jsoninfo"), bad_signature);
    EXPECT_EQ(transfer(sign(second_customer, second_customer)).text("jsoninfo"), bad_signature);
    EXPECT_EQ(transfer(sign("888000212.30", "8880001")).text("jsoninfo"), bad_signature);
    EXPECT_EQ(transfer("").text("jsoninfo"), bad_signature);
    const raw_reply accepted = transfer(sign("888000212.30", second_customer));
    EXPECT_EQ(accepted.text("jsontype"), "1") << accepted.body;
}

TEST(testserver_program, ReportsThePassphraseOfTheCustomersCertificatesInItsReadyLine) {
    const std::filesystem::path dir = make_temp_dir("qrx-testserver-child-");
    {
        // The child process is ended by the destructor at the close of this block, before
        // remove_all deletes the folder it was writing to.
        const child_testserver child(dir);
        const std::string& pass = child.endpoints().customer_cert_passphrase;
        EXPECT_EQ(pass.size(), 16u);
        EXPECT_FALSE(sign_licence(dir / "8880001.p12", pass, "8880001").empty());
        EXPECT_EQ(child.endpoints().ca_file, dir / "ca.pem");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrx::testserver::testing
