/*
 * Splits an http or https address into scheme, host, port and path, using the scheme's default
 * port unless a colon names another; is_browser_address is only that parse's success.
 */
#include "update/download_address.h"

#include <strings.h>

namespace {

// A text shorter than length fails before strncasecmp compares anything.
bool starts_with_ignoring_case(const std::string& text, const char* prefix, std::size_t length) {
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

std::optional<download_address> parse_download_address(const std::string& address) {
    download_address parts;
    std::string rest;
    if (starts_with_ignoring_case(address, "https://", 8)) {
        parts.scheme = "https";
        parts.port = "443";
        rest = address.substr(8);
    } else if (starts_with_ignoring_case(address, "http://", 7)) {
        parts.scheme = "http";
        parts.port = "80";
        rest = address.substr(7);
    } else {
        return std::nullopt;
    }
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    parts.path = slash == std::string::npos ? "/" : rest.substr(slash);
    if (const std::size_t colon = authority.find(':'); colon != std::string::npos) {
        parts.port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    parts.host = authority;
    return parts;
}

bool is_browser_address(const std::string& address) {
    return parse_download_address(address).has_value();
}
