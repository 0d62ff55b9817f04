/*
 * Encodes in a single pass over the bytes: unreserved bytes are kept and every other byte is
 * escaped through byte_to_hex. The GBK variant converts the text to UTF-8 first.
 */
#include "qrx_client/foundation/util/url_encode.h"

#include "qrx_client/foundation/util/text_codec.h"

namespace {

bool is_unreserved(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' || byte == '.' || byte == '~';
}

}  // namespace

std::string url_encode(const std::string& text) {
    std::string encoded;
    // Three output bytes per input byte is the most any byte needs, so the string never grows
    // again.
    encoded.reserve(text.size() * 3);
    for (char byte : text) {
        if (is_unreserved(static_cast<unsigned char>(byte))) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += byte_to_hex(byte);
        }
    }
    return encoded;
}

std::string byte_to_hex(char byte) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto value = static_cast<unsigned char>(byte);
    // value >> 4 is the high nibble: 0xD4 gives digits[13] 'D' and then digits[4] '4'.
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::string gbk_url_encode_utf8(const std::string& text) { return url_encode(gbk_to_utf8(text)); }
