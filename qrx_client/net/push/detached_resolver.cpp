#include "qrx_client/net/push/detached_resolver.h"

#include "platform/base/signal_stack.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace asio = boost::asio;

// Shared by the resolver and the lookup's thread: whichever comes second finds out, under the
// lock, whether the answer is still wanted.
struct detached_resolver::lookup_state {
    std::mutex mutex;
    bool abandoned = false;
    handler_fn handler;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
};

detached_resolver::results_type detached_resolver::system_lookup(const std::string& host,
                                                                 const std::string& port,
                                                                 boost::system::error_code& error) {
    asio::io_context own;
    asio::ip::tcp::resolver resolver(own);
    return resolver.resolve(host, port, asio::ip::tcp::resolver::address_configured, error);
}

detached_resolver::detached_resolver(asio::io_context& io, lookup_fn lookup)
    : io_(io), lookup_(std::move(lookup)) {}

detached_resolver::~detached_resolver() { cancel(); }

void detached_resolver::async_resolve(const std::string& host, const std::string& port,
                                      handler_fn handler) {
    cancel();
    auto state = std::make_shared<lookup_state>();
    state->handler = std::move(handler);
    state->work.emplace(io_.get_executor());
    std::thread([state, lookup = lookup_, host, port, &io = io_] {
        const platform::signal_stack_scope signal_stack;  // a stack overflow reaches crash capture
        boost::system::error_code error;
        results_type results;
        // Nothing may escape a thread nobody joins.
        try {
            results = lookup(host, port, error);
        } catch (...) {
            error = asio::error::no_memory;
        }
        std::lock_guard lock(state->mutex);
        if (state->abandoned) {
            return;  // the connection is gone, and perhaps its io_context with it
        }
        // The answer goes to the io_context's thread, where cancel() runs too: there it is
        // handed over only when no cancel() came between.
        asio::post(io, [state, error, results] {
            handler_fn wanted;
            {
                std::lock_guard answer_lock(state->mutex);
                if (state->abandoned) {
                    return;
                }
                wanted = std::move(state->handler);
            }
            wanted(error, results);
        });
        state->work.reset();
    }).detach();
    pending_ = std::move(state);
}

void detached_resolver::cancel() {
    if (!pending_) {
        return;
    }
    {
        std::lock_guard lock(pending_->mutex);
        pending_->abandoned = true;
        pending_->handler = nullptr;
        pending_->work.reset();
    }
    pending_.reset();
}
