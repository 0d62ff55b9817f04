#pragma once

// The text of a transport error in the client's own encoding.

#include <boost/system/error_code.hpp>

#include <string>

// The platform's text of the error (UTF-8 under the user's locale), as GBK.
std::string transport_error_text(const boost::system::error_code& error);
