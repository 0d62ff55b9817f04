#pragma once

// Where a client connection goes: the target server, and the proxy that carries it there. The
// HTTP clients and the quote push connection open their sockets by it.

#include <string>

struct connection_route {
    std::string host;
    std::string port;
    int proxy_kind = 0;  // PROXY_NONE, PROXY_HTTP or PROXY_SOCKS5 (proxy_step.h)
    std::string proxy_host;
    std::string proxy_port;
    std::string proxy_user;
    std::string proxy_password;

    // True for the kinds whose connection runs the proxy step.
    bool through_proxy() const;
    // What the socket connects to: the target without a proxy, the proxy for a proxy kind, and
    // nothing for any other kind, so that the name resolution fails.
    const std::string& connect_host() const;
    const std::string& connect_port() const;
};
