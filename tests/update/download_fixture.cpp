/*
 * Builds the updater tests' download fixture and a refusing port. download_server writes an
 * installer script into folder, starts an in-process test server that serves it, records the
 * server's two ports, and sets three environment variables through scoped_env objects that last as
 * long as the server object does. refusing_port binds a loopback socket that never listens.
 */
#include "tests/update/download_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace update_testing {

download_server::download_server(const std::filesystem::path& folder)
    : marker_(folder / "installer-ran") {
    // Written aside and moved in, so that whoever sees the marker sees it whole.
    installer_ = "#!/bin/sh\nprintf ran > '" + marker_.string() + ".tmp' && mv '" +
                 marker_.string() + ".tmp' '" + marker_.string() + "'\nexit 0\n# " +
                 std::string(70000, 'p') + "\n";
    // Written before the server is built from options that name its path.
    write_file(folder / "setup.sh", installer_);
    qrx::testserver::server_options options;
    options.dir = folder / "server";
    options.installer = folder / "setup.sh";
    server_ = std::make_unique<qrx::testserver::in_process_testserver>(options);
    download_port_ = server_->endpoints().download;
    trade_port_ = server_->endpoints().trade;
    trust_ = std::make_unique<scoped_env>("SSL_CERT_FILE", server_->endpoints().ca_file.string());
    // SSL_CERT_DIR names a folder the constructor never creates.
    no_root_folder_ = std::make_unique<scoped_env>("SSL_CERT_DIR", (folder / "none").string());
    anchors_ = std::make_unique<scoped_env>("QRX_INSTALLER_ANCHORS",
                                            server_->endpoints().signing_ca_file.string());
}

download_server::~download_server() = default;

std::string download_server::http(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(download_port_) + target;
}

std::string download_server::https(const std::string& target, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(trade_port_) + target;
}

unsigned short download_server::download_port() const { return download_port_; }

void download_server::stop() { server_.reset(); }

// Bound but not listening: the system answers a connection with a reset.
refusing_port::refusing_port() {
    // Binding to port 0 lets the system choose a free port, read back through getsockname; if
    // socket, bind or getsockname fails, port_ stays 0 and the expectation below fails the test.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
    EXPECT_NE(port_, 0);
}

refusing_port::~refusing_port() {
    if (fd_ >= 0)
        close(fd_);
}

}  // namespace update_testing
