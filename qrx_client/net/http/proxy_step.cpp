/*
 * Runs the proxy step as coroutines on the socket's executor. proxy_step picks the SOCKS5 exchange
 * for PROXY_SOCKS5 and the HTTP CONNECT exchange for every other kind. async_proxy_step spawns it
 * and turns an escaped exception into the kind's failure text. Every write and read first calls
 * the caller's rearm. A failure always becomes a proxy_outcome with a text, and only a CONNECT
 * transport error also carries its error_code.
 */
#include "qrx_client/net/http/proxy_step.h"

#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/net/http/reply_parse.h"
#include "qrx_client/net/http/request_text.h"
#include "qrx_client/net/http/transport_error.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cstdint>
#include <exception>
#include <istream>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

const char HTTP_PROXY_ERROR[] = "http代理出错";
const char HTTP_PROXY_TIMEOUT[] = "http代理网络连接超时";
const char HTTP_PROXY_REFUSED[] = "（http代理）";
const char SOCKS5_FAILED[] = "SOCKS5代理连接失败";

// A CONNECT reply is a status line and a few headers; more than this is no proxy's answer.
constexpr std::size_t CONNECT_REPLY_LIMIT = 64 * 1024;
// RFC 1929 carries each length in one byte.
constexpr std::size_t SOCKS5_FIELD_LIMIT = 255;

using bytes = std::vector<std::uint8_t>;

