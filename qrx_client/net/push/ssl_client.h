#pragma once

// One quote connection: resolve, connect (falling through the resolved addresses), the proxy
// step, the TLS handshake, the subscription request, then reads until the connection ends.
// Every handler runs on the io_context that the push thread runs; the connection has ended
// when that io_context runs out of work. There is no deadline: the connection waits for
// quotes until the server, the network (noticed by TCP keep-alive) or close() ends it.

#include "qrx_client/net/http/connection_route.h"
#include "qrx_client/net/push/detached_resolver.h"
#include "qrx_client/net/push/push_accumulator.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/system/error_code.hpp>

#include <array>
#include <string>

class price_sink;
struct proxy_outcome;

class CSslClient {
public:
    // `io` and `context` must outlive the connection; so must `sink`, which receives the text
    // and the state changes on the io_context's thread. `lookup` resolves the name the socket
    // connects to; close() does not wait for it.
    CSslClient(boost::asio::io_context& io, boost::asio::ssl::context& context, price_sink& sink,
               detached_resolver::lookup_fn lookup = detached_resolver::system_lookup);
    CSslClient(const CSslClient&) = delete;
    CSslClient& operator=(const CSslClient&) = delete;
    ~CSslClient();

    // Stores the target and the proxy (kind 0 none, 1 HTTP CONNECT, 2 SOCKS5; any other kind
    // leaves nothing to connect to) and starts the chain.
    void connect(const std::string& host, const std::string& port, int proxy_kind,
                 const std::string& proxy_host, const std::string& proxy_port,
                 const std::string& proxy_user, const std::string& proxy_password);

    // Ends the connection and every pending step; only the first call acts. Call it on the
    // io_context's thread (post it from elsewhere).
    void close();

    // True once text has been handed over on this connection.
    bool delivered() const { return delivered_; }

private:
    using tcp = boost::asio::ip::tcp;
    using error_code = boost::system::error_code;

    void end(const char* step, const error_code& error);
    void connect_next();
    void handle_resolve(const error_code& error, const tcp::resolver::results_type& endpoints);
    void handle_connect(const error_code& error);
    void handle_proxy(const proxy_outcome& outcome);
    void start_handshake();
    void handle_handshake(const error_code& error);
    void send_subscription();
    void handle_write(const error_code& error);
    void start_read();
    void handle_read(const error_code& error, std::size_t length);

    price_sink& sink_;
    boost::asio::ssl::stream<tcp::socket> stream_;
    detached_resolver resolver_;
    tcp::resolver::results_type endpoints_;
    tcp::resolver::results_type::const_iterator next_endpoint_;
    bool open_ = true;
    bool delivered_ = false;

    connection_route route_;
    std::string request_;
    std::array<char, 2048> read_buffer_{};
    push_accumulator accumulator_;
};
