#pragma once

// The installer's download address taken apart for the request: "http://" or "https://" (in
// any case), the host, an optional ":" and port before the path, and the path ("/" when there
// is none). A ':' counts as the port's separator only before the first '/'.
//
//   http://H/a/setup.exe    -> http,  H, 80,   /a/setup.exe
//   https://H:8443/s.exe    -> https, H, 8443, /s.exe

#include <optional>
#include <string>

struct download_address {
    std::string scheme;  // "http" or "https"
    std::string host;
    std::string port;
    std::string path;
};

// nullopt for an address of another scheme or without a host.
std::optional<download_address> parse_download_address(const std::string& address);

// Whether the address may be handed to the browser: an http or https address with a host.
bool is_browser_address(const std::string& address);
