#include "qrx_client/foundation/util/base64_codec.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

std::string base64_codec::encode(const std::string& data) const {
    if (data.empty()) {
        return {};
    }
    // OpenSSL's encoder takes an int length: longer data goes in pieces of whole groups, so the
    // pieces' texts join without fill characters between them.
    constexpr std::size_t piece = INT_MAX / 4 * 3;
    std::string text;
    for (std::size_t at = 0; at < data.size(); at += piece) {
        const std::size_t length = std::min(piece, data.size() - at);
        std::string part((length + 2) / 3 * 4 + 1, '\0');  // and the NUL it writes
        const int written = EVP_EncodeBlock(
            reinterpret_cast<unsigned char*>(part.data()),
            reinterpret_cast<const unsigned char*>(data.data() + at), static_cast<int>(length));
        part.resize(static_cast<std::size_t>(written));
        text += part;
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
