#pragma once

// TLS set-up shared by every TLS connection of the client: the server's certificate chain must
// lead to one of the system's trusted roots (OpenSSL's default paths, which honour
// SSL_CERT_FILE and SSL_CERT_DIR) and the certificate must name the host the client asked for.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

#include <string>

// A fresh client context: highest version both sides support, TLS 1.2 at the least, peer
// verification against the trusted roots. Throws boost::system::system_error on failure.
boost::asio::ssl::context make_tls_client_context();

// Binds the stream to the host it must reach: peer verification on, the certificate checked
// against the host name (or IP address), and the name sent as SNI. Throws
// boost::system::system_error on failure.
void bind_tls_peer(boost::asio::ssl::stream<boost::asio::ip::tcp::socket>& stream,
                   const std::string& host);
