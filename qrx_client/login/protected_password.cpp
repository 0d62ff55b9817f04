/*
 * Turns the proxy password into the proxy table's text and back: it is sealed with
 * platform::protect_data and stored as Base64. On reading, any text that fails to decode or unseal
 * is taken as the password itself.
 */
#include "qrx_client/login/protected_password.h"

#include <openssl/evp.h>

#include "platform/base/data_protection.h"

namespace {

std::string to_base64(const std::string& bytes) {
    // EVP_EncodeBlock writes 4 characters per started 3 bytes plus a NUL. For 5 bytes,
    // 4*((5+2)/3)+1 = 9, and the resize keeps the 8 returned.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// nullopt for a text that is not padded Base64 of the standard alphabet.
std::optional<std::string> from_base64(const std::string& text) {
    // Padded Base64 is always a multiple of 4 long. Empty text also gives nullopt, so an empty
    // column reads back as empty.
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string bytes(text.size() / 4 * 3, '\0');
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // The decoder counts the padding as zero bytes.
    const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
    if (padding > 2) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

}  // namespace

std::optional<std::string> protect_proxy_password(const std::string& password) {
    if (password.empty()) {
        return std::string();
    }
    const std::optional<std::string> sealed = platform::protect_data(password);
    if (!sealed) {
        return std::nullopt;
    }
    return to_base64(*sealed);
}

std::string unprotect_proxy_password(const std::string& stored) {
    const std::optional<std::string> sealed = from_base64(stored);
    if (!sealed) {
        // Text that is not Base64, or does not unseal, is returned as it stands.
        return stored;
    }
    const std::optional<std::string> plain = platform::unprotect_data(*sealed);
    return plain ? *plain : stored;
}
