/*
 * Builds the TLS client with the user agent "qrx_client" over the caller's context.
 */
#include "qrx_client/net/http/https_client.h"

CHttpsClient::CHttpsClient(boost::asio::io_context& io, boost::asio::ssl::context& tls)
    : http_client_core(io, "qrx_client", tls) {}
