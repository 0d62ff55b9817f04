/*
 * Computes MD5 digests of a memory buffer or of a file with OpenSSL's EVP interface. start_md5
 * returns an initialised context in a unique_ptr that frees it on every return path; the callers
 * feed data into it, and finish turns the result into hexadecimal text. Both entry points return 1
 * or 0 and write to out only once the digest is finished.
 */
#include "qrx_client/foundation/util/md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t file_block_size = 65536;

using digest_context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The finished digest of `context` as lower-case hexadecimal digits and a NUL; false when
// OpenSSL cannot finish it.
bool finish(EVP_MD_CTX* context, char* out) {
    // EVP_MAX_MD_SIZE fits any digest. For MD5 the length is 16, so out gets 32 digits and the NUL
    // at index 32.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) {
        return false;
    }
    static constexpr char digits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first: byte 0xA3 becomes "a3".
        out[2 * i] = digits[digest[i] >> 4];
        out[2 * i + 1] = digits[digest[i] & 0x0F];
    }
    out[2 * length] = '\0';
    return true;
}

digest_context start_md5() {
    digest_context context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // A failed init resets the pointer, so callers need one null check for both allocation and
    // init failure.
    if (context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        context.reset();
    }
    return context;
}

}  // namespace

int CMD5::digest(const char* data, int length, char* out) {
    const digest_context context = start_md5();
    // A zero or negative length skips the update and yields the digest of empty input.
    if (!context ||
        (length > 0 &&
         EVP_DigestUpdate(context.get(), data, static_cast<std::size_t>(length)) != 1) ||
        !finish(context.get(), out)) {
        return 0;
    }
    return 1;
}

int CMD5::digest_file(const char* path, char* out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) {
        return 0;
    }
    const digest_context context = start_md5();
    if (!context) {
        return 0;
    }
    // The 64 KiB block is taken from the heap, not the stack.
    std::vector<unsigned char> block(file_block_size);
    std::size_t count = 0;
    while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        if (EVP_DigestUpdate(context.get(), block.data(), count) != 1) {
            return 0;
        }
    }
    // A read error also ends the loop; its digest would be that of part of the file.
    if (std::ferror(file.get())) {
        return 0;
    }
    return finish(context.get(), out) ? 1 : 0;
}