// Makes an awaited operation store its error in ec instead of throwing, so each step tests ec
// itself.
auto with(error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// An empty rearm means no deadline to renew; calling an empty std::function would throw.
void rearm_deadline(const proxy_rearm& rearm) {
    if (rearm) {
        rearm();
    }
}

// The error code stays empty, so the caller reports only the text.
proxy_outcome failure(std::string text) { return proxy_outcome{false, std::move(text), {}}; }

// User, or user ":" password when both are set; nothing without a user.
std::string http_credentials(const std::string& user, const std::string& password) {
    if (user.empty()) {
        return {};
    }
    return password.empty() ? user : user + ":" + password;
}

// Without credentials the request is just the CONNECT line and a blank line, for example "CONNECT
// a.b:443 HTTP/1.1\r\n\r\n". With credentials it also carries a user agent, a keep-alive line and
// Basic authorization holding the Base64 of "user:password".
std::string connect_request(const std::string& host, const std::string& port,
                            const std::string& user, const std::string& password) {
    std::string text = "CONNECT " + host + ":" + port + " HTTP/1.1\r\n";
    const std::string credentials = http_credentials(user, password);
    if (credentials.empty()) {
        return text + "\r\n";
    }
    return text + "User-agent: qrx_client 0.1 \r\nProxy-Connection: keep-alive \r\n" +
           "Proxy-Authorization: Basic " + get_base64_codec()->encode(credentials) + "\r\n\r\n";
}

// The deadline shows as a socket the caller has closed; anything else is the network's.
proxy_outcome connect_transport_failure(const tcp::socket& socket, const error_code& ec) {
    // A closed socket gives the time-out text with no code; an open one gives the transport
    // error's text and code.
    if (!socket.is_open()) {
        return failure(HTTP_PROXY_TIMEOUT);
    }
    return proxy_outcome{false, transport_error_text(ec), ec};
}

asio::awaitable<proxy_outcome> http_connect_handshake(tcp::socket& socket, std::string host,
                                                      std::string port, std::string user,
                                                      std::string password, proxy_rearm rearm) {
    // A CR or LF in the host or port would end the CONNECT line early and add lines of its own, so
    // such input fails before any byte is sent.
    if (has_control_chars(host) || has_control_chars(port)) {
        co_return failure(HTTP_PROXY_ERROR);
    }
    const std::string request = connect_request(host, port, user, password);
    error_code ec;
    rearm_deadline(rearm);
    co_await asio::async_write(socket, asio::buffer(request), with(ec));
    if (ec) {
        co_return connect_transport_failure(socket, ec);
    }
    // The streambuf cannot grow past the limit: when it fills before the blank line,
    // async_read_until ends with not_found, which becomes the generic proxy error.
    asio::streambuf reply(CONNECT_REPLY_LIMIT);
    rearm_deadline(rearm);
    co_await asio::async_read_until(socket, reply, "\r\n\r\n", with(ec));
    if (ec == asio::error::not_found) {
        co_return failure(HTTP_PROXY_ERROR);
    }
    if (ec) {
        co_return connect_transport_failure(socket, ec);
    }
    // Bytes behind the blank line are not the target's: the tunnel starts empty.
    std::istream in(&reply);
    // getline stops at '\n' and keeps the '\r', which parse_status_line skips as space. For
    // "HTTP/1.1 407 Proxy Authentication Required\r" the status is 407 and rest is " Proxy
    // Authentication Required\r".
    std::string line;
    std::getline(in, line);
    int status = 0;
    std::string rest;
    if (!parse_status_line(line, status, rest)) {
        co_return failure(HTTP_PROXY_ERROR);
    }
    // Every status except exactly 200 fails, and the proxy's reason phrase leads the text.
    if (status != 200) {
        co_return failure(rest + HTTP_PROXY_REFUSED);
    }
    co_return proxy_outcome{true, {}, {}};
}

// Sends the message and reads `reply.size()` bytes; false on any transport error.
asio::awaitable<bool> exchange(tcp::socket& socket, bytes message, std::uint8_t* reply,
                               std::size_t reply_size, const proxy_rearm& rearm) {
    error_code ec;
    // An empty message makes this a read only, as the bound-address reads use it.
    if (!message.empty()) {
        rearm_deadline(rearm);
        co_await asio::async_write(socket, asio::buffer(message), with(ec));
        if (ec) {
            co_return false;
        }
    }
    rearm_deadline(rearm);
    // async_read completes only when the whole buffer is filled; an end of stream before that is
    // an error, so it returns false.
    co_await asio::async_read(socket, asio::buffer(reply, reply_size), with(ec));
    co_return !ec;
}

// The method the proxy chose among `methods`; 255 on a transport error.
asio::awaitable<std::uint8_t> socks5_greet(tcp::socket& socket, bytes methods,
                                           const proxy_rearm& rearm) {
    // Laid out by index: GCC 12 takes a range insert behind a two-byte start for an
    // out-of-bounds copy in optimised builds.
    bytes greeting(2 + methods.size());
    // Version 5, the method count, then one byte per method offered.
    greeting[0] = 0x05;
    greeting[1] = static_cast<std::uint8_t>(methods.size());
    for (std::size_t i = 0; i < methods.size(); ++i) {
        greeting[2 + i] = methods[i];
    }
    std::array<std::uint8_t, 2> reply{};
    if (!co_await exchange(socket, greeting, reply.data(), reply.size(), rearm)) {
        // 0xFF is the code for no acceptable method, so a transport error fails both callers'
        // checks of the chosen method, which want 0x00 or 0x02.
        co_return 0xFF;
    }
    // Only the chosen method byte of the two-byte reply is used.
    co_return reply[1];
}

asio::awaitable<bool> socks5_auth(tcp::socket& socket, const std::string& user,
                                  const std::string& password, const proxy_rearm& rearm) {
    // Sub-negotiation version 1, the user length and bytes, then the password length and bytes.
    // Each length fits a byte because socks5_handshake refuses longer fields before anything is
    // sent.
    bytes request{0x01, static_cast<std::uint8_t>(user.size())};
    request.insert(request.end(), user.begin(), user.end());
    request.push_back(static_cast<std::uint8_t>(password.size()));
    request.insert(request.end(), password.begin(), password.end());
    std::array<std::uint8_t, 2> reply{};
    // GCC 12 miscompiles co_await inside && || and ?: : each one stands alone.
    const bool answered = co_await exchange(socket, request, reply.data(), reply.size(), rearm);
    // Success needs both a full reply and a status byte of 0.
    co_return answered&& reply[1] == 0x00;
}

// CONNECT to the target's address; 0 on success, -1 on failure.
asio::awaitable<int> socks5_request(tcp::socket& socket, const tcp::endpoint& target,
                                    const proxy_rearm& rearm) {
    // Version 5, command CONNECT, a reserved zero, then address type 1 with 4 bytes for IPv4 or
    // type 4 with 16 bytes for IPv6.
    bytes request{0x05, 0x01, 0x00};
    const asio::ip::address address = target.address();
    if (address.is_v4()) {
        request.push_back(0x01);
        const auto raw = address.to_v4().to_bytes();
        request.insert(request.end(), raw.begin(), raw.end());
    } else {
        request.push_back(0x04);
        const auto raw = address.to_v6().to_bytes();
        request.insert(request.end(), raw.begin(), raw.end());
    }
    // The port goes high byte first; port 443 (0x01BB) is sent as 0x01, 0xBB.
    request.push_back(static_cast<std::uint8_t>(target.port() >> 8));
    request.push_back(static_cast<std::uint8_t>(target.port() & 0xFF));

    // Version, reply code, reserved byte and bound address type; a reply code other than 0 fails.
    std::array<std::uint8_t, 4> head{};
    if (!co_await exchange(socket, request, head.data(), head.size(), rearm)) {
        co_return -1;
    }
    if (head[1] != 0x00) {
        co_return -1;
    }
    // The bound address is read past and not used.
    std::array<std::uint8_t, 258> bound{};
    std::size_t bound_size = 0;
    switch (head[3]) {
        case 0x01: bound_size = 4 + 2; break;
        case 0x04: bound_size = 16 + 2; break;
        // The length byte lands in bound[0], and the name and port are then read over it from the
        // start of the buffer.
        case 0x03:  // a domain name: one length byte, the name, the port
            if (!co_await exchange(socket, bytes(), bound.data(), 1, rearm)) {
                co_return -1;
            }
            bound_size = bound[0] + 2u;
            break;
        // With an unknown address type the rest of the reply has no known length, so the exchange
        // fails.
        default: co_return -1;
    }
    const bool bound_read = co_await exchange(socket, bytes(), bound.data(), bound_size, rearm);
    co_return bound_read ? 0 : -1;
}

asio::awaitable<int> socks5_connect(tcp::socket& socket, const tcp::endpoint& target,
                                    const proxy_rearm& rearm) {
    // Method lists are built outside the co_await expression: GCC 12 cannot place an
    // initializer list's array in a coroutine frame.
    bytes methods(1, 0x00);
    // Offers only "no authentication"; any other choice, including a transport error, fails.
    if (co_await socks5_greet(socket, std::move(methods), rearm) != 0x00) {
        co_return -1;
    }
    co_return co_await socks5_request(socket, target, rearm);
}

asio::awaitable<int> socks5_connect_auth(tcp::socket& socket, const tcp::endpoint& target,
                                         const std::string& user, const std::string& password,
                                         const proxy_rearm& rearm) {
    // Offers no authentication (0x00) and user name and password (0x02); when the proxy picks
    // 0x00, the credentials are never sent.
    bytes methods(2, 0x00);
    methods[1] = 0x02;
    const std::uint8_t method = co_await socks5_greet(socket, std::move(methods), rearm);
    if (method == 0x02) {
        if (!co_await socks5_auth(socket, user, password, rearm)) {
            co_return -1;
        }
    } else if (method != 0x00) {
        co_return -1;
    }
    co_return co_await socks5_request(socket, target, rearm);
}

asio::awaitable<proxy_outcome> socks5_handshake(tcp::socket& socket, std::string host,
                                                std::string port, std::string user,
                                                std::string password, proxy_rearm rearm) {
    // The check comes before resolution and any byte sent, and it applies whichever method is used
    // later.
    if (user.size() > SOCKS5_FIELD_LIMIT || password.size() > SOCKS5_FIELD_LIMIT) {
        co_return failure(SOCKS5_FAILED);
    }
    // The client resolves the target itself; the proxy sees only the address.
    tcp::resolver resolver(socket.get_executor());
    error_code ec;
    const auto results =
        co_await resolver.async_resolve(host, port, tcp::resolver::address_configured, with(ec));
    if (ec || results.empty()) {
        co_return failure(SOCKS5_FAILED);
    }
    // Only the first resolved address is tried; a refusal there is not retried with the others.
    const tcp::endpoint target = results.begin()->endpoint();
    int outcome = -1;
    // Authentication is offered when either field is set, so a password with an empty user sends a
    // zero-length user.
    if (user.empty() && password.empty()) {
        outcome = co_await socks5_connect(socket, target, rearm);
    } else {
        outcome = co_await socks5_connect_auth(socket, target, user, password, rearm);
    }
    if (outcome != 0) {
        co_return failure(SOCKS5_FAILED);
    }
    co_return proxy_outcome{true, {}, {}};
}

}  // namespace

