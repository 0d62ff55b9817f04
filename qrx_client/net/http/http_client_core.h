#pragma once

// One HTTP/1.1 GET, directly or through a proxy, as a chain of asynchronous steps on the
// caller's io_context: resolve, connect (falling through the resolved addresses), the proxy
// step, the TLS handshake for a TLS stream, the request, the status line, the header lines and
// the body up to the end of the stream. Every step after the name resolution is bounded by a
// deadline that is re-armed before it. CHttpClient and CHttpsClient are this chain over a
// plain socket and over a TLS stream.
//
// A cut reply must never pass for the whole answer. A 200 whose body ends (closed, reset or
// stalled past the deadline) before the length its "Content-Length:" line named is a failed
// exchange with the transport's text, and so is one whose body brings more bytes than that
// length. A body without a length ends only where the stream ends in order (for TLS with
// close_notify, or without it as many servers close); a reset or the deadline may have cut it
// anywhere, so they fail the exchange with their own text.
//
// A body sent chunked ("Transfer-Encoding: chunked", see read_transfer_encoding) is decoded
// (see chunked_body): the body is the chunks' data, and the body limit holds for it; with a
// small allowance for the framing, it holds for the bytes that carry it too. A "Content-Length:"
// line beside it is not heeded: the transfer coding decides the length, as HTTP says, and a
// length a server may have added by mistake cannot cut the body; the framing is checked to its
// end whatever it says. The body is whole at its last chunk. One that ends before, whatever the
// stream's end, is cut like a body short of its length; bytes after the last chunk and a
// malformed framing fail the exchange like bytes beyond the length. Any other transfer coding
// fails it too: the client never offers one, and bytes it cannot undo are no body. The progress
// reports name a content length of 0 for such a body.

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/http/chunked_body.h"
#include "qrx_client/net/http/connection_route.h"
#include "qrx_client/net/http/http_recv_handler.h"
#include "qrx_client/net/http/reply_parse.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <utility>

template <class Stream>
class http_client_core {
public:
    // The outcome: the HTTP status once the status line is read, 0 for the client's own
    // failures, -1 for an unknown failure while starting, or a transport error's code.
    int result = -1;
    std::string message;

    http_client_core(const http_client_core&) = delete;
    http_client_core& operator=(const http_client_core&) = delete;

    // The target, and the proxy (PROXY_NONE, PROXY_HTTP or PROXY_SOCKS5) the connection goes
    // through; any other kind leaves nothing to connect to and the resolution fails.
    void set_server(const std::string& host, const std::string& port, int proxy_kind,
                    const std::string& proxy_host, const std::string& proxy_port,
                    const std::string& user, const std::string& password);
    void set_path(const std::string& path) { path_ = path; }
    void set_query(const std::string& query) { query_ = query; }      // without "?"
    void set_headers(const std::string& lines) { headers_ = lines; }  // each ends in "\r\n"
    void set_cookie(const std::string& cookie) { cookie_ = cookie; }
    void set_recv_handler(CHttpRecvHandler* handler) { recv_handler_ = handler; }
    // The time each step may take; 60 seconds unless changed.
    void set_deadline(std::chrono::milliseconds length) { deadline_length_ = length; }
    // The most body bytes taken (see body_buffer); body_buffer::MAX_LENGTH unless changed.
    // Before start.
    void set_body_limit(int bytes) { body_ = body_buffer(bytes); }

    // Starts the exchange; false when it fails at once (result and message set, stopped).
    bool start();
    // Ends the exchange; no handler starts new work after it. Safe to call more than once.
    void stop();

    // Valid once the io_context has run out of work. The status line's code, except that a 200
    // whose header block or body did not arrive whole (see above) gives 0.
    int get_status() const { return status_; }
    // True when `result` is the number of an error from another table than the system's error
    // numbers (the TLS layer's, the name resolver's, the end of the stream): read as a system
    // error number it would name another error, so only `message` says what failed.
    bool result_is_foreign_error() const { return foreign_error_; }
    // True once the request's bytes began to travel: a failure after that may have left the
    // server carrying the request out. False when the exchange ended before (no connection,
    // the proxy or the TLS handshake failed), so nothing reached the server.
    bool request_sent() const { return request_sent_; }
    const std::string& get_cookie() const { return received_cookie_; }
    const std::string& get_body_text() const { return body_.text(); }
    const char* get_body() const { return body_.data(); }
    int get_body_length() const { return body_.length(); }
    // Hands the body over without a copy; the client holds none after it.
    body_buffer take_body() { return std::exchange(body_, body_buffer(body_.limit())); }

protected:
    template <class... StreamArgs>
    http_client_core(boost::asio::io_context& io, const char* user_agent, StreamArgs&&... args)
        : user_agent_(user_agent),
          resolver_(io),
          stream_(io, std::forward<StreamArgs>(args)...),
          deadline_(io) {
        deadline_.expires_at(boost::asio::steady_timer::time_point::max());
    }
    ~http_client_core() = default;

private:
    using tcp = boost::asio::ip::tcp;
    using error_code = boost::system::error_code;

    tcp::socket& tcp_socket();
    bool socket_closed();
    void fail(const error_code& error);
    void fail(const error_code& error, const std::string& text);
    void fail(int code, const std::string& text);
    void refuse_oversized_reply();
    void refuse_malformed_body();
    bool begin_body();
    void end_body(bool timed_out, const error_code& error);
    bool body_complete() const;
    void report_progress(bool finished);
    bool take_received_bytes();
    bool take_chunked_bytes();

    void check_deadline();
    void rearm_deadline();
    void connect_next();
    void handle_resolve(const error_code& error, const tcp::resolver::results_type& endpoints);
    void handle_connect(const error_code& error);
    void after_proxy();
    void handle_handshake(const error_code& error);
    void write_request();
    void handle_write(const error_code& error);
    void read_line();
    void handle_header_line(const error_code& error);
    void read_body();
    void handle_body(const error_code& error);

    const char* user_agent_;
    bool done_ = false;
    tcp::resolver resolver_;
    Stream stream_;
    tcp::resolver::results_type endpoints_;
    tcp::resolver::results_type::const_iterator next_endpoint_;
    std::string request_;
    bool first_line_ = true;

    connection_route route_;

    std::string cookie_;
    std::string path_;
    std::string query_;
    std::string headers_;

    body_buffer body_;
    std::string received_cookie_;
    int status_ = 0;
    boost::asio::streambuf received_{body_buffer::MAX_LENGTH};
    CHttpRecvHandler* recv_handler_ = nullptr;
    int content_length_ = 0;
    bool has_content_length_ = false;
    transfer_coding transfer_coding_ = transfer_coding::none;
    std::optional<chunked_body> chunked_;  // from the end of the header lines of a chunked body
    bool request_sent_ = false;
    bool foreign_error_ = false;
    boost::asio::steady_timer deadline_;
    std::chrono::milliseconds deadline_length_ = std::chrono::seconds(60);
};
