#include "qrx_client/net/http/http_client_core.h"

#include "qrx_client/net/http/proxy_step.h"
#include "qrx_client/net/http/reply_parse.h"
#include "qrx_client/net/http/request_text.h"
#include "qrx_client/net/http/tls_client_context.h"
#include "qrx_client/net/http/transport_error.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/write.hpp>

#include <exception>
#include <istream>
#include <type_traits>

namespace asio = boost::asio;

namespace {

const char UNKNOWN_ERROR[] = "未知错误";
const char TIMEOUT[] = "网络连接超时";
const char HTTP_ERROR[] = "HTTP错误";
const char MEMORY_ERROR[] = "内存异常";

using tls_stream = asio::ssl::stream<asio::ip::tcp::socket>;

template <class Stream>
constexpr bool is_tls = std::is_same_v<Stream, tls_stream>;

}  // namespace

template <class Stream>
void http_client_core<Stream>::set_server(const std::string& host, const std::string& port,
                                          int proxy_kind, const std::string& proxy_host,
                                          const std::string& proxy_port, const std::string& user,
                                          const std::string& password) {
    route_ = connection_route{host, port, proxy_kind, proxy_host, proxy_port, user, password};
}

template <class Stream>
bool http_client_core<Stream>::start() {
    try {
        // Built before any byte moves, so a request that cannot be sent as it stands fails
        // here instead of on the wire.
        request_ = build_get_request(
            http_request_parts{path_, query_, route_.host, user_agent_, cookie_, headers_});
        if constexpr (is_tls<Stream>) {
            bind_tls_peer(stream_, route_.host);
        }
        resolver_.async_resolve(
            route_.connect_host(), route_.connect_port(), tcp::resolver::address_configured,
            [this](const error_code& error, const tcp::resolver::results_type& endpoints) {
                handle_resolve(error, endpoints);
            });
        check_deadline();
        return true;
    } catch (const std::exception& e) {
        stop();
        result = 0;
        message = e.what();
    } catch (...) {
        stop();
        result = -1;
        message = UNKNOWN_ERROR;
    }
    return false;
}

template <class Stream>
void http_client_core<Stream>::stop() {
    done_ = true;
    error_code ignored;
    tcp_socket().close(ignored);
    resolver_.cancel();
    deadline_.cancel();
}

template <class Stream>
typename http_client_core<Stream>::tcp::socket& http_client_core<Stream>::tcp_socket() {
    if constexpr (is_tls<Stream>) {
        return stream_.next_layer();
    } else {
        return stream_;
    }
}

// The deadline closes the socket; the step it interrupts reports the time-out.
template <class Stream>
bool http_client_core<Stream>::socket_closed() {
    if (tcp_socket().is_open()) {
        return false;
    }
    fail(0, TIMEOUT);
    return true;
}

template <class Stream>
void http_client_core<Stream>::fail(const error_code& error) {
    fail(error, transport_error_text(error));
}

template <class Stream>
void http_client_core<Stream>::fail(const error_code& error, const std::string& text) {
    foreign_error_ = !is_system_error_number(error);
    fail(error.value(), text);
}

template <class Stream>
void http_client_core<Stream>::fail(int code, const std::string& text) {
    result = code;
    message = text;
    stop();
}

// A reply that does not fit the body limit is a failure, whatever its status line said.
template <class Stream>
void http_client_core<Stream>::refuse_oversized_reply() {
    status_ = 0;
    fail(0, MEMORY_ERROR);
}

// A body that is no reply the server could mean, whatever its status line said.
template <class Stream>
void http_client_core<Stream>::refuse_malformed_body() {
    status_ = 0;
    fail(0, HTTP_ERROR);
}

template <class Stream>
void http_client_core<Stream>::report_progress(bool finished) {
    if (recv_handler_) {
        recv_handler_->OnRecv(body_.length(), chunked_ ? 0 : content_length_, finished);
    }
}

