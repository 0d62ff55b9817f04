#pragma once

// The text of a transport error in the client's own encoding.

#include <boost/system/error_code.hpp>

#include <string>

// Words the user can act on for the errors a customer meets (the connection refused, cut or
// reset, the server not found or not reachable), decided by the error's category as well as
// its number: the same number means different things in the socket's and in the TLS layer's
// category. A failed secure connection says so before the TLS layer's text; any other error
// gives the platform's text (UTF-8 under the user's locale) as GBK.
std::string transport_error_text(const boost::system::error_code& error);

// True when the error's number is one of the system's error numbers (errno), which the user's
// "error code" names; false for the numbers of another table (the TLS layer's, the name
// resolver's, the end of the stream), under which the same value means another error.
bool is_system_error_number(const boost::system::error_code& error);
