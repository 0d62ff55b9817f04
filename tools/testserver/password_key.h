// The RSA key under which the client encrypts password fields. The server hands out its
// modulus at "/getPvk.do" and reads the 128-byte blocks back: raw RSA, the block layout
// (length fields, the texts, padding from [0-9a-zA-Z]) being the only padding.
#pragma once

#include <memory>
#include <optional>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

namespace qrx::testserver {

class password_key {
public:
    password_key();  // a fresh 1024-bit key; throws std::runtime_error on failure
    ~password_key();
    password_key(const password_key&) = delete;
    password_key& operator=(const password_key&) = delete;

    // The modulus as upper-case hexadecimal digits (256 of them).
    const std::string& modulus_hex() const { return modulus_hex_; }

    // The first field of a two-field block (login and password-change fields); the second
    // field must be empty, as every caller sends it. nullopt when the text is not such a block.
    std::optional<std::string> decrypt_pair(const std::string& cipher_hex) const;
    // The field of a one-field block (the transfer password).
    std::optional<std::string> decrypt_single(const std::string& cipher_hex) const;

    // Encryption as the client does it, for tests of this server and of the client.
    std::string encrypt_block(const std::string& block) const;

private:
    std::optional<std::string> decrypt_block(const std::string& cipher_hex) const;

    EVP_PKEY* key_ = nullptr;
    std::string modulus_hex_;
};

}  // namespace qrx::testserver
