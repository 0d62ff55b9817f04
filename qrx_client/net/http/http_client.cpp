/*
 * Binds the shared client core to a plain TCP socket, passing it "net".
 */
#include "qrx_client/net/http/http_client.h"

CHttpClient::CHttpClient(boost::asio::io_context& io) : http_client_core(io, "net") {}
