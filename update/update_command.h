#pragma once

// What the client hands the updater (see qrx_client/frame/updater_handover.h): one argument of
// seven fields, each followed by "|", and the proxy password on standard input.
//
//   0 the installer's path, the file system's bytes, used as they stand
//   1 the installer's download address
//   2 the proxy kind: "SOCKS" (SOCKS5), "NO" (direct), anything else an HTTP CONNECT proxy
//   3 proxy host, 4 proxy port, 5 proxy user: GBK bytes, sent to the proxy as they are
//   6 empty: the password never travels on a command line
//
// With a proxy the password is read from standard input: up to the first line feed or the end
// of the input, one trailing carriage return removed, at most max_password_size bytes; empty
// when the input is absent, closed or empty. Without a proxy nothing is read.

#include <cstddef>
#include <optional>
#include <string>

struct update_command {
    std::string installer_path;
    std::string download_address;
    int proxy_kind = 0;  // PROXY_NONE, PROXY_HTTP or PROXY_SOCKS5
    std::string proxy_host;
    std::string proxy_port;
    std::string proxy_user;
    std::string proxy_password;
};

inline constexpr std::size_t max_password_size = 4096;
inline constexpr int update_field_count = 7;

// The proxy kind number of field 2, compared case-sensitively.
int proxy_kind_of(const std::string& field);

// The password as standard input at fd carries it (see above).
std::string read_proxy_password(int fd);

// The command of an argument line (nullopt: the program got another number of arguments than
// one); nullopt when it is not seven fields. The password is read from password_fd only for
// a proxy kind.
std::optional<update_command> parse_update_command(const std::optional<std::string>& line,
                                                   int password_fd);
