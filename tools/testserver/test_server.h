// The local trading and quote server as one object: the trade server over HTTPS, the quote
// push channel over TLS and the download files over plain HTTP (and HTTPS), all on 127.0.0.1,
// served by one thread of its own. Its CA, made at start, also signs the installer it serves.
#pragma once

#include "tools/testserver/cert_authority.h"
#include "tools/testserver/download.h"
#include "tools/testserver/faults.h"
#include "tools/testserver/pki_files.h"
#include "tools/testserver/push_mode.h"
#include "tools/testserver/quote_book.h"
#include "tools/testserver/trade_service.h"
#include "tools/testserver/wire.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace qrx::testserver {

class quote_push_server;

struct server_options {
    std::filesystem::path dir;  // where the CA and the server certificate are written
    unsigned short trade_port = 0, quote_port = 0, download_port = 0;  // 0 = any free port
    std::chrono::milliseconds quote_interval{500};
    std::chrono::milliseconds keepalive{5000};
    push_mode push = push_mode::normal;
    std::string version = "1.0.0.0";  // body of the version file
    std::filesystem::path installer;  // file served (signed) as the installer; none when empty
    std::string fixed_code;           // verification code of every picture; random when empty
    unsigned seed = 1;                // random walk and verification codes
};

struct server_ports {
    unsigned short trade = 0, quote = 0, download = 0;
};

class test_server {
public:
    explicit test_server(server_options options);
    ~test_server();
    test_server(const test_server&) = delete;
    test_server& operator=(const test_server&) = delete;

    // Makes the certificates, opens the three ports and starts serving; throws on failure.
    void start();
    // Stops serving and joins the thread; safe to call twice.
    void stop();

    const server_ports& ports() const { return ports_; }
    const pki_files& pki() const { return pki_; }

    trade_service& trade() { return *trade_; }
    fault_switches& faults() { return faults_; }
    // The quote push channel (quote_push.h); there once the server has started.
    quote_push_server& push();
    quote_book& quotes() { return quotes_; }

    // The targets and cookies of the last requests to the trade server (oldest first).
    struct logged_request {
        std::string target, cookie;
    };
    std::deque<logged_request> request_log();
    // The targets of the last requests to the download server (oldest first).
    std::deque<std::string> download_log();

private:
    reply handle_trade(const request_head& request);
    reply handle_download(const request_head& request);
    reply control(const request_head& request);

    server_options options_;
    server_ports ports_;
    std::unique_ptr<cert_authority> ca_;
    std::unique_ptr<cert_authority> signing_ca_;  // issues the installer's publisher alone
    pki_files pki_;
    quote_book quotes_;
    fault_switches faults_;
    std::unique_ptr<trade_service> trade_;
    std::unique_ptr<download_files> downloads_;
    // The TLS context, the io_context with its listeners and push channel, and their thread
    // (test_server.cpp), made at start. Declared after what its handlers use, so that pending
    // handlers go first.
    struct network;
    std::unique_ptr<network> net_;
    std::mutex log_mutex_;
    std::deque<logged_request> log_;
    std::deque<std::string> download_log_;
};

}  // namespace qrx::testserver
