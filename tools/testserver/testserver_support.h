// Starting the test server from a test: in-process (its objects at hand) or as a child
// process (as the demo runs it). Either way the caller learns the three ports, the CA file
// that the client must trust (SSL_CERT_FILE), the code-signing CA file that the updater takes
// as its installer anchors (QRX_INSTALLER_ANCHORS) and the passphrase of the customers' PKCS#12
// files ("<customer number>.p12" in the server's folder).
#pragma once

#include "tools/testserver/test_server.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qrx::testserver {

struct testserver_endpoints {
    unsigned short trade = 0, quote = 0, download = 0;
    std::filesystem::path ca_file;          // what TLS trusts (SSL_CERT_FILE)
    std::filesystem::path signing_ca_file;  // what the updater's installers chain to
    std::string customer_cert_passphrase;
};

// Reads the line a server child prints once it serves ("testserver ready trade=... ca=...");
// false when `line` is no such line.
bool parse_ready_line(const std::string& line, testserver_endpoints& out);

// A fresh folder under the system's temporary folder, e.g. for the certificates.
std::filesystem::path make_temp_dir(const std::string& prefix);

// Points this process's OpenSSL at the test CA (SSL_CERT_FILE).
void trust_test_ca(const std::filesystem::path& ca_file);

class in_process_testserver {
public:
    // Starts at once; throws when the server cannot start.
    explicit in_process_testserver(server_options options);

    const testserver_endpoints& endpoints() const { return endpoints_; }
    test_server& server() { return server_; }

private:
    test_server server_;
    testserver_endpoints endpoints_;
};

class child_testserver {
public:
    // Runs `program` (by default "testserver" beside the running binary) with --dir dir and the
    // extra flags, and waits (at most 20 s) for its ready line; throws std::runtime_error when
    // it does not come.
    explicit child_testserver(const std::filesystem::path& dir,
                              std::vector<std::string> extra_args = {},
                              std::filesystem::path program = {});
    // Ends the child with SIGTERM (SIGKILL after 5 s) and reaps it.
    ~child_testserver();
    child_testserver(const child_testserver&) = delete;
    child_testserver& operator=(const child_testserver&) = delete;

    const testserver_endpoints& endpoints() const { return endpoints_; }
    pid_t pid() const { return pid_; }

private:
    void end_child();

    pid_t pid_ = -1;
    int out_fd_ = -1;
    testserver_endpoints endpoints_;
};

}  // namespace qrx::testserver
