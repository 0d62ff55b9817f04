#pragma once

// Conversions between the client's narrow text (GBK), UTF-16 and UTF-8.
//
// None of them fails on bad input: a byte sequence that is not valid in the source encoding
// becomes U+FFFD in UTF-16 (and so EF BF BD in UTF-8), and a character that GBK cannot hold
// becomes "?". They throw std::system_error only when the C library has no converter for
// these encodings at all (a broken installation). Stateless and thread-safe.

#include <string>

// GBK to UTF-16 over the whole text, embedded NULs included.
std::u16string gbk_to_wide(const std::string& text);

// Whether every byte sequence of the text is a GBK character (a server text that is not is
// spoiled).
bool is_gbk_text(const std::string& text);

// GBK to UTF-16 up to the text's first NUL; the empty text when no converter exists.
std::u16string ansi_to_wide(const std::string& text);

// UTF-16 to GBK; characters GBK cannot hold become "?".
std::string wide_to_gbk(const std::u16string& text);

// GBK to UTF-8 (through UTF-16); the empty text stays empty.
std::string gbk_to_utf8(const std::string& text);

// UTF-8 to GBK (through UTF-16), as text read back from the local database.
std::string utf8_to_gbk(const std::string& text);

std::u16string utf8_to_wide(const std::string& text);
std::string wide_to_utf8(const std::u16string& text);
