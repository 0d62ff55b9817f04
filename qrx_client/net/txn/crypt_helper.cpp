/*
 * Lays one or two password fields out in a 128-byte block, reads it as a big-endian number, raises
 * it to 65537 modulo a hexadecimal modulus and returns the result as hex text. Each layout method
 * first checks its size and NUL limits. It then writes the length prefix with put_pair or
 * put_field and has finish_block add random alphanumeric padding and the tail, so the block ends
 * at exactly 128 bytes. encrypt_block does the arithmetic. encrypt_password_field picks the layout
 * by mode and reads the tails from the environment, while the server modulus is kept in a
 * mutex-guarded string.
 */
#include "qrx_client/net/txn/crypt_helper.h"

#include "qrx_client/foundation/component/log_handle.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

constexpr std::size_t BLOCK_SIZE = 128;
// The limit makes the prefix plus tail at most 127 bytes, leaving at least one padding byte: in
// mode 2, len1 + len2 + 4 = 125 gives a prefix of 127 bytes and 1 byte of padding.
constexpr std::size_t FIELD_LIMIT = 125;
constexpr std::size_t TAIL8_SIZE = 8;
constexpr std::size_t TAIL64_SIZE = 64;
constexpr std::size_t MIN_CIPHER_DIGITS = 256;

const char PADDING_ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// With 62 characters, ACCEPTED_BYTES is 256 / 62 * 62 = 4 * 62 = 248, so bytes 248 to 255 are
// drawn again.
constexpr unsigned ALPHABET_SIZE = sizeof(PADDING_ALPHABET) - 1;
// Random bytes at or above this value are drawn again, so that every character is equally
// likely.
constexpr unsigned ACCEPTED_BYTES = 256 / ALPHABET_SIZE * ALPHABET_SIZE;

struct bn_free {
    // Numbers here may hold a password: cleared before they are freed.
    void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_free>;

bool has_nul(const std::string& field) { return field.find('\0') != std::string::npos; }

// The field's two length digits followed by the field.
void put_field(std::string& block, const std::string& field) {
    // For lengths of 100 or more the first byte goes past '9': a length of 125 gives '0' + 12 =
    // '<' followed by '5'.
    block += static_cast<char>('0' + field.size() / 10);
    block += static_cast<char>('0' + field.size() % 10);
    block += field;
}

void put_pair(std::string& block, const std::string& first, const std::string& second) {
    // L counts both fields plus their two digit pairs (the 4) but not its own two bytes; fields of
    // 6 and 10 bytes give L = 20, written 0x00 0x14, and 22 bytes in all.
    const std::size_t length = first.size() + second.size() + 4;
    block += static_cast<char>((length >> 8) & 0xFF);
    block += static_cast<char>(length & 0xFF);
    put_field(block, first);
    put_field(block, second);
}

// Fills the block with padding up to the tail, then the tail.
bool finish_block(std::string& block, const std::string& tail) {
    std::string padding;
    // This subtraction is unsigned; each caller's limit check keeps block plus tail at 127 bytes
    // or less, so n is at least 1 and never wraps.
    if (!crypt_helper::random_padding(BLOCK_SIZE - block.size() - tail.size(), padding)) {
        return false;
    }
    block += padding;
    block += tail;
    return true;
}

// The setting's value when it is exactly `digits` decimal digits; empty otherwise.
std::string tail_setting(const char* name, std::size_t digits) {
    // An unset value, one of the wrong length and one with a non-digit all come back empty, and
    // the caller treats each as missing; "1234567" for 8 digits is refused.
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return {};
    }
    std::string tail(value);
    if (tail.size() != digits || tail.find_first_not_of("0123456789") != std::string::npos) {
        return {};
    }
    return tail;
}

// Guards server_rsa_modulus; both accessors copy under it, so no reader sees a half-written
// string.
std::mutex modulus_mutex;
std::string server_rsa_modulus;

}  // namespace

crypt_helper::crypt_helper() {
    // BN_dec2bn allocates exponent_ and returns the number of digits it read, 0 on failure;
    // throwing here keeps exponent_ non-null in every object that gets built.
    if (BN_dec2bn(&exponent_, "65537") == 0) {
        throw std::runtime_error("crypt_helper: no memory for the exponent");
    }
}

crypt_helper::~crypt_helper() { BN_free(exponent_); }

bool crypt_helper::encrypt_pair_tail8(const std::string& modulus_hex, const std::string& first,
                                      const std::string& second, const std::string& tail8,
                                      std::string& out) {
    // The tail size is checked before out is cleared, so a tail of the wrong length returns with
    // out as it was.
    if (tail8.size() != TAIL8_SIZE) {
        return false;
    }
    out.clear();
    // The prefix is len1 + len2 + 6 bytes (the 4 plus L's own two), followed by padding and the
    // 8-byte tail.
    if (first.size() + second.size() + TAIL8_SIZE + 4 > FIELD_LIMIT || has_nul(first) ||
        has_nul(second) || has_nul(tail8)) {
        return false;
    }
    std::string block;
    put_pair(block, first, second);
    return finish_block(block, tail8) && encrypt_block(block, modulus_hex, out);
}

bool crypt_helper::encrypt_single_tail64(const std::string& modulus_hex, const std::string& first,
                                         const std::string& tail64, std::string& out) {
    if (tail64.size() != TAIL64_SIZE || first.size() + TAIL64_SIZE > FIELD_LIMIT ||
        has_nul(first) || has_nul(tail64)) {
        return false;
    }
    std::string block;
    put_field(block, first);
    return finish_block(block, tail64) && encrypt_block(block, modulus_hex, out);
}

