/*
 * Serves each connection by replaying script_, plainly or over TLS, and records what the client
 * sends. serve() reserves a slot in received_ under the mutex, then runs play(). play() takes the
 * steps in order. read_into() appends every read to that connection's slot, so tests and later
 * steps see all bytes. Unless a step ends the connection, play() closes in an orderly way: it
 * shuts sending, then drains the client for up to five seconds.
 */
#include "tests/net/support/scripted_server.h"

#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <array>

// GCC 12 takes the frame allocator of Boost 1.74's coroutines for a mismatched new/delete
// pair; the pair is Boost's own and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Enough to read what a client sends; a test that runs longer has gone wrong.
constexpr auto DRAIN_LIMIT = std::chrono::seconds(5);

}  // namespace

// start() comes last so script_ is set before any connection is served.
scripted_server::scripted_server(std::vector<server_step> script, const std::string& address)
    : loopback_service(address), script_(std::move(script)) {
    start();
}

scripted_server::scripted_server(std::vector<server_step> script, const test_cert& cert,
                                 const std::string& address)
    : loopback_service(address),
      script_(std::move(script)),
      tls_(std::make_unique<ssl::context>(ssl::context::tls_server)) {
    // Certificate chain and key are loaded from PEM in memory; these overloads throw on bad PEM.
    tls_->use_certificate_chain(asio::buffer(cert.cert_pem));
    tls_->use_private_key(asio::buffer(cert.key_pem), ssl::context::pem);
    start();
}

// Stopping first ends the serve coroutines before script_ and received_ are destroyed.
scripted_server::~scripted_server() { stop(); }

std::string scripted_server::received(int connection) const {
    std::lock_guard lock(mutex_);
    const auto index = static_cast<std::size_t>(connection);
    // An index past the connections seen, or a negative one cast to a huge size, yields empty
    // text.
    return index < received_.size() ? received_[index] : std::string();
}

int scripted_server::failed_handshakes() const {
    std::lock_guard lock(mutex_);
    return failed_handshakes_;
}

asio::awaitable<void> scripted_server::serve(tcp::socket socket) {
    std::size_t connection = 0;
    {
        std::lock_guard lock(mutex_);
        // The slot index is the order in which serve started, matching received(0), received(1)
        // and so on.
        connection = received_.size();
        received_.emplace_back();
    }
    // Without TLS the socket is both the stream and the raw TCP layer.
    if (!tls_) {
        co_await play(socket, socket, connection);
        co_return;
    }
    ssl::stream<tcp::socket> stream(std::move(socket), *tls_);
    error_code ec;
    co_await stream.async_handshake(ssl::stream_base::server, with_error(ec));
    // A failed handshake is counted and the connection gets no script.
    if (ec) {
        std::lock_guard lock(mutex_);
        ++failed_handshakes_;
        co_return;
    }
    co_await play(stream, stream.next_layer(), connection);
}

template <class Stream>
asio::awaitable<bool> scripted_server::read_into(Stream& stream, std::size_t connection) {
    std::array<char, 4096> buffer{};
    error_code ec;
    const std::size_t n = co_await stream.async_read_some(asio::buffer(buffer), with_error(ec));
    std::lock_guard lock(mutex_);
    // Bytes are appended even on the read that fails, where n may be 0. The result is false on any
    // error, end of stream included.
    received_[connection].append(buffer.data(), n);
    co_return !ec;
}

template <class Stream>
asio::awaitable<void> scripted_server::play(Stream& stream, tcp::socket& tcp,
                                            std::size_t connection) {
    error_code ec;
    for (const server_step& step : script_) {
        switch (step.what) {
            case server_step::kind::read_request:
                // The check comes before each read, so a second read_request step finds the blank
                // line already received and passes at once.
                for (;;) {
                    {
                        std::lock_guard lock(mutex_);
                        if (received_[connection].find("\r\n\r\n") != std::string::npos) {
                            break;
                        }
                    }
                    if (!co_await read_into(stream, connection)) {
                        co_return;
                    }
                }
                break;
            case server_step::kind::send:
                co_await asio::async_write(stream, asio::buffer(step.bytes), with_error(ec));
                if (ec) {
                    co_return;
                }
                break;
            case server_step::kind::pause: co_await pause_for(step.time); break;
            case server_step::kind::silence:
                // Keeps reading until the peer closes or fails. The socket then closes as the
                // coroutine frame goes.
                while (co_await read_into(stream, connection)) {
                }
                co_return;
            case server_step::kind::reset:
                // Linger on with timeout 0 makes close send RST instead of FIN.
                tcp.set_option(tcp::socket::linger(true, 0), ec);
                tcp.close(ec);
                co_return;
            // Closes the raw TCP socket, so a TLS stream ends without close_notify.
            case server_step::kind::close_abruptly: tcp.close(ec); co_return;
        }
    }
    // An orderly end: say so, then read until the client has closed, so that no unread byte
    // turns the close into a reset.
    if constexpr (std::is_same_v<Stream, ssl::stream<tcp::socket>>) {
        // Sends close_notify and waits for the peer's reply or an error.
        co_await stream.async_shutdown(with_error(ec));
    } else {
        tcp.shutdown(tcp::socket::shutdown_send, ec);
    }
    const auto until = std::chrono::steady_clock::now() + DRAIN_LIMIT;
    std::array<char, 4096> buffer{};
    // The deadline is checked only between reads, so one blocked read can run past it.
    while (std::chrono::steady_clock::now() < until) {
        // Reads the raw socket even under TLS, since after shutdown only the close matters.
        co_await tcp.async_read_some(asio::buffer(buffer), with_error(ec));
        if (ec) {
            break;
        }
    }
    tcp.close(ec);
}
