#include "qrx_client/net/http/request_text.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Each line of the extra header text must end in "\r\n" and hold no control byte before it.
bool header_lines_are_clean(const std::string& headers) {
    std::size_t begin = 0;
    while (begin < headers.size()) {
        const std::size_t end = headers.find("\r\n", begin);
        if (end == std::string::npos || has_control_chars(headers.substr(begin, end - begin))) {
            return false;
        }
        begin = end + 2;
    }
    return true;
}

}  // namespace

bool has_control_chars(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::string build_get_request(const http_request_parts& parts) {
    if (has_control_chars(parts.path) || has_control_chars(parts.query) ||
        has_control_chars(parts.host) || has_control_chars(parts.user_agent) ||
        has_control_chars(parts.cookie) || !header_lines_are_clean(parts.headers)) {
        throw std::invalid_argument("请求含非法字符");
    }
    std::string text = "GET " + parts.path;
    if (!parts.query.empty()) {
        text += "?" + parts.query;
    }
    text += " HTTP/1.1\r\nHost: " + parts.host + "\r\nUser-Agent: " + parts.user_agent +
            "\r\nConnection:close\r\n";
    if (!parts.cookie.empty()) {
        text += "Cookie:" + parts.cookie + "\r\n";
    }
    text += parts.headers;
    text += "\r\n";
    // A cut request would lose its closing blank line and leave the server waiting.
    if (text.size() > HTTP_REQUEST_MAX_LENGTH) {
        throw std::length_error("请求过长");
    }
    return text;
}