bool crypt_helper::encrypt_pair(const std::string& modulus_hex, const std::string& first,
                                const std::string& second, std::string& out) {
    out.clear();
    if (first.size() + second.size() + 4 > FIELD_LIMIT || has_nul(first) || has_nul(second)) {
        return false;
    }
    std::string block;
    put_pair(block, first, second);
    return finish_block(block, {}) && encrypt_block(block, modulus_hex, out);
}

bool crypt_helper::encrypt_single(const std::string& modulus_hex, const std::string& first,
                                  std::string& out) {
    if (first.size() > FIELD_LIMIT || has_nul(first)) {
        return false;
    }
    std::string block;
    put_field(block, first);
    return finish_block(block, {}) && encrypt_block(block, modulus_hex, out);
}

BIGNUM* crypt_helper::rsa_public_op(const BIGNUM* m, const BIGNUM* e, const BIGNUM* n) {
    BN_CTX* context = BN_CTX_new();
    if (context == nullptr) {
        return nullptr;
    }
    BIGNUM* result = BN_new();
    // The caller owns the result. When the exponentiation fails it is freed here, and the context
    // is freed on every path.
    if (result != nullptr && BN_mod_exp(result, m, e, n, context) == 0) {
        BN_free(result);
        result = nullptr;
    }
    BN_CTX_free(context);
    return result;
}

bool crypt_helper::random_padding(std::size_t n, std::string& out) {
    out.clear();
    unsigned char bytes[64];
    // Each round draws 64 bytes and keeps only those below 248, so several rounds may be needed; n
    // = 0 returns an empty string without drawing.
    while (out.size() < n) {
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            out.clear();
            return false;
        }
        for (const unsigned char byte : bytes) {
            if (byte < ACCEPTED_BYTES && out.size() < n) {
                // Byte 70, for example, gives index 70 % 62 = 8, which is the character '8'.
                out += PADDING_ALPHABET[byte % ALPHABET_SIZE];
            }
        }
    }
    return true;
}

bool crypt_helper::encrypt_block(const std::string& block, const std::string& modulus_hex,
                                 std::string& out) const {
    // BN_bin2bn reads the block's first byte as the most significant.
    bn_ptr m(BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()),
                       static_cast<int>(block.size()), nullptr));
    BIGNUM* parsed = nullptr;
    // An empty text leaves no number at all; the arithmetic needs a modulus above 0.
    const bool have_modulus = !modulus_hex.empty() && BN_hex2bn(&parsed, modulus_hex.c_str()) != 0;
    // n owns parsed even when parsing failed and parsed is still null.
    bn_ptr n(parsed);
    // BN_hex2bn accepts a leading '-', so a negative modulus is refused here along with zero.
    if (!m || !have_modulus || BN_is_zero(n.get()) || BN_is_negative(n.get())) {
        return false;
    }
    bn_ptr c(rsa_public_op(m.get(), exponent_, n.get()));
    if (!c) {
        return false;
    }
    char* hex = BN_bn2hex(c.get());
    if (hex == nullptr) {
        return false;
    }
    std::string cipher(hex);
    OPENSSL_free(hex);
    // BN_bn2hex drops leading zeros, so a result of 254 digits gets two '0's in front; longer
    // results are kept as they are.
    if (cipher.size() < MIN_CIPHER_DIGITS) {
        cipher.insert(0, MIN_CIPHER_DIGITS - cipher.size(), '0');
    }
    out = cipher;
    return true;
}

bool encrypt_password_field(int mode, const std::string& modulus_hex, const std::string& first,
                            const std::string& second, std::string& out, std::string& error) {
    error.clear();
    // A fresh helper is built for each call; its constructor throws when the exponent cannot be
    // allocated.
    crypt_helper helper;
    switch (mode) {
        case 0: {
            const std::string tail = tail_setting("QRX_CRYPT_TAIL8", TAIL8_SIZE);
            if (tail.empty()) {
                error = "QRX_CRYPT_TAIL8 is not set to the 8 digits agreed with the server";
                break;
            }
            // An encryption failure returns here without logging and with error still empty; only
            // a missing tail or an unknown mode reaches the log below.
            return helper.encrypt_pair_tail8(modulus_hex, first, second, tail, out);
        }
        case 1: {
            const std::string tail = tail_setting("QRX_CRYPT_TAIL64", TAIL64_SIZE);
            if (tail.empty()) {
                error = "QRX_CRYPT_TAIL64 is not set to the 64 digits agreed with the server";
                break;
            }
            return helper.encrypt_single_tail64(modulus_hex, first, tail, out);
        }
        case 2: return helper.encrypt_pair(modulus_hex, first, second, out);
        case 3: return helper.encrypt_single(modulus_hex, first, out);
        default: error = "no password-field layout " + std::to_string(mode); break;
    }
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "password field not encrypted: %s", error.c_str());
    return false;
}

std::string get_server_rsa_modulus() {
    std::lock_guard lock(modulus_mutex);
    return server_rsa_modulus;
}

void set_server_rsa_modulus(const std::string& modulus_hex) {
    std::lock_guard lock(modulus_mutex);
    server_rsa_modulus = modulus_hex;
}
