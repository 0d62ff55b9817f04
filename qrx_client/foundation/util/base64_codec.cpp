#include "qrx_client/foundation/util/base64_codec.h"

#include <cstdint>

std::string base64_codec::encode(const std::string& data) const {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);

    const auto byte_at = [&data](std::size_t i) -> std::uint32_t {
        return static_cast<unsigned char>(data[i]);
    };
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t group = byte_at(i) << 16 | byte_at(i + 1) << 8 | byte_at(i + 2);
        text += alphabet[group >> 18 & 0x3F];
        text += alphabet[group >> 12 & 0x3F];
        text += alphabet[group >> 6 & 0x3F];
        text += alphabet[group & 0x3F];
    }
    const std::size_t rest = data.size() - i;
    if (rest == 1) {
        const std::uint32_t group = byte_at(i) << 16;
        text += alphabet[group >> 18 & 0x3F];
        text += alphabet[group >> 12 & 0x3F];
        text += "==";
    } else if (rest == 2) {
        const std::uint32_t group = byte_at(i) << 16 | byte_at(i + 1) << 8;
        text += alphabet[group >> 18 & 0x3F];
        text += alphabet[group >> 12 & 0x3F];
        text += alphabet[group >> 6 & 0x3F];
        text += '=';
    }
    return text;
}

base64_codec* get_base64_codec() {
    static base64_codec codec;
    return &codec;
}

std::string base64_encode(const char* data, int length) {
    if (data == nullptr || length < 1) {
        return {};
    }
    return get_base64_codec()->encode(std::string(data, static_cast<std::size_t>(length)));
}
