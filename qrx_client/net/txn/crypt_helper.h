#pragma once

// Encryption of password fields under the server's RSA public key. A field (or two) is laid
// out in a 128-byte block together with its length digits, random padding and, in two
// layouts, a tail agreed with the server; the block, read as one big-endian number, is raised
// to the exponent 65537 modulo the server's modulus. The layout is the only padding: the
// server reads the block back field by field. The result is at least 256 upper-case
// hexadecimal digits (exactly 256 with a 1024-bit modulus).
//
// Layouts (dd = the two bytes '0' + length / 10 and '0' + length % 10; L = two bytes, big
// endian):
//   mode 0 encrypt_pair_tail8:     L = len1 + len2 + 4, dd1 first, dd2 second, padding, tail8
//   mode 1 encrypt_single_tail64:  dd1 first, padding, tail64
//   mode 2 encrypt_pair:           L = len1 + len2 + 4, dd1 first, dd2 second, padding
//   mode 3 encrypt_single:         dd1 first, padding
// The padding is characters of 0-9, a-z, A-Z drawn from OpenSSL's random generator.
//
// One object per thread; build a fresh one for each use.

#include <openssl/bn.h>

#include <string>

class crypt_helper {
public:
    crypt_helper();
    crypt_helper(const crypt_helper&) = delete;
    crypt_helper& operator=(const crypt_helper&) = delete;
    virtual ~crypt_helper();

    // Each returns true with out = the ciphertext in hexadecimal. False when a limit is passed
    // (tail not exactly 8 or 64 bytes, fields too long for the block, a field holding a NUL
    // byte), the modulus text does not start with a hexadecimal number above 0, or the random
    // generator or the arithmetic fails. Modes 0 and 2 empty out when they fail; modes 1 and 3
    // leave it. Limits: mode 0 len1 + len2 + 12 <= 125; mode 1 len1 + 64 <= 125; mode 2 len1 + len2
    // + 4 <= 125; mode 3 len1 <= 125.
    bool encrypt_pair_tail8(const std::string& modulus_hex, const std::string& first,
                            const std::string& second, const std::string& tail8, std::string& out);
    bool encrypt_single_tail64(const std::string& modulus_hex, const std::string& first,
                               const std::string& tail64, std::string& out);
    bool encrypt_pair(const std::string& modulus_hex, const std::string& first,
                      const std::string& second, std::string& out);
    bool encrypt_single(const std::string& modulus_hex, const std::string& first, std::string& out);

    // m^e mod n as a new number, with a fresh context; null when the arithmetic fails.
    static BIGNUM* rsa_public_op(const BIGNUM* m, const BIGNUM* e, const BIGNUM* n);
    // n characters of padding; false when the random generator fails.
    static bool random_padding(std::size_t n, std::string& out);

private:
    bool encrypt_block(const std::string& block, const std::string& modulus_hex,
                       std::string& out) const;

    BIGNUM* exponent_ = nullptr;
};

// The layout a caller chose (0 to 3, as above), with the tails of modes 0 and 1 taken from
// the settings QRX_CRYPT_TAIL8 and QRX_CRYPT_TAIL64 of the environment (8 and 64 decimal
// digits, values agreed with the server). second is ignored by modes 1 and 3. False with
// error = a text for the log, naming the setting, when a tail the mode needs is unset or
// malformed; false with error empty when the encryption fails; any other mode is refused.
bool encrypt_password_field(int mode, const std::string& modulus_hex, const std::string& first,
                            const std::string& second, std::string& out, std::string& error);

// The server's modulus ("pvk"), stored by the login and read by the password dialogs; empty
// until then. Safe from any thread.
std::string get_server_rsa_modulus();
void set_server_rsa_modulus(const std::string& modulus_hex);