asio::awaitable<proxy_outcome> proxy_step(tcp::socket& socket, int kind, std::string host,
                                          std::string port, std::string user, std::string password,
                                          proxy_rearm rearm) {
    // Every kind but PROXY_SOCKS5, PROXY_NONE included, takes the HTTP CONNECT path.
    if (kind == PROXY_SOCKS5) {
        co_return co_await socks5_handshake(socket, std::move(host), std::move(port),
                                            std::move(user), std::move(password), std::move(rearm));
    }
    co_return co_await http_connect_handshake(socket, std::move(host), std::move(port),
                                              std::move(user), std::move(password),
                                              std::move(rearm));
}

void async_proxy_step(tcp::socket& socket, int kind, std::string host, std::string port,
                      std::string user, std::string password, proxy_rearm rearm,
                      std::function<void(proxy_outcome)> done) {
    // The completion handler gets either an exception or the outcome and runs on the socket's
    // executor, so done always receives an outcome.
    asio::co_spawn(
        socket.get_executor(),
        proxy_step(socket, kind, std::move(host), std::move(port), std::move(user),
                   std::move(password), std::move(rearm)),
        [kind, done = std::move(done)](std::exception_ptr failed, proxy_outcome outcome) {
            if (failed) {
                // An escaped exception carries no transport code, only the kind's generic failure
                // text.
                outcome = failure(kind == PROXY_SOCKS5 ? SOCKS5_FAILED : HTTP_PROXY_ERROR);
            }
            done(std::move(outcome));
        });
}
