#pragma once

// Small helpers shared by the transaction tests.

#include "qrx_client/net/txn/server_address.h"
#include "tests/net/http/exchange_helpers.h"
#include "tests/net/support/scripted_server.h"

#include <string>
#include <vector>

inline const std::string TRADE_HOST = "127.0.0.1";

// Makes the loopback server the trade server of every later request.
inline void use_trade_server(const std::string& port) {
    server_address address = get_server_address();
    address.trade_host = TRADE_HOST;
    address.trade_port = port;
    set_server_address(address);
}

// A TLS server trusted through the test CA that answers every request with `reply`.
inline std::vector<server_step> answer(const std::string& reply) {
    return {server_step::read_request(), server_step::send(reply)};
}

inline const test_cert& server_cert() { return trusted_test_pki().localhost(); }

// The first line of a request, without its line end.
inline std::string request_line(const std::string& request) {
    return request.substr(0, request.find("\r\n"));
}

inline bool has_cookie_line(const std::string& request) {
    return request.find("\r\nCookie:") != std::string::npos;
}