// Moves the bytes received into the body; false when they fail the exchange (then stopped).
template <class Stream>
bool http_client_core<Stream>::take_received_bytes() {
    if (chunked_) {
        return take_chunked_bytes();
    }
    for (const auto& piece : received_.data()) {
        if (!body_.append(static_cast<const char*>(piece.data()), piece.size())) {
            refuse_oversized_reply();
            return false;
        }
    }
    received_.consume(received_.size());
    if (has_content_length_ && body_.length() > content_length_) {
        // More bytes than the reply announced: what it holds is not the reply it claims to be.
        refuse_malformed_body();
        return false;
    }
    return true;
}

// The data decoded from one read is appended at once, as the bytes of one read of a body sent
// as it is, so that its text is cut at NUL bytes the same way.
template <class Stream>
bool http_client_core<Stream>::take_chunked_bytes() {
    if (received_.size() == 0) {
        return true;
    }
    if (chunked_->get_state() == chunked_body::state::complete) {
        refuse_malformed_body();  // bytes after the last chunk
        return false;
    }
    const asio::const_buffer raw = received_.data();
    std::string decoded;
    received_.consume(chunked_->decode(static_cast<const char*>(raw.data()), raw.size(), decoded));
    if (!body_.append(decoded.data(), decoded.size()) ||
        chunked_->get_state() == chunked_body::state::over_limit) {
        refuse_oversized_reply();
        return false;
    }
    if (chunked_->get_state() == chunked_body::state::malformed ||
        (chunked_->get_state() == chunked_body::state::complete && received_.size() > 0)) {
        refuse_malformed_body();
        return false;
    }
    return true;
}

// Whether the body holds all the reply announced: its length, or the last chunk.
template <class Stream>
bool http_client_core<Stream>::body_complete() const {
    if (chunked_) {
        return chunked_->get_state() == chunked_body::state::complete;
    }
    return body_.length() == content_length_;
}

template <class Stream>
void http_client_core<Stream>::check_deadline() {
    if (done_) {
        return;
    }
    if (deadline_.expiry() <= asio::steady_timer::clock_type::now()) {
        error_code ignored;
        tcp_socket().close(ignored);
        deadline_.expires_at(asio::steady_timer::time_point::max());
    }
    deadline_.async_wait([this](const error_code&) { check_deadline(); });
}

template <class Stream>
void http_client_core<Stream>::rearm_deadline() {
    deadline_.expires_after(deadline_length_);
}

template <class Stream>
void http_client_core<Stream>::handle_resolve(const error_code& error,
                                              const tcp::resolver::results_type& endpoints) {
    if (done_) {
        return;
    }
    if (error) {
        fail(error);
        return;
    }
    endpoints_ = endpoints;
    next_endpoint_ = endpoints_.begin();
    connect_next();
}

template <class Stream>
void http_client_core<Stream>::connect_next() {
    rearm_deadline();
    const tcp::endpoint endpoint = (next_endpoint_++)->endpoint();
    tcp_socket().async_connect(endpoint,
                               [this](const error_code& error) { handle_connect(error); });
}

template <class Stream>
void http_client_core<Stream>::handle_connect(const error_code& error) {
    if (done_ || socket_closed()) {
        return;
    }
    if (error) {
        if (next_endpoint_ != endpoints_.end()) {
            error_code ignored;
            tcp_socket().close(ignored);
            connect_next();
        } else {
            fail(error);
        }
        return;
    }
    if (!route_.through_proxy()) {
        after_proxy();
        return;
    }
    async_proxy_step(
        tcp_socket(), route_.proxy_kind, route_.host, route_.port, route_.proxy_user,
        route_.proxy_password, [this] { rearm_deadline(); },
        [this](proxy_outcome outcome) {
            if (done_) {
                return;
            }
            if (outcome.error) {
                fail(outcome.error, outcome.text);
                return;
            }
            if (!outcome.ok) {
                fail(0, outcome.text);
                return;
            }
            after_proxy();
        });
}

template <class Stream>
void http_client_core<Stream>::after_proxy() {
    if constexpr (is_tls<Stream>) {
        rearm_deadline();
        stream_.async_handshake(asio::ssl::stream_base::client,
                                [this](const error_code& error) { handle_handshake(error); });
    } else {
        write_request();
    }
}

