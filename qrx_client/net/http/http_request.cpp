/*
 * Runs one GET synchronously. execute builds a fresh io_context and a TLS or plain client, and run
 * hands the client the stored settings, starts it and drives io.run until the chain has no work
 * left. A status of 200 moves the reply's cookie and body out of the client. Any other status
 * copies the client's result, message and foreign-error flag instead, and an exception becomes a
 * result and message in execute.
 */
#include "qrx_client/net/http/http_request.h"

#include "qrx_client/foundation/util/url_encode.h"
#include "qrx_client/net/http/http_client.h"
#include "qrx_client/net/http/https_client.h"
#include "qrx_client/net/http/tls_client_context.h"

#include <exception>

void http_request::set(const std::string& scheme, const std::string& host, const std::string& port,
                       const std::string& path, int proxy_kind, const std::string& proxy_host,
                       const std::string& proxy_port, const std::string& proxy_user,
                       const std::string& proxy_password) {
    scheme_ = scheme;
    host_ = host;
    port_ = port;
    path_ = path;
    proxy_kind_ = proxy_kind;
    proxy_host_ = proxy_host;
    proxy_port_ = proxy_port;
    proxy_user_ = proxy_user;
    proxy_password_ = proxy_password;
    cookie_.clear();
}

void http_request::add_header(const std::string& name, const std::string& value) {
    headers_.emplace_back(name, value);
}

void http_request::add_query_field(const std::string& name, const std::string& value) {
    if (!query_.empty()) {
        query_ += "&";
    }
    query_ += name + "=" + url_encode(value);
}

bool http_request::execute() {
    try {
        boost::asio::io_context io;
        // Only these two exact spellings choose TLS, so "Https" goes over plain HTTP; the TLS
        // context lives in this scope and outlives the client built on it.
        if (scheme_ == "https" || scheme_ == "HTTPS") {
            boost::asio::ssl::context tls = make_tls_client_context();
            CHttpsClient client(io, tls);
            return run(client, io);
        }
        CHttpClient client(io);
        return run(client, io);
    } catch (const std::exception& e) {
        // Whatever breaks the exchange reaches the caller as a text, never as an empty one.
        result = 0;
        // An exception here, from the TLS context, a client constructor or io.run, leaves
        // request_sent as run last set it.
        message = e.what();
    } catch (...) {
        result = -1;
        message = "未知错误";
    }
    return false;
}

template <class Client>
bool http_request::run(Client& client, boost::asio::io_context& io) {
    client.set_server(host_, port_, proxy_kind_, proxy_host_, proxy_port_, proxy_user_,
                      proxy_password_);
    client.set_path(path_);
    client.set_deadline(deadline_);
    client.set_body_limit(body_limit_);
    if (recv_handler_) {
        client.set_recv_handler(recv_handler_);
    }
    // Added after the caller's headers on each call, so the request always names an empty body.
    headers_.emplace_back("Content-Length", "0");
    client.set_query(query_);
    std::string lines;
    for (const auto& [name, value] : headers_) {
        lines += name + ": " + value + "\r\n";
    }
    client.set_headers(lines);
    if (!cookie_.empty()) {
        client.set_cookie(cookie_);
    }
    client.start();
    // Until the exchange has ended its own way, whether bytes travelled is not known.
    request_sent = true;
    io.run();
    // Replaced by the client's own answer once io.run returns normally; a throw from io.run skips
    // this and keeps the true.
    request_sent = client.request_sent();

    // A 200 cut short reports 0 here, so it fails like any other status and its partial body is
    // not taken.
    if (client.get_status() != 200) {
        result = client.result;
        message = client.message;
        result_is_foreign_error = client.result_is_foreign_error();
        return false;
    }
    cookie_ = client.get_cookie();
    body_ = client.take_body();
    return true;
}
