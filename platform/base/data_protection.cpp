/*
 * Seals and opens small secrets with AES-256-GCM through OpenSSL under a per-user key file.
 * load_key opens that file without following a link and checks it with read_key. When asked, it
 * makes the file with create_key, which writes a private temporary file and links it into place so
 * that a concurrent creator's key is found intact. protect_data makes a missing key but
 * unprotect_data does not, and each keeps the key in a user_key that wipes it on every return.
 */
#include "platform/base/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/base/file_replace.h"
#include "platform/base/folders.h"
#include "platform/base/zeroing_buffer.h"

namespace platform {

namespace {

constexpr std::size_t kKeySize = 32;
// Twelve bytes is the GCM nonce length OpenSSL uses unless told otherwise, so no separate
// IV-length call is made.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kKeyFileName = "user.key";

// The key, wiped when it goes out of scope.
struct user_key {
    std::array<unsigned char, kKeySize> bytes{};
    ~user_key() { wipe_bytes(bytes.data(), bytes.size()); }
};

// Closes its descriptor at scope exit; a negative value from a failed open or mkstemp is held
// without a close, so the errno of that failure can still be read.
class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads the key from an open key file; false when the file is not the user's own private
// file of exactly the key's size.
bool read_key(int fd, user_key& key) {
    struct stat info {};
    // The file must be regular, owned by the real user, have no group or other permission bits,
    // and hold exactly 32 bytes. A 31- or 33-byte file is refused, never padded or cut.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kKeySize)) {
        return false;
    }
    std::size_t got = 0;
    // Interrupted reads are retried; end of file before 32 bytes arrive fails the read.
    while (got < kKeySize) {
        const ssize_t n = read(fd, key.bytes.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A new key, written whole to a private temporary file that is then linked under the key's
// name: a process that loses the race to another one finds that one's key already complete.
bool create_key(const std::string& path, user_key& key) {
    if (RAND_bytes(key.bytes.data(), static_cast<int>(kKeySize)) != 1) {
        return false;
    }
    std::string temp = path + ".XXXXXX";
    // mkstemp rewrites the six X's of temp in place and creates that file exclusively, so temp
    // then names the opened file.
    file_descriptor fd(mkstemp(temp.data()));  // mode 0600
    if (fd.get() < 0) {
        return false;
    }
    // The bytes reach the disk before the name exists, so the key's name never shows a file whose
    // contents could still be lost.
    const bool written = write_all(fd.get(), key.bytes.data(), kKeySize) && fsync(fd.get()) == 0;
    // link, unlike rename, fails with EEXIST when the key's name already exists, so another
    // process's finished key is never replaced.
    const bool linked = written && link(temp.c_str(), path.c_str()) == 0;
    // The temporary name goes either way; after a successful link the key remains under path.
    unlink(temp.c_str());
    return linked;
}

// The user's key, made when there is none yet (only when `create` holds).
bool load_key(user_key& key, bool create) {
    std::string path;
    try {
        // user_config_folder reports an unusable folder, a refusal included, as a
        // std::system_error.
        path = user_config_folder() + kKeyFileName;
    } catch (const std::system_error&) {
        return false;
    }
    // First try: the file is missing and another process wins the race (EEXIST). Second try: that
    // process's file is opened and read. No third try is made.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A key name that is a symbolic link fails with ELOOP, not ENOENT, so it is refused rather
        // than replaced by a new key.
        file_descriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (fd.get() >= 0) {
            // An existing file that read_key refuses gives false; it is never overwritten.
            return read_key(fd.get(), key);
        }
        if (errno != ENOENT || !create) {
            return false;
        }
        if (create_key(path, key)) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
        // Another process made the key meanwhile: read that one.
    }
    return false;
}

using cipher_context = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytes_of(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::optional<std::string> protect_data(std::string_view plain) {
    user_key key;
    if (!load_key(key, true)) {
        return std::nullopt;
    }
    // The size is fixed up front, for example 12 + 5 + 16 = 33 bytes for a 5-byte secret.
    std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    // The nonce is written straight into the first bytes of sealed and passed as the IV through
    // `out`.
    if (RAND_bytes(out, static_cast<int>(kNonceSize)) != 1) {
        return std::nullopt;
    }
    cipher_context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final_length = 0;
    // In GCM the update writes exactly plain.size() bytes and the final step none, so the tag
    // lands right after the cipher text.
    if (!ctx ||
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), out) != 1 ||
        EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &length, bytes_of(plain),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + length, &final_length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                            out + kNonceSize + plain.size()) != 1) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<std::string> unprotect_data(std::string_view sealed) {
    // Anything under 28 bytes cannot hold nonce and tag; exactly 28 opens to an empty string.
    if (sealed.size() < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    user_key key;
    // No key means nothing could have been sealed, so none is made here.
    if (!load_key(key, false)) {
        return std::nullopt;
    }
    const std::size_t text_size = sealed.size() - kNonceSize - kTagSize;
    const unsigned char* in = bytes_of(sealed);
    std::string plain(text_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    std::array<unsigned char, kTagSize> tag{};
    // The tag must be handed to OpenSSL before the final step, which compares it.
    std::copy(in + kNonceSize + text_size, in + sealed.size(), tag.begin());
    cipher_context ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final_length = 0;
    // The final step fails when the tag does not match, that is, on a wrong key or changed bytes.
    if (!ctx ||
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes.data(), in) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &length, in + kNonceSize, static_cast<int>(text_size)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                            tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + length, &final_length) != 1) {
        // plain already holds the decryption of an unauthenticated value, so it is wiped before
        // being dropped.
        wipe_bytes(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace platform
