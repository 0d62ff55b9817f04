#pragma once

// Base64 with the standard alphabet and "=" padding, without line breaks (RFC 4648); it
// carries the data of the certificate signing steps.

#include <string>

class base64_codec {
public:
    // The Base64 text of the bytes of data; the empty text for empty data.
    std::string encode(const std::string& data) const;
};

// The process-wide codec, created on first use and destroyed at exit.
base64_codec* get_base64_codec();

// The codec's text of the `length` bytes at `data` (the HTTP proxy's credentials); the empty
// text for no data or a length below 1.
std::string base64_encode(const char* data, int length);