template <class Stream>
void http_client_core<Stream>::handle_handshake(const error_code& error) {
    if (done_ || socket_closed()) {
        return;
    }
    if (error) {
        fail(error);
        return;
    }
    write_request();
}

template <class Stream>
void http_client_core<Stream>::write_request() {
    request_sent_ = true;
    rearm_deadline();
    asio::async_write(stream_, asio::buffer(request_),
                      [this](const error_code& error, std::size_t) { handle_write(error); });
}

template <class Stream>
void http_client_core<Stream>::handle_write(const error_code& error) {
    if (done_ || socket_closed()) {
        return;
    }
    if (error) {
        fail(error);
        return;
    }
    rearm_deadline();
    read_line();
}

template <class Stream>
void http_client_core<Stream>::read_line() {
    asio::async_read_until(
        stream_, received_, "\r\n",
        [this](const error_code& error, std::size_t) { handle_header_line(error); });
}

template <class Stream>
void http_client_core<Stream>::handle_header_line(const error_code& error) {
    if (done_ || socket_closed()) {
        return;
    }
    if (error == asio::error::not_found) {  // the receive buffer is full without a line end
        refuse_oversized_reply();
        return;
    }
    if (error) {
        fail(error);
        return;
    }
    std::istream in(&received_);
    std::string line;
    std::getline(in, line);

    if (first_line_) {
        int code = 0;
        std::string rest;
        if (!parse_status_line(line, code, rest)) {
            fail(0, HTTP_ERROR);
            return;
        }
        result = code;
        message = rest;
        if (code != 200) {
            status_ = code;
            stop();
            return;
        }
        // A 200 counts only once its header block is complete: a reply cut off or stalled
        // before the blank line that ends it is a failed exchange, not an empty success.
        first_line_ = false;
        rearm_deadline();
        read_line();
        return;
    }

    if (!read_set_cookie(line, received_cookie_) &&
        !read_transfer_encoding(line, transfer_coding_) &&
        read_content_length(line, content_length_)) {
        has_content_length_ = true;
    }
    rearm_deadline();
    if (!is_header_end(line)) {
        read_line();
        return;
    }
    if (begin_body()) {
        status_ = 200;
        report_progress(false);
        read_body();
    }
}

// At the end of the header lines: how the body is to be read. False when it cannot be (the
// exchange failed).
template <class Stream>
bool http_client_core<Stream>::begin_body() {
    switch (transfer_coding_) {
        case transfer_coding::none: return true;
        case transfer_coding::chunked: chunked_.emplace(body_.limit()); return true;
        case transfer_coding::other: break;
    }
    refuse_malformed_body();
    return false;
}

template <class Stream>
void http_client_core<Stream>::read_body() {
    asio::async_read(stream_, received_, asio::transfer_at_least(1),
                     [this](const error_code& error, std::size_t) { handle_body(error); });
}

template <class Stream>
void http_client_core<Stream>::handle_body(const error_code& error) {
    if (done_) {
        return;
    }
    // However the body ends, the bytes already received belong to it, those that came with
    // the header lines included.
    const bool timed_out = !tcp_socket().is_open();
    if (!take_received_bytes()) {
        return;
    }
    if (timed_out || error) {
        end_body(timed_out, error);
        return;
    }
    report_progress(body_complete());
    rearm_deadline();
    read_body();
}

// The body is read until the connection ends. The stream's end is an orderly one; a TLS peer
// that closes without close_notify has still ended its reply. A body short of its
// Content-Length or before its last chunk is cut however the connection ended, and one without
// either is whole only after an orderly end: a reset or the deadline may have cut it anywhere.
template <class Stream>
void http_client_core<Stream>::end_body(bool timed_out, const error_code& error) {
    const bool orderly_end =
        error == asio::error::eof || error == asio::ssl::error::stream_truncated;
    if ((chunked_ || has_content_length_) ? !body_complete() : !orderly_end) {
        status_ = 0;
    } else if (orderly_end) {
        report_progress(true);
    }
    if (timed_out) {
        fail(0, TIMEOUT);
    } else {
        fail(error);
    }
}

template class http_client_core<asio::ip::tcp::socket>;
template class http_client_core<tls_stream>;
