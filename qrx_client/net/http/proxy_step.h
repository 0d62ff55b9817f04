#pragma once

// The step that takes a connection opened to a proxy through to the target server: an HTTP
// CONNECT exchange or a SOCKS5 exchange (RFC 1928, user name and password by RFC 1929). The
// caller starts TLS or sends its request over the same connection only after success.

#include <utility>  // Boost 1.74's coroutine header uses std::exchange without including it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <string>

// Proxy kinds, as the settings store keeps them.
constexpr int PROXY_NONE = 0;
constexpr int PROXY_HTTP = 1;
constexpr int PROXY_SOCKS5 = 2;

struct proxy_outcome {
    bool ok = false;
    // On failure, the text for the caller's message.
    std::string text;
    // Set when a transport error (not the deadline) broke the CONNECT exchange: the caller
    // reports this code with `text`, which then holds the error's text.
    boost::system::error_code error;
};

// Called before each write and read of the step, so the caller can re-arm its deadline. The
// caller's deadline closes the socket; the step then ends with its time-out text.
using proxy_rearm = std::function<void()>;

// Runs the step of the kind (PROXY_HTTP or PROXY_SOCKS5) on the connected socket.
boost::asio::awaitable<proxy_outcome> proxy_step(boost::asio::ip::tcp::socket& socket, int kind,
                                                 std::string host, std::string port,
                                                 std::string user, std::string password,
                                                 proxy_rearm rearm);

// The same for callers written as handler chains: `done` runs on the socket's executor.
void async_proxy_step(boost::asio::ip::tcp::socket& socket, int kind, std::string host,
                      std::string port, std::string user, std::string password, proxy_rearm rearm,
                      std::function<void(proxy_outcome)> done);
