// The HTTP front: accepts connections on 127.0.0.1 (over TLS or plain TCP), reads one
// request head (capped), asks the handler for the reply and sends it, then closes the
// connection as the client expects.
#pragma once

#include "tools/testserver/wire.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <functional>

namespace qrx::testserver {

using request_handler = std::function<reply(const request_head&)>;

// Opens acceptor on 127.0.0.1:port (0 = any free port) and returns the port it listens on.
unsigned short listen_on_loopback(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port);

class http_listener {
public:
    // tls == nullptr serves plain HTTP. The handler runs on the io_context's thread.
    http_listener(boost::asio::io_context& io, boost::asio::ssl::context* tls,
                  request_handler handler);

    // Binds 127.0.0.1:port (0 = any free port) and starts accepting; returns the port.
    unsigned short open(unsigned short port);
    void close();

private:
    void accept();

    boost::asio::io_context& io_;
    boost::asio::ssl::context* tls_;
    request_handler handler_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace qrx::testserver
