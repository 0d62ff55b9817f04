#pragma once

// The GET request text that the HTTP and HTTPS clients send, and the checks that keep outside
// values from changing its shape.

#include <cstddef>
#include <string>

// The request must fit the client's fixed request buffer (10,240 bytes with its NUL).
constexpr std::size_t HTTP_REQUEST_MAX_LENGTH = 10239;

struct http_request_parts {
    std::string path;
    std::string query;       // without "?"; none sent when empty
    std::string host;        // the target host, never the proxy
    std::string user_agent;  // "net" for plain HTTP, "qrx_client" for HTTPS
    std::string cookie;      // sent as "Cookie:" + cookie when not empty
    std::string headers;     // extra header lines, each ending in "\r\n"
};

// True when the text holds a byte below 20 hex or the byte 7F.
bool has_control_chars(const std::string& text);

// The request text. Throws std::invalid_argument when a value holds a control character
// (the extra header lines may hold only their own line ends) and std::length_error when the
// text would not fit HTTP_REQUEST_MAX_LENGTH; the exception's text is the client's message.
std::string build_get_request(const http_request_parts& parts);
