/*
 * Checks crypt_helper's RSA encryption of password fields by generating a throwaway 1024-bit key,
 * encrypting through each helper mode, and undoing the encryption with a raw modular
 * exponentiation so the 128-byte plaintext block can be compared byte by byte. Each block is
 * expected to hold a head of length-prefixed fields, then a run of alphanumeric padding, then an
 * optional fixed tail. The tests also check that the padding changes between calls, that input
 * which leaves no room for padding is refused, and that short ciphertexts are zero-filled to 256
 * hex digits. The last test drives encrypt_password_field, which reads its tails from the
 * QRX_CRYPT_TAIL8 and QRX_CRYPT_TAIL64 environment variables and names a missing or malformed one
 * in its error text.
 */
#include "qrx_client/net/txn/crypt_helper.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Deleter so bn_ptr releases its BIGNUM with BN_free when the pointer goes out of scope.
struct bn_free {
    void operator()(BIGNUM* n) const { BN_free(n); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_free>;

// The only bytes the padding may hold; all_padding rejects a padding run containing anything else.
const std::string ALPHABET = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Tails of the lengths the tail modes demand; the refusal test shows that tails of 7, 63 or 65
// characters are rejected.
const std::string TAIL8 = "12345678";
const std::string TAIL64(64, '7');

// A 1024-bit key made for the test run: the modulus as the server hands it out and the
// private exponent that reads a ciphertext back into its 128-byte block.
class test_key {
public:
    // Ownership of n and d passes to the bn_ptr members, so only the EVP_PKEY itself is freed
    // here; the key object is no longer needed once both numbers are copied out.
    test_key() {
        EVP_PKEY* key = EVP_RSA_gen(1024);
        BIGNUM* n = nullptr;
        BIGNUM* d = nullptr;
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_D, &d);
        EVP_PKEY_free(key);
        n_.reset(n);
        d_.reset(d);
        // BN_bn2hex gives uppercase hex with no prefix, which is the form the helper takes as its
        // modulus; the buffer must be released with OPENSSL_free.
        char* hex = BN_bn2hex(n);
        modulus_hex_ = hex;
        OPENSSL_free(hex);
    }

    const std::string& modulus_hex() const { return modulus_hex_; }

    // Raw RSA, m = c^d mod n with no unpadding, so the result is exactly the block the helper
    // built; BN_bn2binpad restores leading zero bytes to keep it 128 long, such as the 0x00 that
    // opens the two-field heads.
    std::string decrypt(const std::string& cipher_hex) const {
        BIGNUM* c = nullptr;
        BN_hex2bn(&c, cipher_hex.c_str());
        bn_ptr cipher(c);
        bn_ptr m(BN_new());
        BN_CTX* context = BN_CTX_new();
        BN_mod_exp(m.get(), cipher.get(), d_.get(), n_.get(), context);
        BN_CTX_free(context);
        std::string block(128, '\0');
        BN_bn2binpad(m.get(), reinterpret_cast<unsigned char*>(block.data()), 128);
        return block;
    }

private:
    bn_ptr n_;
    bn_ptr d_;
    std::string modulus_hex_;
};

// Key generation is slow, so one key is made on first use and shared by every test in the run.
const test_key& key() {
    static const test_key instance;
    return instance;
}

// Also true for an empty string, because find_first_not_of then returns npos.
bool all_padding(const std::string& text) {
    return text.find_first_not_of(ALPHABET) == std::string::npos;
}

// Modes, fields and the block each must give: the fixed bytes at the front, the padding
// length, and the tail at the end.
struct layout_case {
    const char* name;
    int mode;
    std::string first;
    std::string second;
    std::string head;
    std::size_t padding;
    std::string tail;
};

// Maps the case's mode number to a helper call; modes 1 and 3 take one field and ignore second.
bool encrypt(crypt_helper& helper, const layout_case& c, std::string& out) {
    const std::string& n = key().modulus_hex();
    switch (c.mode) {
        case 0: return helper.encrypt_pair_tail8(n, c.first, c.second, TAIL8, out);
        case 1: return helper.encrypt_single_tail64(n, c.first, TAIL64, out);
        case 2: return helper.encrypt_pair(n, c.first, c.second, out);
        default: return helper.encrypt_single(n, c.first, out);
    }
}

// Every block totals 128 bytes. For pair_tail8 the 11-byte head is 0x00 0x09, the length of the 9
// characters "03abc02de" that follow, then 109 padding bytes, then the 8-byte tail. In pair mode
// an empty second field still appears as "00", and 125 x's leave room for exactly one padding
// byte.
TEST(CryptHelper, EachModeLaysOutItsBlockByteByByte) {
    const layout_case cases[] = {
        {"pair_tail8", 0, "abc", "de",
         std::string("\x00\x09"
                     "03abc02de",
                     11),
         109, TAIL8},
        {"single_tail64", 1, "123456", "", "06123456", 56, TAIL64},
        {"pair", 2, "abcdefgh", "",
         std::string("\x00\x0C"
                     "08abcdefgh00",
                     14),
         114, ""},
        {"pair_two_fields", 2, "pw", "\xD4\xAA",
         std::string("\x00\x08"
                     "02pw02\xD4\xAA",
                     10),
         118, ""},
        {"single", 3, "123456", "", "06123456", 120, ""},
        {"single_125", 3, std::string(125, 'x'), "", "<5" + std::string(125, 'x'), 1, ""},
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.name);
        crypt_helper helper;
        std::string out;
        ASSERT_TRUE(encrypt(helper, c, out));
        // 128 bytes, written as two uppercase hex digits each.
        EXPECT_EQ(out.size(), 256u);
        EXPECT_EQ(out.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        const std::string block = key().decrypt(out);
        EXPECT_EQ(block.substr(0, c.head.size()), c.head);
        // substr stops at the block's end, so a padding run shorter than expected shows up in this
        // size check.
        const std::string padding = block.substr(c.head.size(), c.padding);
        EXPECT_EQ(padding.size(), c.padding);
        EXPECT_TRUE(all_padding(padding)) << padding;
        EXPECT_EQ(block.substr(c.head.size() + c.padding), c.tail);
    }
}

// Both calls encrypt the same input, so they can only differ through the padding.
TEST(CryptHelper, TwoEncryptionsInOneMillisecondDiffer) {
    using clock = std::chrono::system_clock;
    // The padding once followed the clock's milliseconds; draw pairs until both fall in one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto before = std::chrono::floor<std::chrono::milliseconds>(clock::now());
        crypt_helper helper;
        std::string a;
        std::string b;
        ASSERT_TRUE(helper.encrypt_single(key().modulus_hex(), "123456", a));
        ASSERT_TRUE(helper.encrypt_single(key().modulus_hex(), "123456", b));
        if (std::chrono::floor<std::chrono::milliseconds>(clock::now()) != before) {
            continue;
        }
        EXPECT_NE(a, b);
        // Skipping the first 8 bytes, the identical head "06123456", compares the padding alone.
        EXPECT_NE(key().decrypt(a).substr(8), key().decrypt(b).substr(8));
        return;
    }
    FAIL() << "no two encryptions fell in one millisecond";
}

