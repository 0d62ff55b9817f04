/*
 * Runs the quote channel's worker: run makes one connection at a time and, after each one that
 * handed nothing over, waits out a growing back-off. Each connection lives on the worker's stack
 * and is published under mutex_ while it runs, so stop can post a close to it. The same lock
 * guards the server address, which is copied once per connection.
 */
#include "qrx_client/net/push/price_handle.h"

#include "platform/base/signal_stack.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/http/tls_client_context.h"
#include "qrx_client/net/push/ssl_client.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <exception>
#include <utility>

namespace asio = boost::asio;
using namespace vex::tt;

PriceHandle::PriceHandle(price_sink& sink, push_backoff backoff,
                         detached_resolver::lookup_fn lookup)
    : sink_(sink), backoff_(backoff), lookup_(std::move(lookup)) {}

PriceHandle::~PriceHandle() {
    stop();
    join();
}

void PriceHandle::set_server(const std::string& host, const std::string& port) {
    std::lock_guard lock(mutex_);
    host_ = host;
    port_ = port;
}

void PriceHandle::start() {
    if (worker_.joinable()) {
        stop();
        join();
    }
    running_ = true;
    worker_ = std::thread(thread_proc, this);
}

void PriceHandle::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        // The socket belongs to the worker's io_context: the close runs there.
        if (current_ != nullptr) {
            CSslClient* client = current_;
            // The pointers are valid here because connect_and_read clears them under this same
            // lock before the client and io_context are destroyed. Posting the close keeps it on
            // the worker's thread, where the client's handlers run.
            asio::post(*current_io_, [client] { client->close(); });
        }
    }
    wake_.notify_all();
}

void PriceHandle::join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void PriceHandle::thread_proc(PriceHandle* self) {
    const platform::signal_stack_scope
        signal_stack;  // a stack overflow still reaches crash capture
    try {
        self->run();
    } catch (...) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "quote push thread ends on an unexpected failure");
    }
}

void PriceHandle::run() {
    std::chrono::milliseconds delay{0};
    while (running_) {
        // With the default back-off, failed connections wait 1 s, 2 s, 4 s, 8 s and 16 s, then 30
        // s each time, since 32 s is capped. A connection that delivered text resets the wait to
        // none.
        if (delay.count() > 0 && !wait_before_connecting(delay)) {
            break;
        }
        if (run_connection()) {
            delay = std::chrono::milliseconds(0);
        } else if (delay.count() == 0) {
            delay = backoff_.first;
        } else {
            delay = std::min(delay * 2, backoff_.longest);
        }
    }
}

bool PriceHandle::wait_before_connecting(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    // The predicate form returns true when running_ turned false, so stop yields false here. A
    // timeout with running_ still true yields true.
    return !wake_.wait_for(lock, delay, [this] { return !running_; });
}

bool PriceHandle::run_connection() {
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "start update price");
    bool delivered = false;
    // A failure of one connection, however it shows, is followed by the next connection.
    try {
        delivered = connect_and_read();
    } catch (const std::exception& failure) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__, "quote connection failed: %s",
                  failure.what());
    } catch (...) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "quote connection failed on an unknown exception");
    }
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "end update price");
    return delivered;
}

bool PriceHandle::connect_and_read() {
    asio::io_context io;
    asio::ssl::context context = make_tls_client_context();
    CSslClient client(io, context, sink_, lookup_);
    std::string host;
    std::string port;
    {
        std::lock_guard lock(mutex_);
        // The check is made under the lock, so a stop that already ran is seen here. A stop that
        // comes later finds current_ set and posts the close.
        if (!running_) {
            return false;
        }
        current_ = &client;
        current_io_ = &io;
        host = host_;
        port = port_;
    }
    // withdraw is declared after io and client, so it is destroyed before them. The pointers are
    // therefore cleared while their targets still exist, and this holds even when connect or run
    // throws.
    struct withdraw {
        PriceHandle& owner;
        ~withdraw() {
            std::lock_guard lock(owner.mutex_);
            owner.current_ = nullptr;
            owner.current_io_ = nullptr;
        }
    } published{*this};

    const auto settings = get_cfg_mgr().values();
    client.connect(host, port, settings->proxy_type, settings->proxy_host,
                   std::to_string(settings->proxy_port), settings->proxy_user,
                   settings->proxy_password);
    io.run();
    return client.delivered();
}
