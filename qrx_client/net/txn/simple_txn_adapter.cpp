#include "qrx_client/net/txn/simple_txn_adapter.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/http/http_request.h"
#include "qrx_client/net/http/proxy_step.h"
#include "qrx_client/net/txn/server_address.h"

#include <cerrno>

namespace {

// Each thread's own last error: the exchanges of one thread run one after the other, so the
// record a caller reads after a failure is that of its own exchange.
thread_local txn_error last_error_of_thread;

// The start of the text of a transport failure.
const std::string NETWORK_FAILED = "失败，请检查网络！";

bool is_tls_scheme(const std::string& scheme) { return scheme == "https" || scheme == "HTTPS"; }

bool is_trade_server(const std::string& scheme, const std::string& host, const std::string& port) {
    const server_address address = get_server_address();
    return is_tls_scheme(scheme) && host == address.trade_host && port == address.trade_port;
}

}  // namespace

void simple_txn_adapter::load_proxy_settings() {
    const auto settings = get_cfg_mgr().values();
    std::lock_guard lock(mutex_);
    proxy_kind_ = settings->proxy_type;
    if (proxy_kind_ == PROXY_HTTP || proxy_kind_ == PROXY_SOCKS5) {
        proxy_host_ = settings->proxy_host;
        proxy_port_ = std::to_string(settings->proxy_port);
        proxy_user_ = settings->proxy_user;
        proxy_password_ = settings->proxy_password;
    }
}

void simple_txn_adapter::prepare(http_request& request, const std::string& scheme,
                                 const std::string& host, const std::string& port,
                                 const std::string& path, bool with_cookie) const {
    const bool cookie_allowed = with_cookie && is_trade_server(scheme, host, port);
    {
        std::lock_guard lock(mutex_);
        request.set(scheme, host, port, path, proxy_kind_, proxy_host_, proxy_port_, proxy_user_,
                    proxy_password_);
        request.set_deadline(deadline_);
        if (cookie_allowed && !session_cookie_.empty()) {
            request.set_cookie(session_cookie_);
        }
    }
    request.add_header("channelId", CHANNEL_ID);
    request.add_header("fxversion", FX_VERSION);
}

bool simple_txn_adapter::execute_recorded(http_request& request, const txn_fields& fields) {
    for (const auto& [name, value] : fields) {
        request.add_query_field(name, value);
    }
    if (request.execute()) {
        return true;
    }
    if (request.result_is_foreign_error) {
        // Shown as an error code the number would name another error: the transport's words
        // say what failed.
        last_error_of_thread =
            txn_error{request.result, NETWORK_FAILED + ("（" + request.message + "）")};
    } else {
        // -1 is the transport's "unknown failure"; recorded as such it would read as "nothing
        // recorded" and reach the user as an unreadable reply.
        set_error(request.result == -1 ? 0 : request.result, request.message);
    }
    last_error_of_thread.outcome_unknown = request.request_sent;
    return false;
}

bool simple_txn_adapter::send(const std::string& scheme, const std::string& host,
                              const std::string& port, const std::string& path,
                              const txn_fields& fields, std::string& reply_text, int body_limit) {
    reset_error();
    http_request request;
    prepare(request, scheme, host, port, path, true);
    request.set_body_limit(body_limit);
    if (!execute_recorded(request, fields)) {
        return false;
    }
    // Every byte of the body: its text stops each piece at a NUL byte, and what follows one (the
    // real reply after a refusal) must not go unseen by the reading of the reply.
    reply_text.assign(request.get_body(), static_cast<std::size_t>(request.get_body_length()));
    return true;
}

bool simple_txn_adapter::get_bytes(const std::string& scheme, const std::string& host,
                                   const std::string& port, const std::string& path,
                                   const txn_fields& fields, std::vector<char>& bytes) {
    reset_error();
    clear_session_cookie();
    http_request request;
    prepare(request, scheme, host, port, path, false);
    if (!execute_recorded(request, fields)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        session_cookie_ = request.get_cookie();
    }
    const char* body = request.get_body();
    bytes.assign(body, body + request.get_body_length());
    return true;
}

bool simple_txn_adapter::get_text(const std::string& scheme, const std::string& host,
                                  const std::string& port, const std::string& path,
                                  std::string& reply_text) {
    http_request request;
    prepare(request, scheme, host, port, path, true);
    if (!request.execute()) {
        return false;
    }
    reply_text = request.get_body_text();
    return true;
}

txn_error simple_txn_adapter::last_error() const { return last_error_of_thread; }

void simple_txn_adapter::reset_error() { last_error_of_thread = txn_error{}; }

void simple_txn_adapter::set_error(int code, const std::string& message) {
    txn_error& error = last_error_of_thread;
    error.code = code;
    error.outcome_unknown = false;
    if (code == 0) {
        error.text = message;
    } else if (code >= 201 && code <= 599) {
        error.text = string_format("HTTP错误，错误代码：%d，错误信息：%s", code, message.c_str());
    } else if (code == ECONNRESET) {
        error.text = "服务器异常，请稍等";
    } else {
        error.text = NETWORK_FAILED + string_format("错误代码：%d", code);
    }
}

void simple_txn_adapter::clear_session_cookie() {
    std::lock_guard lock(mutex_);
    session_cookie_.clear();
}

void simple_txn_adapter::set_deadline(std::chrono::milliseconds length) {
    std::lock_guard lock(mutex_);
    deadline_ = length;
}

simple_txn_adapter& get_simple_txn_adapter() {
    static simple_txn_adapter instance;
    return instance;
}
