#pragma once

// Percent-encoding of query values.

#include <string>

// Digits, ASCII letters and "-", "_", ".", "~" stay; every other byte becomes "%" and its two
// upper-case hexadecimal digits. Bytes are taken as they are: a GBK character becomes two
// escapes, a blank "%20" (never "+").
std::string url_encode(const std::string& text);

// The byte's two upper-case hexadecimal digits, high nibble first ("D4" for byte D4).
std::string byte_to_hex(char byte);

// url_encode of the UTF-8 form of a GBK text: the form the server expects for free text.
std::string gbk_url_encode_utf8(const std::string& text);
