/*
 * Drives one quote connection as a chain of completion handlers on the caller's io_context. The
 * chain resolves the name, tries each endpoint, turns keep-alive on, may pass a proxy step, runs
 * the TLS handshake, writes the subscription and then reads until an error or a close. Every
 * handler first checks open_, so completions that arrive after close do nothing. A failing step
 * logs and closes.
 */
#include "qrx_client/net/push/ssl_client.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/net/http/proxy_step.h"
#include "qrx_client/net/http/request_text.h"
#include "qrx_client/net/http/tls_client_context.h"
#include "qrx_client/net/http/transport_error.h"
#include "qrx_client/net/push/price_sink.h"
#include "qrx_client/net/push/subscription_request.h"
#include "qrx_client/net/txn/session_account_info.h"

#include <boost/asio/write.hpp>
#include <boost/system/system_error.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <utility>

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using namespace vex::tt;

namespace {

// TCP keep-alive: the first probe after this long without traffic, then one every interval;
// after the count of unanswered probes the connection is dead and the read fails. A dead link
// is so noticed within about a minute.
constexpr int KEEP_ALIVE_IDLE_SECONDS = 30;
constexpr int KEEP_ALIVE_INTERVAL_SECONDS = 10;
constexpr int KEEP_ALIVE_PROBES = 3;

// Turns keep-alive on; false, with errno set, when the socket refuses an option.
bool enable_keep_alive(int handle) {
    const int on = 1;
    // The && chain stops at the first refused option, so errno still holds that option's failure
    // when the caller reads it.
    return ::setsockopt(handle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPIDLE, &KEEP_ALIVE_IDLE_SECONDS,
                        sizeof KEEP_ALIVE_IDLE_SECONDS) == 0 &&
           ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPINTVL, &KEEP_ALIVE_INTERVAL_SECONDS,
                        sizeof KEEP_ALIVE_INTERVAL_SECONDS) == 0 &&
           ::setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, &KEEP_ALIVE_PROBES,
                        sizeof KEEP_ALIVE_PROBES) == 0;
}

}  // namespace

CSslClient::CSslClient(asio::io_context& io, ssl::context& context, price_sink& sink,
                       detached_resolver::lookup_fn lookup)
    : sink_(sink), stream_(io, context), resolver_(io, std::move(lookup)) {}

CSslClient::~CSslClient() { close(); }

void CSslClient::connect(const std::string& host, const std::string& port, int proxy_kind,
                         const std::string& proxy_host, const std::string& proxy_port,
                         const std::string& proxy_user, const std::string& proxy_password) {
    // route_ is kept for the whole connection. The later steps take the target host from it for
    // the proxy step, the TLS check and the subscription, while resolution takes route_'s
    // connect_host and connect_port.
    route_ = connection_route{host,       port,       proxy_kind,    proxy_host,
                              proxy_port, proxy_user, proxy_password};
    resolver_.async_resolve(
        route_.connect_host(), route_.connect_port(),
        [this](const error_code& error, const tcp::resolver::results_type& endpoints) {
            handle_resolve(error, endpoints);
        });
}

void CSslClient::close() {
    if (!open_) {
        return;
    }
    // Clearing open_ first turns every later completion into a no-op. Cancelling the resolver
    // drops a lookup still running, and closing the socket aborts a pending connect, write or
    // read. The check above makes a second close, such as the destructor's, do nothing.
    open_ = false;
    resolver_.cancel();
    error_code ignored;
    stream_.next_layer().close(ignored);
}

void CSslClient::end(const char* step, const error_code& error) {
    log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
              "quote connection ends at %s: %s", step, transport_error_text(error).c_str());
    close();
}

void CSslClient::handle_resolve(const error_code& error,
                                const tcp::resolver::results_type& endpoints) {
    if (!open_) {
        return;
    }
    if (error) {
        end("name resolution", error);
        return;
    }
    endpoints_ = endpoints;
    next_endpoint_ = endpoints_.begin();
    connect_next();
}

void CSslClient::connect_next() {
    // The iterator moves past this endpoint before the connect starts, so handle_connect finds
    // end() once the last endpoint has been tried.
    const tcp::endpoint endpoint = next_endpoint_->endpoint();
    ++next_endpoint_;
    stream_.next_layer().async_connect(endpoint,
                                       [this](const error_code& error) { handle_connect(error); });
}

