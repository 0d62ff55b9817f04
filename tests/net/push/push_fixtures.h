#pragma once

// What the quote channel tests share: a sink that records what the channel hands over, a log
// that counts connection attempts, a port that refuses connections until it is opened, a port
// whose connects never complete, a name lookup that never answers, and a wait for conditions met
// on other threads.

#include "qrx_client/net/push/detached_resolver.h"
#include "qrx_client/net/push/price_sink.h"
#include "include/interface/ilog.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using push_clock = std::chrono::steady_clock;

// Polls `condition` until it holds; false when it still fails after five seconds.
bool eventually(const std::function<bool()>& condition);

// MD5 of the text as 32 lower-case hexadecimal digits, by OpenSSL.
std::string md5_hex(const std::string& text);

class recording_sink final : public price_sink {
public:
    void enqueue_pushed_message(std::string text) override;
    void on_quote_net_state(int state) override;

    std::vector<std::string> texts() const;
    std::vector<int> states() const;
    // When the state was reported the first time; the epoch when it never was.
    push_clock::time_point first_state_time(int state) const;
    // The next hand-over throws this many times before the sink takes text again: a standard
    // exception, or, with `standard` false, an object of no exception class.
    void fail_next_texts(int count, bool standard = true);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<std::pair<int, push_clock::time_point>> states_;
    int failures_ = 0;
    bool standard_failure_ = true;
};

// Counts the lines that start a connection, written from any thread.
class attempt_log final : public vex::tt::ilog {
public:
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "ilog"; }
    int write(int level, const char* file, int line, const char* text, int length) override;
    bool is_enabled(int) override { return true; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

    int attempts() const;
    // The time from each attempt to the next, in order.
    std::vector<push_clock::duration> gaps() const;

private:
    mutable std::mutex mutex_;
    std::vector<push_clock::time_point> attempt_times_;
};

// Attaches an attempt_log to the process-wide log handle for the life of the object.
class attached_attempt_log {
public:
    attached_attempt_log();
    ~attached_attempt_log();
    attached_attempt_log(const attached_attempt_log&) = delete;
    attached_attempt_log& operator=(const attached_attempt_log&) = delete;

    int attempts() const { return log_->attempts(); }
    std::vector<push_clock::duration> gaps() const { return log_->gaps(); }

private:
    attempt_log* log_;
};

// A loopback port that is bound but not listening, so that connections to it are refused,
// until open() lets connections through to the target port.
class refusing_gate {
public:
    explicit refusing_gate(std::string target_port);
    ~refusing_gate();
    refusing_gate(const refusing_gate&) = delete;
    refusing_gate& operator=(const refusing_gate&) = delete;

    std::string port() const;
    void open();

private:
    void accept_next();

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::string target_port_;
    std::thread thread_;
};

// A loopback port whose queue of unaccepted connections is full, so that a further connect
// waits for an answer that never comes.
class unanswered_port {
public:
    unanswered_port();
    std::string port() const;

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::socket filler_;
};

// A name lookup that answers only when released (or when the object goes), as a resolver
// whose server never replies.
class never_answering_lookup {
public:
    never_answering_lookup() = default;
    ~never_answering_lookup();
    never_answering_lookup(const never_answering_lookup&) = delete;
    never_answering_lookup& operator=(const never_answering_lookup&) = delete;

    detached_resolver::lookup_fn function();
    // True once a lookup has begun (waits at most five seconds).
    bool wait_for_call();
    // Lets every lookup answer "host not found" and waits until they have.
    void release();

private:
    std::mutex mutex_;
    std::condition_variable called_;
    std::condition_variable released_;
    std::condition_variable left_;
    int calls_ = 0;
    int inside_ = 0;
    bool release_ = false;
};
