/*
 * Reads a module's four-part version through its file path and prints it as dotted decimal. It
 * also compares dotted texts part by part after reading each one into four ints with to_int.
 */
#include "qrx_client/foundation/util/version_text.h"

#include <string_view>
#include <system_error>

#include "platform/base/file_version.h"
#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/foundation/util/string_util.h"

bool get_file_version(void* module, uint16_t out[4]) {
    std::string path;
    try {
        // A module whose path cannot be found gives false, the same as a file without a version
        // record.
        path = get_module_path(module);
    } catch (const std::system_error&) {
        return false;
    }
    const auto version = platform::read_file_version(path);
    if (!version) {
        return false;
    }
    for (std::size_t i = 0; i < version->size(); ++i) {
        out[i] = (*version)[i];
    }
    return true;
}

std::string get_file_version_text(void* module) {
    uint16_t parts[4] = {};
    if (!get_file_version(module, parts)) {
        return {};
    }
    return string_format("%u.%u.%u.%u", unsigned{parts[0]}, unsigned{parts[1]}, unsigned{parts[2]},
                         unsigned{parts[3]});
}

void parse_version(const std::string& text, int out[4]) {
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = rest.find('.');
        // substr(0, npos) takes the whole remainder, so the last piece is read before the loop
        // stops.
        out[i] = to_int(std::string(rest.substr(0, dot)));
        if (dot == std::string_view::npos) {
            return;
        }
        // Trace "1.2": out[0] is 1, rest becomes "2", out[1] is 2, and then there is no dot.
        // out[2] and out[3] keep what they held.
        rest.remove_prefix(dot + 1);
    }
}

int compare_versions(const std::string& first, const std::string& second) {
    int a[4] = {};
    int b[4] = {};
    parse_version(first, a);
    parse_version(second, b);
    for (int i = 0; i < 4; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}
