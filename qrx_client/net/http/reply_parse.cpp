/*
 * Parses single lines of a reply head as getline yields them, with a trailing '\r' possibly kept.
 * parse_status_line reads the version and the status number. The other readers each recognise one
 * header and return false, with their output left alone, when the line is another header.
 * Set-Cookie and Content-Length match only in that exact case, while Transfer-Encoding matches in
 * any case.
 */
#include "qrx_client/net/http/reply_parse.h"

#include <climits>
#include <cstddef>
#include <string_view>

#include <boost/beast/core/string.hpp>

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the two are the same text in any case of their ASCII letters.
bool equals_in_any_case(std::string_view a, std::string_view b) {
    return boost::beast::iequals({a.data(), a.size()}, {b.data(), b.size()});
}

}  // namespace

// Leading white space is skipped, the first word must begin with "HTTP/", and the whole run of
// digits after it becomes the status, with no three-digit limit. For "HTTP/1.1 200 OK\r" the
// status is 200 and rest is " OK\r".
bool parse_status_line(const std::string& line, int& status, std::string& rest) {
    std::size_t pos = 0;
    while (pos < line.size() && is_space(line[pos])) {
        ++pos;
    }
    const std::size_t version_begin = pos;
    while (pos < line.size() && !is_space(line[pos])) {
        ++pos;
    }
    // The length test lets compare look at five characters of the word itself, so "HTTP" alone is
    // refused.
    if (pos - version_begin < 5 || line.compare(version_begin, 5, "HTTP/") != 0) {
        return false;
    }
    while (pos < line.size() && is_space(line[pos])) {
        ++pos;
    }
    if (pos == line.size() || !is_digit(line[pos])) {
        return false;
    }
    long long number = 0;
    while (pos < line.size() && is_digit(line[pos])) {
        number = number * 10 + (line[pos] - '0');
        // Testing after every digit keeps the long long from overflowing, since the value before
        // it never exceeds INT_MAX.
        if (number > INT_MAX) {
            return false;
        }
        ++pos;
    }
    status = static_cast<int>(number);
    rest = line.substr(pos);
    return true;
}

bool read_set_cookie(const std::string& line, std::string& cookie) {
    static const std::string name = "Set-Cookie:";
    // A line shorter than the name compares unequal here, so it returns false.
    if (line.compare(0, name.size(), name) != 0) {
        return false;
    }
    // Drops the line's last character, the '\r' getline leaves, and keeps the space after the
    // colon: "Set-Cookie: a=1\r" gives " a=1".
    cookie = line.size() > name.size() ? line.substr(name.size(), line.size() - name.size() - 1)
                                       : std::string();
    return true;
}

bool read_content_length(const std::string& line, int& length) {
    static const std::string name = "Content-Length:";
    if (line.compare(0, name.size(), name) != 0) {
        return false;
    }
    // Digits after optional white space are read until the first non-digit. With no digits the
    // length is 0 but the line still counts as read, so "Content-Length: x" gives 0 and true.
    std::size_t pos = name.size();
    while (pos < line.size() && is_space(line[pos])) {
        ++pos;
    }
    long long number = 0;
    while (pos < line.size() && is_digit(line[pos])) {
        number = number * 10 + (line[pos] - '0');
        if (number > INT_MAX) {
            number = INT_MAX;  // only feeds the progress report
        }
        ++pos;
    }
    length = static_cast<int>(number);
    return true;
}

bool read_transfer_encoding(const std::string& line, transfer_coding& coding) {
    static const std::string_view name = "transfer-encoding:";
    if (line.size() < name.size() ||
        !equals_in_any_case(std::string_view(line).substr(0, name.size()), name)) {
        return false;
    }
    // Elements are split on commas and empty ones are skipped. A line with no elements returns
    // true and leaves the coding as it was.
    std::string_view rest = std::string_view(line).substr(name.size());
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view element = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t begin = element.find_first_not_of(" \t\r");
        if (begin == std::string_view::npos) {
            continue;
        }
        // Trims spaces, tabs and CR at both ends, so " chunked\r" compares as "chunked".
        element = element.substr(begin, element.find_last_not_of(" \t\r") + 1 - begin);
        // Chunked is kept only when it is the first coding seen, counting earlier lines too.
        // "chunked" gives chunked, "gzip, chunked" gives other, and a second "chunked" line turns
        // chunked into other.
        coding = coding == transfer_coding::none && equals_in_any_case(element, "chunked")
                     ? transfer_coding::chunked
                     : transfer_coding::other;
    }
    return true;
}

// Only spaces and CR count as blank, so an empty line or "\r" ends the head, while a tab does not.
bool is_header_end(const std::string& line) {
    for (char c : line) {
        if (c != ' ' && c != '\r') {
            return false;
        }
    }
    return true;
}
