#pragma once

// A server on a loopback address with its own thread and io_context; each accepted
// connection is served by a coroutine of the derived class. Derived classes call start() at
// the end of their constructor and stop() at the start of their destructor.

#include <utility>  // Boost 1.74's coroutine header uses std::exchange without including it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

class loopback_service {
public:
    loopback_service(const loopback_service&) = delete;
    loopback_service& operator=(const loopback_service&) = delete;

    std::string port() const { return std::to_string(acceptor_.local_endpoint().port()); }
    // Connections accepted so far.
    int connections() const;

protected:
    explicit loopback_service(const std::string& address = "127.0.0.1");
    virtual ~loopback_service();

    void start();
    void stop();
    virtual boost::asio::awaitable<void> serve(boost::asio::ip::tcp::socket socket) = 0;

    boost::asio::io_context& io() { return io_; }
    mutable std::mutex mutex_;  // guards what derived classes record

private:
    boost::asio::awaitable<void> accept_loop();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    int connections_ = 0;
    std::thread thread_;
};

// The completion token of the fixtures' coroutines: errors land in `ec` instead of throwing.
inline auto with_error(boost::system::error_code& ec) {
    return boost::asio::redirect_error(boost::asio::use_awaitable, ec);
}

// Reads from `from` and writes to `to` until either side ends, then shuts `to` for sending.
boost::asio::awaitable<void> pipe_bytes(boost::asio::ip::tcp::socket& from,
                                        boost::asio::ip::tcp::socket& to);

// Waits the time on the socket's executor.
boost::asio::awaitable<void> pause_for(std::chrono::milliseconds time);