// Every mode needs at least one padding byte: a single field takes 2 length characters, so 126
// characters fill all 128 bytes and are refused, while 125 pass.
TEST(CryptHelper, RefusesWhatDoesNotFitTheBlock) {
    crypt_helper helper;
    const std::string& n = key().modulus_hex();
    std::string out = "kept";
    EXPECT_FALSE(helper.encrypt_single(n, std::string(126, 'x'), out));
    // A refused one-field call leaves out unchanged.
    EXPECT_EQ(out, "kept");
    // The tail must be exactly 64 characters; with it, a 62-character field leaves no padding (2 +
    // 62 + 64 = 128), and 61 leaves one byte.
    EXPECT_FALSE(helper.encrypt_single_tail64(n, "x", std::string(63, '7'), out));
    EXPECT_FALSE(helper.encrypt_single_tail64(n, "x", std::string(65, '7'), out));
    EXPECT_FALSE(helper.encrypt_single_tail64(n, std::string(62, 'x'), TAIL64, out));
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(helper.encrypt_single_tail64(n, std::string(61, 'x'), TAIL64, out));

    // The two-field modes empty out whenever they fail (mode 0 only once its tail is right).
    out = "kept";
    // A tail of the wrong length is refused before out is touched, unlike the overflow case that
    // follows.
    EXPECT_FALSE(helper.encrypt_pair_tail8(n, "a", "b", "1234567", out));
    EXPECT_EQ(out, "kept");
    // The head takes 2 + 2 + 60 + 2 + 54 = 120 bytes, and the 8-byte tail fills the rest of the
    // block; with 53 characters, one padding byte is left.
    EXPECT_FALSE(
        helper.encrypt_pair_tail8(n, std::string(60, 'x'), std::string(54, 'y'), TAIL8, out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(
        helper.encrypt_pair_tail8(n, std::string(60, 'x'), std::string(53, 'y'), TAIL8, out));
    out = "kept";
    // 2 + 2 + 61 + 2 + 61 = 128 leaves no padding, and the failed call empties out.
    EXPECT_FALSE(helper.encrypt_pair(n, std::string(61, 'x'), std::string(61, 'y'), out));
    EXPECT_EQ(out, "");
    EXPECT_TRUE(helper.encrypt_pair(n, std::string(61, 'x'), std::string(60, 'y'), out));

    // A field holding NUL, and a modulus that is no number above 0.
    EXPECT_FALSE(helper.encrypt_single(n,
                                       std::string("12\0"
                                                   "34",
                                                   5),
                                       out));
    // Empty, non-hex, zero and negative moduli are all refused, and out is kept.
    for (const std::string modulus : {"", "zz", "0", "-AB"}) {
        out = "kept";
        EXPECT_FALSE(helper.encrypt_single(modulus, "123456", out)) << modulus;
        EXPECT_EQ(out, "kept");
    }
}

TEST(CryptHelper, ShortResultsArePaddedWithLeadingZeros) {
    // With the modulus 0x10001 * 3 the ciphertext has a handful of digits only.
    crypt_helper helper;
    std::string out;
    // 0x30003 is below 2^20, so the ciphertext needs at most five hex digits and the rest of the
    // 256 are leading zeros.
    ASSERT_TRUE(helper.encrypt_single("30003", "1", out));
    ASSERT_EQ(out.size(), 256u);
    EXPECT_GT(out.find_first_not_of('0'), 240u);
}

TEST(CryptHelper, TailModesTakeTheirTailFromTheSettingAndFailWithoutIt) {
    // Both variables are cleared first so that a value already in the process environment cannot
    // make the missing-setting checks pass.
    unsetenv("QRX_CRYPT_TAIL8");
    unsetenv("QRX_CRYPT_TAIL64");
    const std::string& n = key().modulus_hex();
    std::string out;
    std::string error;
    EXPECT_FALSE(encrypt_password_field(0, n, "pw", "", out, error));
    EXPECT_NE(error.find("QRX_CRYPT_TAIL8"), std::string::npos);
    EXPECT_FALSE(encrypt_password_field(1, n, "pw", "", out, error));
    EXPECT_NE(error.find("QRX_CRYPT_TAIL64"), std::string::npos);

    // A tail8 value with a non-digit character is refused as if it were absent.
    setenv("QRX_CRYPT_TAIL8", "1234567a", 1);  // not digits
    EXPECT_FALSE(encrypt_password_field(0, n, "pw", "", out, error));
    EXPECT_NE(error.find("QRX_CRYPT_TAIL8"), std::string::npos);

    setenv("QRX_CRYPT_TAIL8", TAIL8.c_str(), 1);
    setenv("QRX_CRYPT_TAIL64", TAIL64.c_str(), 1);
    ASSERT_TRUE(encrypt_password_field(0, n, "pw", "", out, error));
    // Decrypted, the tail8 value sits in the last 8 bytes, from offset 120; the tail64 value
    // starts at offset 64.
    EXPECT_EQ(key().decrypt(out).substr(120), TAIL8);
    ASSERT_TRUE(encrypt_password_field(1, n, "pw", "", out, error));
    EXPECT_EQ(key().decrypt(out).substr(64), TAIL64);
    ASSERT_TRUE(encrypt_password_field(3, n, "123456", "", out, error));
    EXPECT_EQ(key().decrypt(out).substr(0, 8), "06123456");
    // Mode 4 is none of the modes above, so the call fails and leaves an error text.
    EXPECT_FALSE(encrypt_password_field(4, n, "pw", "", out, error));
    EXPECT_FALSE(error.empty());
    // Cleared again so that later tests in the process see no tails.
    unsetenv("QRX_CRYPT_TAIL8");
    unsetenv("QRX_CRYPT_TAIL64");
}

}  // namespace
