/*
 * Turns a transport error_code into text for the user. A set of common socket and stream errors
 * gets fixed words. A TLS-category error gets a prefix in front of the platform's text, converted
 * to GBK, and any other error gets that converted text alone. is_system_error_number separately
 * tells whether the error's value is an errno.
 */
#include "qrx_client/net/http/transport_error.h"

#include "qrx_client/foundation/util/text_codec.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>

namespace {

namespace asio = boost::asio;

// Each comparison matches category as well as value, so a TLS-category code that shares a number
// with one listed here falls through. nullptr means that no fixed words apply.
const char* words_for(const boost::system::error_code& error) {
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
        return "连接在应答收完之前被服务器断开";
    }
    if (error == asio::error::connection_refused) {
        return "服务器拒绝连接";
    }
    if (error == asio::error::connection_reset) {
        return "连接被服务器重置";
    }
    if (error == asio::error::connection_aborted || error == asio::error::broken_pipe) {
        return "连接被中断";
    }
    if (error == asio::error::timed_out) {
        return "网络连接超时";
    }
    if (error == asio::error::host_not_found || error == asio::error::host_not_found_try_again ||
        error == asio::error::no_data) {
        return "找不到服务器地址";
    }
    if (error == asio::error::network_unreachable || error == asio::error::host_unreachable ||
        error == asio::error::network_down) {
        return "网络不可达";
    }
    return nullptr;
}

}  // namespace

std::string transport_error_text(const boost::system::error_code& error) {
    if (const char* words = words_for(error)) {
        return words;
    }
    const std::string platform_text = utf8_to_gbk(error.message());
    // The TLS layer's own text names what failed (the certificate, the protocol).
    if (error.category() == asio::error::get_ssl_category()) {
        return "安全连接建立失败：" + platform_text;
    }
    return platform_text;
}

bool is_system_error_number(const boost::system::error_code& error) {
    return error.category() == boost::system::system_category() ||
           error.category() == boost::system::generic_category();
}
