#pragma once

// One HTTP/1.1 GET over a plain TCP connection. Calling order: construct, set the server,
// path, query and header lines (the cookie only when there is one), start, run the
// io_context on the same thread until it returns, read the results, destroy. One exchange
// per object; the exchange succeeded when get_status() is 200.

#include "qrx_client/net/http/http_client_core.h"

class CHttpClient : public http_client_core<boost::asio::ip::tcp::socket> {
public:
    // The io_context is the caller's; the client neither owns it nor runs it.
    explicit CHttpClient(boost::asio::io_context& io);
};
