#pragma once

// Name resolution that a connection can walk away from. The system's lookup cannot be
// interrupted once it runs, and a resolver on the connection's own io_context keeps that
// io_context (and whoever waits for it to end) busy until the lookup answers. Here the lookup
// runs on a thread of its own; cancel() drops its answer, so the connection ends at once and
// the thread finishes the lookup alone, touching nothing of the connection's afterwards.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>
#include <string>

class detached_resolver {
public:
    using results_type = boost::asio::ip::tcp::resolver::results_type;
    // Resolves host and port, blocking; sets `error` on failure.
    using lookup_fn = std::function<results_type(const std::string& host, const std::string& port,
                                                 boost::system::error_code& error)>;
    using handler_fn =
        std::function<void(const boost::system::error_code& error, const results_type& results)>;

    // The system's address-configured lookup.
    static results_type system_lookup(const std::string& host, const std::string& port,
                                      boost::system::error_code& error);

    // `io` must outlive the resolver; the handlers run on it.
    explicit detached_resolver(boost::asio::io_context& io, lookup_fn lookup = system_lookup);
    detached_resolver(const detached_resolver&) = delete;
    detached_resolver& operator=(const detached_resolver&) = delete;
    ~detached_resolver();

    // Starts the lookup; its answer reaches `handler` on the io_context, which has work until
    // then. Throws when the lookup's thread cannot be started.
    void async_resolve(const std::string& host, const std::string& port, handler_fn handler);

    // Drops the answer of the lookup in progress: its handler is never called and the
    // io_context no longer waits for it. Call on the io_context's thread.
    void cancel();

private:
    struct lookup_state;

    boost::asio::io_context& io_;
    lookup_fn lookup_;
    std::shared_ptr<lookup_state> pending_;
};
