// The quote push channel: a TLS listener that checks the subscription of a logged-in session
// ("/korvane?sessionId=...&validStr=md5(sessionId+sessionId)&..."), then streams one frame of
// every product's quote per tick, each frame in a TLS record of its own, with the "wait"
// keep-alive in between. For tests it can stall, send garbage or drop its connections.
#pragma once

#include "tools/testserver/push_mode.h"
#include "tools/testserver/quote_book.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qrx::testserver {

class push_connection;

class quote_push_server {
public:
    // Tells whether a sessionId belongs to a logged-in session: a login number of one followed
    // by the decimal time.
    using session_check = std::function<bool(const std::string& session_id)>;

    quote_push_server(boost::asio::io_context& io, boost::asio::ssl::context& tls,
                      quote_book& quotes, session_check check, std::chrono::milliseconds interval,
                      std::chrono::milliseconds keepalive);
    ~quote_push_server();

    unsigned short open(unsigned short port);
    void close();

    void set_mode(push_mode mode) { mode_ = mode; }
    push_mode mode() const { return mode_; }
    // The trading date of the frames, "YYYYMMDD"; empty gives the local date.
    void set_date(const std::string& date);

    // True when the subscription request line is one the channel accepts.
    bool accepts(const std::string& request_line) const;

private:
    void accept();
    void tick();
    void keepalive();
    std::string date() const;

    boost::asio::io_context& io_;
    boost::asio::ssl::context& tls_;
    quote_book& quotes_;
    session_check check_;
    std::chrono::milliseconds interval_, keepalive_interval_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::steady_timer tick_timer_, keepalive_timer_;
    std::atomic<push_mode> mode_{push_mode::normal};
    mutable std::mutex date_mutex_;
    std::string date_;
    std::list<std::shared_ptr<push_connection>> connections_;
};

// 32 lower-case hexadecimal digits of the MD5 of text.
std::string md5_hex(const std::string& text);

}  // namespace qrx::testserver
