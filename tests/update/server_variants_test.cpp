// The test server's installer, in each form a test can ask for, against the updater's check
// with its default publisher and the server's code-signing CA as the anchors: only the signed
// form passes; the CA that TLS trusts vouches for none.
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <sys/stat.h>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "tests/update/signing_fixture.h"
#include "tools/testserver/testserver_support.h"
#include "update/installer_signature.h"

namespace update_testing {
namespace {

namespace asio = boost::asio;

// A status of 0 means the reply did not start with an HTTP status line followed by a blank line.
struct http_reply {
    int status = 0;
    std::string body;
};

// One plain HTTP GET to the loopback port, read to the end of the connection.
http_reply http_get(unsigned short port, const std::string& target) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    asio::write(socket, asio::buffer("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string data;
    boost::system::error_code ec;
    // The read runs until the server closes the connection, and ec absorbs the end-of-stream
    // error. The body is taken raw, everything after the blank line.
    asio::read(socket, asio::dynamic_buffer(data), ec);
    http_reply reply;
    const std::size_t head_end = data.find("\r\n\r\n");
    if (data.rfind("HTTP/1.", 0) != 0 || head_end == std::string::npos)
        return reply;
    // In "HTTP/1.1 200 OK", atoi reads from just after the first space and gives 200.
    reply.status = std::atoi(data.c_str() + data.find(' ') + 1);
    reply.body = data.substr(head_end + 4);
    return reply;
}

class ServerInstaller : public ::testing::Test {
protected:
    // The server must exist before the environment is set, because the TLS CA path comes from its
    // endpoints. SSL_CERT_DIR names a folder that is never created, so no system certificate
    // folder adds trust.
    void SetUp() override {
        write_file(installer_file, installer);
        qrx::testserver::server_options options;
        options.dir = folder.path() / "server";
        options.installer = installer_file;
        server = std::make_unique<qrx::testserver::in_process_testserver>(options);
        trust = std::make_unique<scoped_env>("SSL_CERT_FILE", server->endpoints().ca_file.string());
        no_root_folder =
            std::make_unique<scoped_env>("SSL_CERT_DIR", (folder.path() / "none").string());
    }

    temp_folder folder;
    // This is built from folder, which is declared first, so the path is ready when SetUp writes
    // it.
    const std::filesystem::path installer_file = folder.path() / "setup.sh";
    const std::string installer = "#!/bin/sh\nexit 0\n";
    std::unique_ptr<qrx::testserver::in_process_testserver> server;
    std::unique_ptr<scoped_env> trust;
    std::unique_ptr<scoped_env> no_root_folder;
};

TEST_F(ServerInstaller, OnlyTheSignedFormPassesTheDefaultPublisher) {
    const struct {
        const char* target;
        signature_refusal expected;
    } cases[] = {
        {"/netbank/download/cn/dwpgr/setup.exe", signature_refusal::none},
        {"/testctl/installer", signature_refusal::none},
        {"/testctl/installer?variant=signed", signature_refusal::none},
        {"/testctl/installer?variant=unsigned", signature_refusal::no_trailer},
        {"/testctl/installer?variant=tampered", signature_refusal::bad_signature},
        {"/testctl/installer?variant=foreign", signature_refusal::untrusted_chain},
        {"/testctl/installer?variant=tls_ca", signature_refusal::untrusted_chain},
        {"/testctl/installer?variant=ca_no_usage", signature_refusal::ca_not_for_code},
        {"/testctl/installer?variant=other_publisher", signature_refusal::other_publisher},
        {"/testctl/installer?variant=no_usage", signature_refusal::no_code_signing},
    };
    // The anchors are the default publisher and the signing CA, never the TLS CA. That is why
    // tls_ca, like foreign, must fail with untrusted_chain.
    const installer_signature checker(server_defaults_from_environment().installer_publisher,
                                      server->endpoints().signing_ca_file.string());
    for (const auto& c : cases) {
        const http_reply reply = http_get(server->endpoints().download, c.target);
        ASSERT_EQ(reply.status, 200) << c.target;
        const signature_verdict verdict = checker.check(reply.body);
        EXPECT_EQ(verdict.refusal, c.expected) << c.target << ": " << verdict.reason;
        // Every form except tampered must start with the plain installer bytes. The tampered form
        // may change those bytes.
        if (c.expected != signature_refusal::bad_signature) {
            EXPECT_EQ(reply.body.substr(0, installer.size()), installer) << c.target;
        }
    }
    // The unsigned form is the installer exactly, with nothing appended.
    EXPECT_EQ(http_get(server->endpoints().download, "/testctl/installer?variant=unsigned").body,
              installer);
}

TEST_F(ServerInstaller, PublisherFilesAndUnknownVariants) {
    const auto dir = folder.path() / "server";
    ASSERT_TRUE(std::filesystem::exists(dir / "code_signer.pem"));
    struct stat key {};
    ASSERT_EQ(stat((dir / "code_signer.key").c_str(), &key), 0);
    // The key must be readable by its owner only.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    // The publisher's files sign what the tool signs the same way.
    const installer_signer publisher{
        read_file(dir / "code_signer.pem"), read_file(dir / "code_signer.key"), {}};
    // A signature made with the server's publisher files passes a check expecting
    // BANK_CODE_SIGNING_SUBJECT.
    EXPECT_TRUE(
        installer_signature(BANK_CODE_SIGNING_SUBJECT, server->endpoints().signing_ca_file.string())
            .check(sign_installer("payload", publisher))
            .passed());

    // An unknown variant gets 400.
    EXPECT_EQ(http_get(server->endpoints().download, "/testctl/installer?variant=other").status,
              400);

    qrx::testserver::server_options options;
    options.dir = folder.path() / "bare";
    // A server given no installer answers 404 on both paths.
    const qrx::testserver::in_process_testserver bare(options);
    EXPECT_EQ(http_get(bare.endpoints().download, "/testctl/installer").status, 404);
    EXPECT_EQ(http_get(bare.endpoints().download, "/netbank/download/cn/dwpgr/setup.exe").status,
              404);
}

}  // namespace
}  // namespace update_testing
