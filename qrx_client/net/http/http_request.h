#pragma once

// One GET request performed synchronously on the calling thread: over TLS for the scheme
// "https" (or "HTTPS"), over plain HTTP for any other scheme. Calling order: construct, set,
// set the cookie when there is one, add header pairs and query fields, execute once, read the
// outcome, destroy.

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/http/http_recv_handler.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
}

class http_request {
public:
    // After a failed execute: the client's outcome code and text (see CHttpClient::result).
    int result = 0;
    std::string message;
    // After a failed execute: `result` is the number of an error from another table than the
    // system's error numbers (see CHttpClient::result_is_foreign_error).
    bool result_is_foreign_error = false;
    // After a failed execute: true when the request may have reached the server (its bytes
    // began to travel, or the exchange broke where that cannot be told), so the server may
    // have carried it out although no readable reply came back.
    bool request_sent = false;

    // Stores the request's address and proxy settings (kind PROXY_NONE, PROXY_HTTP or
    // PROXY_SOCKS5) and clears the cookie.
    void set(const std::string& scheme, const std::string& host, const std::string& port,
             const std::string& path, int proxy_kind, const std::string& proxy_host,
             const std::string& proxy_port, const std::string& proxy_user,
             const std::string& proxy_password);
    // Appends the header line "name: value".
    void add_header(const std::string& name, const std::string& value);
    // Appends name "=" value to the query, the value percent-encoded, joined by "&".
    void add_query_field(const std::string& name, const std::string& value);
    // Sent as "Cookie:" + cookie when not empty; after a successful execute, the reply's
    // "Set-Cookie:" value (empty when it had none).
    void set_cookie(const std::string& cookie) { cookie_ = cookie; }
    const std::string& get_cookie() const { return cookie_; }
    // Not owned; receives the body's progress.
    void set_recv_handler(CHttpRecvHandler* handler) { recv_handler_ = handler; }
    // The time each step of the exchange may take; 60 seconds unless changed.
    void set_deadline(std::chrono::milliseconds length) { deadline_ = length; }
    // The largest reply body taken: the client's replies keep body_buffer::MAX_LENGTH, a
    // download may ask for up to body_buffer::LARGEST_LIMIT. A larger body fails the request.
    void set_body_limit(int bytes) { body_limit_ = bytes; }

    // True when the server answered with status 200.
    bool execute();

    std::string get_body_text() const { return body_.text(); }
    const char* get_body() const { return body_.length() == 0 ? nullptr : body_.data(); }
    int get_body_length() const { return body_.length(); }

private:
    template <class Client>
    bool run(Client& client, boost::asio::io_context& io);

    std::vector<std::pair<std::string, std::string>> headers_;
    std::string query_;
    std::string host_;
    std::string port_;
    std::string path_;
    std::string proxy_host_;
    std::string proxy_port_;
    int proxy_kind_ = 0;
    std::string proxy_user_;
    std::string proxy_password_;
    std::string cookie_;
    body_buffer body_;
    int body_limit_ = body_buffer::MAX_LENGTH;
    std::string scheme_;
    CHttpRecvHandler* recv_handler_ = nullptr;
    std::chrono::milliseconds deadline_ = std::chrono::seconds(60);
};
