/*
 * Implements two scripted loopback proxies as coroutines. Each serve() reads the client's side of
 * the handshake and stores the raw bytes under mutex_ for the test thread's getters. It then sends
 * the scripted reply and either hands the socket to finish() for the chosen ending or to tunnel(),
 * which connects to the named target and relays both directions. Every awaited step reports into
 * an error_code, and a failed step just ends that one connection.
 */
#include "tests/net/support/test_proxies.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <memory>

// GCC 12 takes the frame allocator of Boost 1.74's coroutines for a mismatched new/delete
// pair; the pair is Boost's own and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Connects to the target and passes bytes both ways until both directions have ended.
asio::awaitable<void> tunnel(tcp::socket client, tcp::endpoint target) {
    // inner is shared so that the spawned relay and this coroutine can both hold it until the
    // later of the two ends.
    auto inner = std::make_shared<tcp::socket>(client.get_executor());
    error_code ec;
    co_await inner->async_connect(target, with_error(ec));
    if (ec && target.address().is_loopback()) {
        // A client whose "localhost" resolved to the other loopback (/etc/hosts may list ::1
        // first) means the same test server, which listens on one of them.
        inner->close(ec);
        const bool v6 = target.address().is_v6();
        target.address(v6 ? asio::ip::address(asio::ip::address_v4::loopback())
                          : asio::ip::address(asio::ip::address_v6::loopback()));
        co_await inner->async_connect(target, with_error(ec));
    }
    // When the retry fails as well, the client socket is dropped as the coroutine returns, so the
    // client sees the connection close with nothing sent.
    if (ec) {
        co_return;
    }
    // Both sockets live in shared_ptrs captured by the detached task. The spawned task and this
    // coroutine each run one pipe_bytes call with the sockets in opposite order, one for each
    // direction.
    auto outer = std::make_shared<tcp::socket>(std::move(client));
    asio::co_spawn(
        outer->get_executor(),
        [outer, inner]() -> asio::awaitable<void> { co_await pipe_bytes(*inner, *outer); },
        asio::detached);
    co_await pipe_bytes(*outer, *inner);
}

// reset sets linger to zero so that close() drops the connection with a reset instead of an
// orderly shutdown. silence reads and discards until the client closes or an error occurs, so the
// client never gets a reply. close, and a tunnel that reached here after a failed write, just
// close.
asio::awaitable<void> finish(tcp::socket socket, proxy_then then) {
    error_code ec;
    std::array<char, 1024> buffer{};
    switch (then) {
        case proxy_then::reset: socket.set_option(tcp::socket::linger(true, 0), ec); break;
        case proxy_then::silence:
            while (!ec) {
                co_await socket.async_read_some(asio::buffer(buffer), with_error(ec));
            }
            break;
        case proxy_then::close:
        case proxy_then::tunnel: break;
    }
    socket.close(ec);
}

}  // namespace

http_connect_proxy::http_connect_proxy(std::string reply, proxy_then then)
    : reply_(std::move(reply)), then_(then) {
    start();
}

http_connect_proxy::~http_connect_proxy() { stop(); }

// serve() writes request_ under the same mutex, so the copy never sees a half-written string.
std::string http_connect_proxy::request() const {
    std::lock_guard lock(mutex_);
    return request_;
}

asio::awaitable<void> http_connect_proxy::serve(tcp::socket socket) {
    asio::streambuf buffer;
    error_code ec;
    // size counts the bytes up to and including the first blank line. Anything the client sent
    // after it stays in the streambuf and is not forwarded.
    const std::size_t size =
        co_await asio::async_read_until(socket, buffer, "\r\n\r\n", with_error(ec));
    if (ec) {
        co_return;
    }
    const std::string request(asio::buffers_begin(buffer.data()),
                              asio::buffers_begin(buffer.data()) + static_cast<long>(size));
    {
        std::lock_guard lock(mutex_);
        request_ = request;
    }
    if (!reply_.empty()) {
        co_await asio::async_write(socket, asio::buffer(reply_), with_error(ec));
    }
    // Any ending other than tunnel, or a failed reply write, stops the connection here, before the
    // target is parsed.
    if (then_ != proxy_then::tunnel || ec) {
        co_await finish(std::move(socket), then_);
        co_return;
    }
    // "CONNECT host:port HTTP/1.1": the tests name their targets by address.
    const std::size_t begin = request.find(' ') + 1;
    // For "CONNECT [::1]:8443 HTTP/1.1", begin is 8 and end is the second space. colon is the last
    // ':' before end, so host is "[::1]" (brackets stripped below) and the port text is "8443".
    const std::size_t colon = request.rfind(':', request.find(' ', begin));
    const std::size_t end = request.find(' ', begin);
    std::string host = request.substr(begin, colon - begin);
    if (host.size() > 1 && host.front() == '[') {
        host = host.substr(1, host.size() - 2);
    }
    const auto port =
        static_cast<unsigned short>(std::stoi(request.substr(colon + 1, end - colon - 1)));
    const asio::ip::address address =
        host == "localhost" ? asio::ip::make_address("127.0.0.1") : asio::ip::make_address(host);
    co_await tunnel(std::move(socket), tcp::endpoint(address, port));
}

