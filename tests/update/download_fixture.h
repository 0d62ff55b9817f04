// What the updater's window and program tests share: the test server serving an installer
// script that leaves a marker when it runs, with the test CA as the only trusted root and the
// server's code-signing CA as the installer anchors.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/update/signing_fixture.h"
#include "tools/testserver/testserver_support.h"

namespace update_testing {

class download_server {
public:
    // The server's certificates and the marker go into folder.
    explicit download_server(const std::filesystem::path& folder);
    ~download_server();

    // The address of target ("/..." on the server) over plain HTTP on the download port, or
    // over HTTPS on the trade port, at the host named.
    std::string http(const std::string& target) const;
    std::string https(const std::string& target, const std::string& host = "127.0.0.1") const;
    unsigned short download_port() const;

    // Ends the server and every connection it holds.
    void stop();

    // Written by the installer when it runs.
    std::filesystem::path marker() const { return marker_; }
    bool installer_ran() const { return std::filesystem::exists(marker_); }
    // The installer as served before its signature: over 64 KiB, so that it comes in pieces.
    const std::string& installer() const { return installer_; }

private:
    std::filesystem::path marker_;
    std::string installer_;
    unsigned short download_port_ = 0;
    unsigned short trade_port_ = 0;
    std::unique_ptr<qrx::testserver::in_process_testserver> server_;
    std::unique_ptr<scoped_env> trust_;
    std::unique_ptr<scoped_env> no_root_folder_;
    std::unique_ptr<scoped_env> anchors_;  // the server's code-signing CA
};

// A loopback port that refuses connections while the object lives.
class refusing_port {
public:
    refusing_port();
    ~refusing_port();
    unsigned short port() const { return port_; }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

}  // namespace update_testing
