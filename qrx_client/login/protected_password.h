#pragma once

// The proxy password as the "proxy" table keeps it: never in the clear, but sealed under the
// user's key (platform::protect_data) and written as Base64 text.

#include <optional>
#include <string>

// The column's text for `password`; empty for an empty password; nullopt when it cannot be
// sealed (no key can be read or made).
std::optional<std::string> protect_proxy_password(const std::string& password);

// The password from the column's text. A text that does not open under the user's key is
// clear text left by an older version and is the password as it stands.
std::string unprotect_proxy_password(const std::string& stored);
