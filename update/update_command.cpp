/*
 * Splits the client's argument into an update_command and, only when a proxy is used, reads the
 * proxy password from a descriptor.
 */
#include "update/update_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/http/proxy_step.h"

int proxy_kind_of(const std::string& field) {
    if (field == "SOCKS") {
        return PROXY_SOCKS5;
    }
    if (field == "NO") {
        return PROXY_NONE;
    }
    return PROXY_HTTP;
}

std::string read_proxy_password(int fd) {
    std::string input;
    char piece[512];
    // Each read asks for no more than the room left, so the input never grows past
    // max_password_size; the loop stops at the first line feed, the end of the input or a read
    // error.
    while (input.size() < max_password_size && input.find('\n') == std::string::npos) {
        const ssize_t got =
            read(fd, piece, std::min(sizeof piece, max_password_size - input.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // the end of the input, or none to read
        }
        input.append(piece, static_cast<std::size_t>(got));
    }
    // Without a line feed, find gives npos and the whole input is kept; e.g. "secret\r\nmore"
    // yields "secret".
    std::string password = input.substr(0, input.find('\n'));
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return password;
}

std::optional<update_command> parse_update_command(const std::optional<std::string>& line,
                                                   int password_fd) {
    std::vector<std::string> fields;
    if (!line || split_string(*line, fields, "|") != update_field_count) {
        return std::nullopt;
    }
    update_command command;
    command.installer_path = fields[0];
    command.download_address = fields[1];
    command.proxy_kind = proxy_kind_of(fields[2]);
    // For a direct connection, fields 3 to 5 are left empty.
    if (command.proxy_kind != PROXY_NONE) {
        command.proxy_host = fields[3];
        command.proxy_port = fields[4];
        command.proxy_user = fields[5];
        command.proxy_password = read_proxy_password(password_fd);
    }
    return command;
}
