// The one unit that holds Boost.Asio's non-template functions, its SSL layer's included.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
