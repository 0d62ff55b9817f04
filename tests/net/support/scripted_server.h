#pragma once

// A loopback server, plain or TLS, that plays the same script on every connection and keeps
// every byte it received. Without a closing step the script ends with an orderly close (for
// TLS, close_notify first).

#include "tests/net/support/loopback_service.h"
#include "tests/net/support/test_pki.h"

#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct server_step {
    enum class kind { read_request, send, pause, silence, reset, close_abruptly };
    kind what;
    std::string bytes;
    std::chrono::milliseconds time{};

    // Reads until the bytes received hold a blank line ("\r\n\r\n").
    static server_step read_request() { return {kind::read_request, {}, {}}; }
    static server_step send(std::string bytes) { return {kind::send, std::move(bytes), {}}; }
    static server_step pause(std::chrono::milliseconds time) { return {kind::pause, {}, time}; }
    // Says nothing more and keeps reading until the peer closes.
    static server_step silence() { return {kind::silence, {}, {}}; }
    // Closes with a reset (RST).
    static server_step reset() { return {kind::reset, {}, {}}; }
    // Closes the TCP connection without TLS's close_notify.
    static server_step close_abruptly() { return {kind::close_abruptly, {}, {}}; }
};

class scripted_server : public loopback_service {
public:
    explicit scripted_server(std::vector<server_step> script,
                             const std::string& address = "127.0.0.1");
    scripted_server(std::vector<server_step> script, const test_cert& cert,
                    const std::string& address = "127.0.0.1");
    ~scripted_server() override;

    // Bytes received on the connection (0 = the first), after TLS.
    std::string received(int connection = 0) const;
    // TLS handshakes that failed.
    int failed_handshakes() const;

private:
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) override;
    template <class Stream>
    boost::asio::awaitable<void> play(Stream& stream, boost::asio::ip::tcp::socket& tcp,
                                      std::size_t connection);
    template <class Stream>
    boost::asio::awaitable<bool> read_into(Stream& stream, std::size_t connection);

    std::vector<server_step> script_;
    std::unique_ptr<boost::asio::ssl::context> tls_;
    std::vector<std::string> received_;
    int failed_handshakes_ = 0;
};
