#pragma once

// Reading the status line and the header lines of a reply (the HTTP clients and the CONNECT
// step of an HTTP proxy read them the same way).

#include <string>

// A blank-separated version token beginning with "HTTP/", blanks, an unsigned status number,
// then the rest of the line as it stands (its leading blank and trailing "\r" kept).
// False when the line does not read that way.
bool parse_status_line(const std::string& line, int& status, std::string& rest);

// The value of a "Set-Cookie:" line (exact, case-sensitive name): the bytes after the colon up
// to, not including, the line's last byte (its "\r"). False for any other line.
bool read_set_cookie(const std::string& line, std::string& cookie);

// The value of a "Content-Length:" line: the decimal number after the colon (leading blanks
// skipped, reading stops at the first non-digit, 0 when there is none). False for any other line.
bool read_content_length(const std::string& line, int& length);

// True when the line holds nothing but blanks and "\r": the end of the header lines.
bool is_header_end(const std::string& line);
