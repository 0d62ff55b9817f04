/*
 * Holds an RSA key for the password fields the client encrypts, and reads those fields back. The
 * constructor generates the key and keeps its modulus as hexadecimal. decrypt_block turns 256 to
 * 512 hexadecimal digits into one raw-RSA-decrypted 128-byte block. decrypt_pair and
 * decrypt_single then check that block against their field layout, using read_len and is_padding.
 * encrypt_block does the reverse, producing digits that decrypt_block accepts.
 */
#include "tools/testserver/password_key.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace qrx::testserver {
namespace {

// The byte length of a 1024-bit modulus, so every block, plaintext or ciphertext, is 128 bytes.
constexpr std::size_t block_size = 128;

using ctx_ptr = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// True when every character from `from` to the end is an ASCII letter or digit, and also when
// `from` is at or past the end.
bool is_padding(const std::string& s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok)
            return false;
    }
    return true;
}

// A two-byte length field: '0' + len / 10, '0' + len % 10.
std::optional<std::size_t> read_len(const std::string& block, std::size_t at) {
    if (at + 2 > block.size())
        return std::nullopt;
    const int tens = static_cast<unsigned char>(block[at]) - '0';
    const int ones = static_cast<unsigned char>(block[at + 1]) - '0';
    // tens is not capped at 9, so a character above '9' encodes lengths from 100 upward: ':' then
    // '5' reads as 105.
    if (tens < 0 || ones < 0 || ones > 9)
        return std::nullopt;
    return static_cast<std::size_t>(tens * 10 + ones);
}

}  // namespace

password_key::password_key() {
    key_ = EVP_RSA_gen(1024);
    if (!key_)
        throw std::runtime_error("password key: RSA key generation failed");
    BIGNUM* n = nullptr;
    // The destructor does not run when a constructor throws, so the key is freed here before
    // throwing.
    if (EVP_PKEY_get_bn_param(key_, OSSL_PKEY_PARAM_RSA_N, &n) != 1) {
        EVP_PKEY_free(key_);
        throw std::runtime_error("password key: no modulus");
    }
    char* hex = BN_bn2hex(n);
    modulus_hex_ = hex;
    OPENSSL_free(hex);
    BN_free(n);
}

password_key::~password_key() { EVP_PKEY_free(key_); }

std::optional<std::string> password_key::decrypt_block(const std::string& cipher_hex) const {
    // At least 256 digits, left-padded with '0'; anything longer than that must be padding.
    if (cipher_hex.size() < 2 * block_size || cipher_hex.size() > 4 * block_size)
        return std::nullopt;
    const std::size_t extra = cipher_hex.size() - 2 * block_size;
    // Every digit before the last 256 must be '0'. With 258 digits, extra is 2, and a non-zero
    // digit at index 0 or 1 rejects the text.
    if (cipher_hex.find_first_not_of('0') < extra)
        return std::nullopt;
    std::vector<unsigned char> in(block_size);
    for (std::size_t i = 0; i < block_size; ++i) {
        unsigned value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = cipher_hex[extra + 2 * i + k];
            int v = -1;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if (c >= 'A' && c <= 'F')
                v = c - 'A' + 10;
            else if (c >= 'a' && c <= 'f')
                v = c - 'a' + 10;
            if (v < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(v);
        }
        in[i] = static_cast<unsigned char>(value);
    }
    // RSA_NO_PADDING makes this a bare modular exponentiation, so the block layout checks below
    // are the only structure verified.
    ctx_ptr ctx(EVP_PKEY_CTX_new(key_, nullptr), &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
        return std::nullopt;
    std::vector<unsigned char> out(block_size);
    std::size_t out_len = out.size();
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &out_len, in.data(), in.size()) != 1) {
        ERR_clear_error();  // a value not below the modulus; the caller refuses the field
        return std::nullopt;
    }
    // Left-pads with zero bytes to a full 128 bytes, keeping the layout offsets that the callers
    // read fixed.
    std::string block(block_size - out_len, '\0');
    block.append(reinterpret_cast<const char*>(out.data()), out_len);
    return block;
}

std::optional<std::string> password_key::decrypt_pair(const std::string& cipher_hex) const {
    const auto block = decrypt_block(cipher_hex);
    if (!block)
        return std::nullopt;
    // Bytes 0-1 hold a big-endian count covering both length fields and the text, so it must be
    // len1 + 4 when the second field is empty.
    const std::size_t total =
        static_cast<unsigned char>((*block)[0]) * 256u + static_cast<unsigned char>((*block)[1]);
    const auto len1 = read_len(*block, 2);
    // Rejects a first field that leaves no room for the second length field, so len1 is at most
    // 122.
    if (!len1 || 4 + *len1 + 2 > block_size)
        return std::nullopt;
    const auto len2 = read_len(*block, 4 + *len1);
    if (!len2 || *len2 != 0 || total != *len1 + 4)
        return std::nullopt;
    // For "abc" the block is 0x00 0x07, "03", "abc", "00", then 119 letters or digits, since 6 + 3
    // = 9 and 128 - 9 = 119.
    const std::string field = block->substr(4, *len1);
    if (field.find('\0') != std::string::npos || !is_padding(*block, 6 + *len1))
        return std::nullopt;
    return field;
}

std::optional<std::string> password_key::decrypt_single(const std::string& cipher_hex) const {
    const auto block = decrypt_block(cipher_hex);
    if (!block)
        return std::nullopt;
    // The layout is a two-digit length at offset 0, the text, then letters or digits to byte 128.
    // "pw12" becomes "04pw12" followed by 122 padding characters.
    const auto len1 = read_len(*block, 0);
    if (!len1 || 2 + *len1 > block_size)
        return std::nullopt;
    const std::string field = block->substr(2, *len1);
    if (field.find('\0') != std::string::npos || !is_padding(*block, 2 + *len1))
        return std::nullopt;
    return field;
}

std::string password_key::encrypt_block(const std::string& block) const {
    if (block.size() != block_size)
        throw std::invalid_argument("password key: block of 128 bytes");
    ctx_ptr ctx(EVP_PKEY_CTX_new(key_, nullptr), &EVP_PKEY_CTX_free);
    std::vector<unsigned char> out(block_size);
    std::size_t out_len = out.size();
    // Also throws when the block, read as a number, is not below the modulus.
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), out.data(), &out_len,
                         reinterpret_cast<const unsigned char*>(block.data()), block.size()) != 1)
        throw std::runtime_error("password key: encryption failed");
    static const char digits[] = "0123456789ABCDEF";
    // Left-pads with '0' so the output is always 256 upper-case digits, the form decrypt_block
    // expects.
    std::string hex(2 * (block_size - out_len), '0');
    for (std::size_t i = 0; i < out_len; ++i) {
        hex += digits[out[i] >> 4];
        hex += digits[out[i] & 15];
    }
    return hex;
}

}  // namespace qrx::testserver
