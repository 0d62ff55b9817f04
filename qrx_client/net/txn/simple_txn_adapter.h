#pragma once

// The one process-wide object through which the client exchanges requests and replies with
// its servers. Each exchange builds an http_request with the target, the proxy settings, the
// session cookie, the header lines "channelId" and "fxversion" and the form fields, runs it on
// the calling thread and turns the outcome into the reply or a recorded error with a text for
// the user.
//
// Threads: the login worker, the picture thread, the notice poll and the dialogs' workers use
// it at the same time. The session cookie and the proxy settings are guarded and copied at the
// start of each exchange; the last error is kept per thread, so it always describes the
// calling thread's own latest exchange.
//
// The session cookie belongs to the trade server: it is sent only over TLS to the trade host
// and port of server_address, never to the download server or any other address.

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/txn/txn_fields.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

class http_request;

class simple_txn_adapter {
public:
    simple_txn_adapter() = default;
    simple_txn_adapter(const simple_txn_adapter&) = delete;
    simple_txn_adapter& operator=(const simple_txn_adapter&) = delete;
    virtual ~simple_txn_adapter() = default;

    // Copies the proxy kind from cfg_mgr and, for kinds 1 (HTTP CONNECT) and 2 (SOCKS5), its
    // host, port, user and password; any other kind keeps the stored texts. Kind 0 goes
    // direct; an unknown kind leaves the request nothing to connect to, so it fails rather
    // than bypass a proxy the user meant to use.
    void load_proxy_settings();

    // An operation with form fields and a text reply. Resets the calling thread's last error;
    // true when the server answered with status 200 with a reply of at most body_limit bytes
    // (reply_text := every byte of the reply, NUL bytes included), otherwise the failure is
    // recorded (a larger reply as the transport's failure, its outcome unknown). Sends the
    // session cookie, never changes it.
    bool send(const std::string& scheme, const std::string& host, const std::string& port,
              const std::string& path, const txn_fields& fields, std::string& reply_text,
              int body_limit = body_buffer::MAX_LENGTH);

    // A request whose reply is bytes; it starts a new session: the cookie is emptied first (so
    // none is sent) and the reply's cookie (empty when it set none) is kept. Resets and
    // records the last error as send does. On false bytes is not written.
    bool get_bytes(const std::string& scheme, const std::string& host, const std::string& port,
                   const std::string& path, const txn_fields& fields, std::vector<char>& bytes);

    // A plain text fetch without fields; the last error is neither reset nor recorded.
    bool get_text(const std::string& scheme, const std::string& host, const std::string& port,
                  const std::string& path, std::string& reply_text);

    // The calling thread's last error: code -1 and an empty text when nothing is recorded.
    txn_error last_error() const;
    void reset_error();
    // Records a failure for the calling thread with the text for the user: the message itself
    // for code 0; "HTTP错误，错误代码：<code>，错误信息：<message>" for 201 to 599;
    // "服务器异常，请稍等" for a connection reset by the server; "失败，请检查网络！错误代码：
    // <code>" for any other code (a system error number, or whatever code is given). The
    // outcome counts as known (nothing reached the server). An exchange whose error number
    // belongs to another table (the TLS layer's, the name resolver's) is recorded as
    // "失败，请检查网络！（<the transport's words>）" instead.
    void set_error(int code, const std::string& message);

    // Ends the session on the client's side (after the logout request).
    void clear_session_cookie();

    // The time each step of an exchange may take; 60 seconds unless changed.
    void set_deadline(std::chrono::milliseconds length);

private:
    // A request with the target, the proxy, the deadline and the two header lines; the
    // session cookie too when with_cookie holds and the target is the trade server.
    void prepare(http_request& request, const std::string& scheme, const std::string& host,
                 const std::string& port, const std::string& path, bool with_cookie) const;
    // Adds the fields and runs the request; a failure is recorded for the calling thread.
    bool execute_recorded(http_request& request, const txn_fields& fields);

    mutable std::mutex mutex_;  // guards every member below
    std::string session_cookie_;
    std::string proxy_host_;
    std::string proxy_port_;
    std::string proxy_user_;
    std::string proxy_password_;
    int proxy_kind_ = 0;
    std::chrono::milliseconds deadline_ = std::chrono::seconds(60);
};

// The process-wide adapter, built on first use.
simple_txn_adapter& get_simple_txn_adapter();
