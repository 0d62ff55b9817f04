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

// The byte ranges of a GBK character of two bytes: a lead byte, then a trail byte. Which pairs
// the code page maps is a question for the conversion; these say only how bytes pair up.
inline bool is_gbk_lead_byte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
inline bool is_gbk_trail_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}
// A control byte: below 0x20, or 0x7F. No GBK trail byte is one, so a byte-wise look at GBK
// text finds only real ones.
inline bool is_control_byte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// How many bytes the GBK character at the start of `text` takes as convert_text reads it: 2
// for a lead byte (0x81-0xFE) and a trail byte (0x40-0xFE but 0x7F) that the code page maps,
// else 1, so that a byte the table lacks stands alone (and becomes one replacement) and the
// characters after it stay whole; 0 for the empty text. What splits GBK text by this never
// cuts a character that the conversion reads (the message box's line breaks do).
std::size_t gbk_character_length(std::string_view text);

// `text` with a lead byte that ends it alone replaced by "?", as the conversion into GBK puts
// for what it cannot read. Put in front of other text, such a byte would take that text's
// first byte as its trail: a text from outside keeps its lone byte to itself this way.
std::string with_lone_lead_byte_closed(std::string text);

}  // namespace platform
