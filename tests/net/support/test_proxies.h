#pragma once

// Loopback proxies that record the client's side of the handshake and then, when their script
// lets the client through, connect to the target the client named and pass bytes both ways.

#include "tests/net/support/loopback_service.h"

#include <cstdint>
#include <string>

// What the proxy does after its reply (or, with no reply, after reading the request).
enum class proxy_then { tunnel, close, reset, silence };

class http_connect_proxy : public loopback_service {
public:
    // `reply` is sent as it stands after the request's blank line; empty sends nothing.
    explicit http_connect_proxy(std::string reply = "HTTP/1.1 200 Connection established\r\n\r\n",
                                proxy_then then = proxy_then::tunnel);
    ~http_connect_proxy() override;

    // The CONNECT request as received (up to and including its blank line).
    std::string request() const;

private:
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) override;

    std::string reply_;
    proxy_then then_;
    std::string request_;
};

struct socks5_script {
    std::uint8_t method = 0x00;       // the method the proxy chooses
    std::uint8_t auth_status = 0x00;  // the user/password reply's status
    std::uint8_t reply_code = 0x00;   // the CONNECT reply's code
    // The CONNECT reply after its first three bytes: address type, bound address, port.
    std::string bound = std::string("\x01\x7f\x00\x00\x01\x00\x00", 7);
    bool silent_after_greeting = false;
};

class socks5_proxy : public loopback_service {
public:
    explicit socks5_proxy(socks5_script script = {});
    ~socks5_proxy() override;

    // The bytes of each client message as received.
    std::string greeting() const;
    std::string auth() const;
    std::string connect_request() const;

private:
    boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) override;

    socks5_script script_;
    std::string greeting_;
    std::string auth_;
    std::string connect_request_;
};
