/*
 * Builds the client TLS context and prepares each stream for one host: the context fixes the
 * lowest protocol and the trusted roots, and bind_tls_peer, run on a stream before its handshake,
 * adds the host-name check and SNI. OpenSSL failures come out as boost::system::system_error.
 */
#include "qrx_client/net/http/tls_client_context.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/ssl.h>

namespace ssl = boost::asio::ssl;

namespace {

// ERR_get_error takes the oldest error off OpenSSL's queue, and it is put in the TLS layer's
// category so that transport_error_text shows it as a failed secure connection.
[[noreturn]] void throw_ssl_error(const char* what) {
    const boost::system::error_code error(static_cast<int>(::ERR_get_error()),
                                          boost::asio::error::get_ssl_category());
    throw boost::system::system_error(error, what);
}

}  // namespace

ssl::context make_tls_client_context() {
    ssl::context context(ssl::context::tls_client);
    if (::SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION) != 1) {
        throw_ssl_error("SSL_CTX_set_min_proto_version");
    }
    context.set_default_verify_paths();
    context.set_verify_mode(ssl::verify_peer);
    return context;
}

void bind_tls_peer(ssl::stream<boost::asio::ip::tcp::socket>& stream, const std::string& host) {
    stream.set_verify_mode(ssl::verify_peer);
    stream.set_verify_callback(ssl::host_name_verification(host));
    // SNI carries host names only, never address literals.
    boost::system::error_code not_address;
    boost::asio::ip::make_address(host, not_address);
    if (not_address && ::SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()) != 1) {
        throw_ssl_error("SSL_set_tlsext_host_name");
    }
}
