#pragma once

// Conversion between the three encodings the client meets: GBK (its narrow text), UTF-8 (files,
// the database, libraries) and UTF-16 (the window toolkit), over the C library's iconv.
//
// Bad input never fails a conversion: a sequence that is not valid in the source encoding
// becomes U+FFFD (or "?" in GBK), and a character the target cannot hold becomes "?" in GBK.
// Throws std::system_error only when the C library has no converter for these encodings at
// all (a broken installation). Thread-safe.

#include <string>
#include <string_view>

namespace platform {

enum class text_charset { gbk, utf8, utf16 };

// UTF-16 travels as bytes in the machine's order.
std::string convert_text(std::string_view input, text_charset from, text_charset to);

}  // namespace platform
