#pragma once

// The quote push channel: a worker thread that keeps one quote connection (CSslClient) open
// for as long as the channel runs. After a connection that handed text over it connects again
// at once; after one that did not, it waits first, 1 s, then twice as long each time up to
// 30 s, so that a server or proxy that is down is not hammered. Connection settings (quote
// host and port, proxy) are read afresh for every connection.
//
// start, stop and the destructor belong to the owner's thread. stop is cooperative: it clears
// the running flag, wakes the wait and has the current connection closed on the worker's own
// io_context; the worker then leaves its loop without connecting again. No step makes it wait
// long: a name lookup still running is left to finish on its own thread.

#include "qrx_client/net/push/detached_resolver.h"
#include "qrx_client/net/push/price_sink.h"
#include "qrx_client/net/push/push_backoff.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace boost::asio {
class io_context;
}
class CSslClient;

class PriceHandle {
public:
    // `sink` receives the text and the connection's state on the worker thread; it must
    // outlive this object. `lookup` resolves the quote server's (or the proxy's) name; stop
    // does not wait for it.
    explicit PriceHandle(price_sink& sink, push_backoff backoff = {},
                         detached_resolver::lookup_fn lookup = detached_resolver::system_lookup);
    PriceHandle(const PriceHandle&) = delete;
    PriceHandle& operator=(const PriceHandle&) = delete;
    // Stops the worker and waits for it to end.
    ~PriceHandle();

    // The quote server to connect to; used from the next connection on.
    void set_server(const std::string& host, const std::string& port);
    // Starts the worker; a worker still running from an earlier start is stopped and waited
    // for first.
    void start();
    // Asks the worker to end without waiting for it.
    void stop();

private:
    static void thread_proc(PriceHandle* self);
    void run();
    // One connection from start to end; true when it handed text over.
    bool run_connection();
    bool connect_and_read();
    // Waits out the back-off; false when stop came first.
    bool wait_before_connecting(std::chrono::milliseconds delay);
    void join();

    price_sink& sink_;
    const push_backoff backoff_;
    const detached_resolver::lookup_fn lookup_;
    std::atomic<bool> running_{false};
    std::thread worker_;

    std::mutex mutex_;  // guards what follows
    std::condition_variable wake_;
    CSslClient* current_ = nullptr;
    boost::asio::io_context* current_io_ = nullptr;
    std::string host_;
    std::string port_;
};
