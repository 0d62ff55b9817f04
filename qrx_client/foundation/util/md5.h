#pragma once

// MD5 digest (RFC 1321) as 32 lower-case hexadecimal digits; the quote channel signs its
// subscription with it. The digest is OpenSSL's.

class CMD5 {
public:
    CMD5() = default;
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;
    virtual ~CMD5() = default;

    // Digest of length bytes at data into out (at least 33 bytes: 32 digits and a NUL).
    // Returns 1; 0, leaving out untouched, only when the digest itself fails.
    int digest(const char* data, int length, char* out);

    // Digest of a file's raw content into out. Returns 0, leaving out untouched, when the file
    // cannot be opened or read; else 1.
    int digest_file(const char* path, char* out);
};
