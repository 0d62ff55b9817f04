#pragma once

// Per-user data protection: secrets the client keeps at rest (the proxy password) are sealed
// with AES-256-GCM under a key of the user's own. The key is 32 random bytes in "user.key" in
// the user's configuration folder, made on first use, readable and writable by the user alone.
// A sealed value is the 12-byte nonce, the cipher text and the 16-byte tag; the tag makes a
// value that was not sealed under this key, or was changed, fail to open.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The sealed bytes; nullopt when no key can be read or made (the failure is the key file's:
// unreadable folder, a key file that someone else may read or that has the wrong size).
std::optional<std::string> protect_data(std::string_view plain);

// The plain bytes; nullopt when `sealed` was not sealed under the user's key, was changed, or
// no key exists.
std::optional<std::string> unprotect_data(std::string_view sealed);

}  // namespace platform