void CSslClient::handle_connect(const error_code& error) {
    if (!open_) {
        return;
    }
    tcp::socket& socket = stream_.next_layer();
    if (error) {
        if (next_endpoint_ == endpoints_.end()) {
            end("connect", error);
            return;
        }
        error_code ignored;
        // The failed attempt's socket is closed first, and async_connect opens it afresh for the
        // next endpoint.
        socket.close(ignored);
        connect_next();
        return;
    }
    if (!enable_keep_alive(socket.native_handle())) {
        // errno is read straight after the failed setsockopt and put in the system category, so
        // the log shows the platform's text for it.
        end("keep-alive", error_code(errno, boost::system::system_category()));
        return;
    }
    if (!route_.through_proxy()) {
        start_handshake();
        return;
    }
    // The proxy step is given the target's host and port, and the TLS handshake that follows runs
    // over this same socket.
    async_proxy_step(socket, route_.proxy_kind, route_.host, route_.port, route_.proxy_user,
                     route_.proxy_password, {},
                     [this](proxy_outcome outcome) { handle_proxy(outcome); });
}

void CSslClient::handle_proxy(const proxy_outcome& outcome) {
    if (!open_) {
        return;
    }
    if (!outcome.ok) {
        log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                  "quote connection ends at the proxy: %s", outcome.text.c_str());
        close();
        return;
    }
    start_handshake();
}

void CSslClient::start_handshake() {
    try {
        bind_tls_peer(stream_, route_.host);
    } catch (const boost::system::system_error& failure) {
        // A failure to bind the host ends the connection like any failed step, instead of escaping
        // from io.run().
        end("TLS set-up", failure.code());
        return;
    }
    stream_.async_handshake(ssl::stream_base::client,
                            [this](const error_code& error) { handle_handshake(error); });
}

void CSslClient::handle_handshake(const error_code& error) {
    if (!open_) {
        return;
    }
    if (error) {
        end("TLS handshake", error);
        return;
    }
    send_subscription();
}

void CSslClient::send_subscription() {
    // Both values travel unencoded: refuse any that could reshape the request.
    const std::string login_no = get_session_account_info().login_no;
    if (!is_subscription_login_no(login_no)) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "quote subscription refused: the login number is not letters and digits");
        close();
        return;
    }
    if (has_control_chars(route_.host)) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "quote subscription refused: the quote host holds control characters");
        close();
        return;
    }
    const auto now = static_cast<std::int32_t>(std::time(nullptr));
    // request_ is a member because async_write reads the buffer until the write completes, and a
    // local string would be gone before then.
    request_ = subscription_request(subscription_session_id(login_no, now), route_.host);
    asio::async_write(stream_, asio::buffer(request_),
                      [this](const error_code& error, std::size_t) { handle_write(error); });
}

void CSslClient::handle_write(const error_code& error) {
    if (!open_) {
        return;
    }
    if (error) {
        end("subscription", error);
        return;
    }
    start_read();
}

void CSslClient::start_read() {
    stream_.async_read_some(
        asio::buffer(read_buffer_),
        [this](const error_code& error, std::size_t length) { handle_read(error, length); });
}

void CSslClient::handle_read(const error_code& error, std::size_t length) {
    if (!open_) {
        return;
    }
    if (error) {
        // The lamp goes to 0 before the close, so a server close (eof) shows on it just as a
        // network failure does.
        sink_.on_quote_net_state(0);
        end("read", error);
        return;
    }
    // Only the length bytes this read filled are passed on. The accumulator may hold them and
    // return nothing.
    std::string text = accumulator_.take(std::string_view(read_buffer_.data(), length));
    if (!text.empty()) {
        // Once true, delivered_ stays true for this client. It marks the connection as having
        // handed text over.
        delivered_ = true;
        sink_.enqueue_pushed_message(std::move(text));
        sink_.on_quote_net_state(1);
    }
    // Another read starts only while open_ holds, so the cycle of read, take and hand-over repeats
    // until an error or a close.
    if (open_) {
        start_read();
    }
}
