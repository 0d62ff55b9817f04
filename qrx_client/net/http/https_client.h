#pragma once

// One HTTP/1.1 GET over TLS; the twin of CHttpClient with the same calling order and results.
// The TLS handshake follows the connection (and the proxy step) and fails when the server's
// certificate does not lead to a trusted root or does not name the target host; no request
// byte is sent then.

#include "qrx_client/net/http/http_client_core.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>

class CHttpsClient
    : public http_client_core<boost::asio::ssl::stream<boost::asio::ip::tcp::socket>> {
public:
    // The io_context and the TLS context (see make_tls_client_context) are the caller's and
    // must outlive the client.
    CHttpsClient(boost::asio::io_context& io, boost::asio::ssl::context& tls);
};
