/*
 * Keeps one process-wide server_address behind a mutex, starting from the built-in defaults.
 * Getters hand out copies, setters replace the whole record, and make_server_url builds a request
 * address from one copy of the trade host and port.
 */
#include "qrx_client/net/txn/server_address.h"

#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"

#include <mutex>

namespace {

struct address_store {
    std::mutex mutex;
    server_address address = default_server_address();
};

// The function-local static is built once, thread-safely, on the first get or set, and that first
// use fills it with default_server_address().
address_store& store() {
    static address_store instance;
    return instance;
}

}  // namespace

server_address default_server_address() {
    const server_defaults defaults = get_server_defaults();
    server_address address;
    address.trade_name = TRADE_SERVER_NAME;
    address.trade_host = defaults.trade_server_host;
    address.trade_port = defaults.trade_server_port;
    address.quote_name = QUOTE_SERVER_NAME;
    address.quote_host = defaults.quote_server_host;
    address.quote_port = defaults.quote_server_port;
    return address;
}

server_address get_server_address() {
    address_store& s = store();
    std::lock_guard lock(s.mutex);
    return s.address;
}

void set_server_address(const server_address& address) {
    address_store& s = store();
    std::lock_guard lock(s.mutex);
    s.address = address;
}

// Takes one copy, so host and port always come from the same record even while a set runs; path is
// appended directly after the port.
std::string make_server_url(const std::string& path) {
    const server_address address = get_server_address();
    return string_format("%s://%s:%s%s", SERVER_SCHEME.c_str(), address.trade_host.c_str(),
                         address.trade_port.c_str(), path.c_str());
}
