// The sign_installer tool: its output is an ordinary detached CMS signature that OpenSSL's own
// command verifies, and the updater's check accepts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "tests/update/signing_fixture.h"
#include "update/installer_signature.h"

// posix_spawn receives this process's environment through environ.
extern char** environ;

namespace update_testing {
namespace {

// Runs the program with its output thrown away; its exit status (-1 when it did not run).
int run(std::vector<std::string> args) {
    // The argv pointers point into args, which lives until run returns. posix_spawn does not
    // search PATH, so args[0] must be a path.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // A wait that fails, or a child killed by a signal, also counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string tool() {
    // The tool is found beside the test binary, by resolving /proc/self/exe.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "sign_installer")
        .string();
}

class SignInstallerTool : public signing_test {
protected:
    SignInstallerTool() {
        write_file(cert, publisher.cert_pem);
        write_file(key, publisher.key_pem);
        write_file(in, content);
        // The input is given owner rwx, which the output is expected to keep.
        std::filesystem::permissions(in, std::filesystem::perms::owner_all);
    }

    // The signature DER and the content of a signed file, written to files for openssl.
    void split(const std::filesystem::path& file) {
        const std::string signed_file = read_file(file);
        ASSERT_TRUE(installer_signature::has_trailer(signed_file));
        std::uint64_t size = 0;
        // The trailer's first length_size bytes hold the DER length, most significant byte first.
        // For example, bytes 00 00 02 1a give 0x21a, which is 538. The DER sits just before the
        // trailer, and the content is everything before the DER.
        for (std::size_t i = 0; i < installer_signature::length_size; ++i)
            size = (size << 8) |
                   static_cast<unsigned char>(
                       signed_file[signed_file.size() - installer_signature::trailer_size + i]);
        const std::size_t der_start = signed_file.size() - installer_signature::trailer_size - size;
        write_file(work.path() / "content", signed_file.substr(0, der_start));
        write_file(work.path() / "signature.der", signed_file.substr(der_start, size));
    }

    int openssl_verify() {
        // -binary stops line-end translation, which the mixed line ends in content would expose.
        // "-purpose any" leaves key usage out of openssl's judgement.
        return run({"/usr/bin/openssl", "cms", "-verify", "-binary", "-purpose", "any", "-inform",
                    "DER", "-in", (work.path() / "signature.der").string(), "-content",
                    (work.path() / "content").string(), "-CAfile", ca_file.string(), "-out",
                    "/dev/null"});
    }

    temp_folder work;
    const std::filesystem::path cert = work.path() / "cert.pem";
    const std::filesystem::path key = work.path() / "key.pem";
    const std::filesystem::path in = work.path() / "setup.sh";
    const std::filesystem::path out = work.path() / "setup-signed.sh";
    // Both \r\n and \n appear, so any line-end change during signing or verifying breaks the
    // signature.
    const std::string content = "#!/bin/sh\r\necho \"line ends of both kinds\"\nexit 0\n";
};

TEST_F(SignInstallerTool, OutputVerifiesWithOpenSslAndTheUpdatersCheck) {
    ASSERT_EQ(run({tool(), cert.string(), key.string(), in.string(), out.string()}), 0);
    const std::string signed_file = read_file(out);
    EXPECT_EQ(signed_file.substr(0, content.size()), content);
    EXPECT_TRUE(installer_signature(BANK_CODE_SIGNING_SUBJECT, ca_file.string())
                    .check(signed_file)
                    .passed());
    EXPECT_EQ(std::filesystem::status(out).permissions(), std::filesystem::perms::owner_all);

    split(out);
    EXPECT_EQ(read_file(work.path() / "content"), content);
    EXPECT_EQ(openssl_verify(), 0);
    // A single appended space must make openssl reject the signature.
    write_file(work.path() / "content", content + " ");
    EXPECT_NE(openssl_verify(), 0) << "openssl must see other bytes as unsigned";
}

TEST_F(SignInstallerTool, CarriesTheChainItIsGiven) {
    // The signer is issued by an intermediate, and ca_file holds only the root.
    const auto intermediate = ca.issue_intermediate("qrx tool intermediate CA");
    const installer_signer signer =
        signer_of(intermediate->issue_code_signer(BANK_CODE_SIGNING_SUBJECT));
    write_file(cert, signer.cert_pem);
    write_file(key, signer.key_pem);
    const auto chain = work.path() / "chain.pem";
    write_file(chain, intermediate->cert_pem());
    const installer_signature checker(BANK_CODE_SIGNING_SUBJECT, ca_file.string());

    // With the chain file as third argument, the signature carries the intermediate and passes.
    // Without it, the check refuses with untrusted_chain.
    ASSERT_EQ(run({tool(), cert.string(), key.string(), chain.string(), in.string(), out.string()}),
              0);
    EXPECT_TRUE(checker.check(read_file(out)).passed());
    split(out);
    EXPECT_EQ(openssl_verify(), 0);

    ASSERT_EQ(run({tool(), cert.string(), key.string(), in.string(), out.string()}), 0);
    EXPECT_EQ(checker.check(read_file(out)).refusal, signature_refusal::untrusted_chain);
}

TEST_F(SignInstallerTool, RefusesWhatItCannotSign) {
    ASSERT_EQ(run({tool(), cert.string(), key.string(), in.string(), out.string()}), 0);
    const auto twice = work.path() / "twice";
    // Input that already has a trailer gets exit status 1, and no output file is left.
    EXPECT_EQ(run({tool(), cert.string(), key.string(), out.string(), twice.string()}), 1)
        << "an installer that already has a signature";
    EXPECT_FALSE(std::filesystem::exists(twice));

    write_file(work.path() / "not-pem", "not a certificate");
    EXPECT_EQ(run({tool(), (work.path() / "not-pem").string(), key.string(), in.string(),
                   twice.string()}),
              1);
    EXPECT_EQ(run({tool(), cert.string(), key.string(), (work.path() / "missing").string(),
                   twice.string()}),
              1);
    EXPECT_FALSE(std::filesystem::exists(twice));
    // A wrong argument count gets exit status 2.
    EXPECT_EQ(run({tool(), cert.string(), in.string()}), 2) << "usage";
}

}  // namespace
}  // namespace update_testing