socks5_proxy::socks5_proxy(socks5_script script) : script_(std::move(script)) { start(); }

socks5_proxy::~socks5_proxy() { stop(); }

std::string socks5_proxy::greeting() const {
    std::lock_guard lock(mutex_);
    return greeting_;
}

std::string socks5_proxy::auth() const {
    std::lock_guard lock(mutex_);
    return auth_;
}

std::string socks5_proxy::connect_request() const {
    std::lock_guard lock(mutex_);
    return connect_request_;
}

// Walks the handshake in order: greeting, scripted method choice, the username and password
// exchange when method 0x02 is chosen, then the CONNECT request. Each client message's bytes land
// in their own recorded field.
asio::awaitable<void> socks5_proxy::serve(tcp::socket socket) {
    error_code ec;
    // Reads exactly `size` more bytes and appends them to `record`.
    auto read = [&](std::string& record, std::size_t size) -> asio::awaitable<bool> {
        std::string bytes(size, '\0');
        co_await asio::async_read(socket, asio::buffer(bytes), with_error(ec));
        // The bytes are appended even when the read failed, so a getter shows what the client had
        // got to.
        std::lock_guard lock(mutex_);
        record += bytes;
        co_return !ec;
    };
    // Yields the last recorded byte as unsigned, which is the count or length the next read needs.
    // Each call follows a successful read, so record is never empty here.
    auto last = [&](const std::string& record) {
        std::lock_guard lock(mutex_);
        return static_cast<std::uint8_t>(record.back());
    };

    // One co_await per statement: GCC 12 miscompiles them inside || and &&.
    if (!co_await read(greeting_, 2)) {
        co_return;
    }
    // The greeting's second byte is the number of methods: after 05 02, last() gives 2 and two
    // more bytes are read.
    if (!co_await read(greeting_, last(greeting_))) {
        co_return;
    }
    if (script_.silent_after_greeting) {
        co_await finish(std::move(socket), proxy_then::silence);
        co_return;
    }
    // Any method other than 0x00 (no authentication) or 0x02 (username and password) ends the
    // connection right after this reply.
    const std::array<std::uint8_t, 2> choice{0x05, script_.method};
    co_await asio::async_write(socket, asio::buffer(choice), with_error(ec));
    if (ec || (script_.method != 0x00 && script_.method != 0x02)) {
        co_return;
    }
    if (script_.method == 0x02) {
        // The four reads take version and username length, the username, the password length, then
        // the password. For 01 02 'a' 'b' 01 'c' they read 2, 2, 1 and 1 bytes.
        if (!co_await read(auth_, 2)) {
            co_return;
        }
        if (!co_await read(auth_, last(auth_))) {
            co_return;
        }
        if (!co_await read(auth_, 1)) {
            co_return;
        }
        if (!co_await read(auth_, last(auth_))) {
            co_return;
        }
        // A non-zero scripted status is sent and then the connection ends before any CONNECT is
        // read.
        const std::array<std::uint8_t, 2> status{0x01, script_.auth_status};
        co_await asio::async_write(socket, asio::buffer(status), with_error(ec));
        if (ec || script_.auth_status != 0x00) {
            co_return;
        }
    }
    // The first four bytes are version, command, reserved and address type. Type 0x04 is followed
    // by 16 address bytes and 2 port bytes; any other type is read as 4 plus 2.
    if (!co_await read(connect_request_, 4)) {
        co_return;
    }
    const bool v6 = last(connect_request_) == 0x04;
    if (!co_await read(connect_request_, v6 ? 18 : 6)) {
        co_return;
    }
    // The reply's first three bytes are version 5, the scripted code and a reserved zero; the
    // script's bound supplies the rest unchanged.
    const std::string reply =
        std::string{'\x05', static_cast<char>(script_.reply_code), '\0'} + script_.bound;
    co_await asio::async_write(socket, asio::buffer(reply), with_error(ec));
    if (ec || script_.reply_code != 0x00) {
        co_return;
    }
    // The address starts at offset 4, after the header, and the port follows it high byte first.
    // For example, port bytes 0x20 0xFB give 8443.
    std::string request = connect_request();
    const auto* raw = reinterpret_cast<const unsigned char*>(request.data());
    asio::ip::address address;
    if (v6) {
        asio::ip::address_v6::bytes_type bytes{};
        std::copy(raw + 4, raw + 20, bytes.begin());
        address = asio::ip::address_v6(bytes);
    } else {
        address = asio::ip::address_v4({raw[4], raw[5], raw[6], raw[7]});
    }
    const std::size_t port_at = v6 ? 20 : 8;
    const auto port = static_cast<unsigned short>(raw[port_at] << 8 | raw[port_at + 1]);
    co_await tunnel(std::move(socket), tcp::endpoint(address, port));
}
