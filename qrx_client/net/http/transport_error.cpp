#include "qrx_client/net/http/transport_error.h"

#include "qrx_client/foundation/util/text_codec.h"

std::string transport_error_text(const boost::system::error_code& error) {
    return utf8_to_gbk(error.message());
}
