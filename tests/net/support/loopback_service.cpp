/*
 * Runs the shared base of the loopback test servers and two coroutine helpers. start() queues the
 * accept loop, then runs io_ on its own thread. The loop counts each connection under the mutex
 * and spawns the derived serve() for it. stop() halts io_ and joins. pipe_bytes copies one
 * direction until either side fails, and pause_for waits without throwing.
 */
#include "tests/net/support/loopback_service.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/write.hpp>

#include <array>

// GCC 12 takes the frame allocator of Boost 1.74's coroutines for a mismatched new/delete
// pair; the pair is Boost's own and matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Port 0 makes the system choose a free port; port() reads the one chosen.
loopback_service::loopback_service(const std::string& address)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address(address), 0)) {}

loopback_service::~loopback_service() = default;

int loopback_service::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

// The accept loop is queued before run(), so run() has work and does not return at once.
void loopback_service::start() {
    asio::co_spawn(io_, accept_loop(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
}

void loopback_service::stop() {
    io_.stop();
    // The joinable check allows stop() without start() or a second time.
    if (thread_.joinable()) {
        thread_.join();
    }
}

asio::awaitable<void> loopback_service::accept_loop() {
    for (;;) {
        boost::system::error_code ec;
        // Any accept error, such as the acceptor closing, ends the loop.
        tcp::socket socket = co_await acceptor_.async_accept(with_error(ec));
        if (ec) {
            co_return;
        }
        {
            std::lock_guard lock(mutex_);
            ++connections_;
        }
        asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
}

// Only the n bytes read are written. The shutdown at the end lets the far peer see end of stream,
// and its error is ignored because either socket may already be gone.
asio::awaitable<void> pipe_bytes(tcp::socket& from, tcp::socket& to) {
    std::array<char, 4096> buffer{};
    for (;;) {
        boost::system::error_code ec;
        const std::size_t n = co_await from.async_read_some(asio::buffer(buffer), with_error(ec));
        if (ec) {
            break;
        }
        co_await asio::async_write(to, asio::buffer(buffer.data(), n), with_error(ec));
        if (ec) {
            break;
        }
    }
    boost::system::error_code ignored;
    to.shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> pause_for(std::chrono::milliseconds time) {
    asio::steady_timer timer(co_await asio::this_coro::executor, time);
    boost::system::error_code ignored;
    // An error such as cancellation ends the wait quietly instead of throwing.
    co_await timer.async_wait(with_error(ignored));
}
