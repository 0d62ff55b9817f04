/*
 * Picks what the socket dials from the proxy kind: the target itself, the HTTP or SOCKS5 proxy, or
 * an empty string for any other kind.
 */
#include "qrx_client/net/http/connection_route.h"

#include "qrx_client/net/http/proxy_step.h"

namespace {

// Has static lifetime, so the reference returned for an unknown kind stays valid.
const std::string NOTHING;

}  // namespace

bool connection_route::through_proxy() const {
    return proxy_kind == PROXY_HTTP || proxy_kind == PROXY_SOCKS5;
}

const std::string& connection_route::connect_host() const {
    if (proxy_kind == PROXY_NONE) {
        return host;
    }
    return through_proxy() ? proxy_host : NOTHING;
}

const std::string& connection_route::connect_port() const {
    if (proxy_kind == PROXY_NONE) {
        return port;
    }
    return through_proxy() ? proxy_port : NOTHING;
}
