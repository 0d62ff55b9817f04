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

// What the "Transfer-Encoding:" lines of a reply ask of its body: nothing (no such line), the
// chunked coding alone, or anything else (another coding, or chunked more than once).
enum class transfer_coding { none, chunked, other };

// Reads a "Transfer-Encoding:" line into `coding`, which holds what the lines before it named:
// the codings of every such line form one list, as if written on one line. Unlike the other
// names read here, this one is matched in any case, as HTTP field names are meant to be (a
// server may write "transfer-encoding:"): a chunked body missed would be read as its framing.
// Codings are matched in any case too; blank list elements are skipped. False for any other
// line.
bool read_transfer_encoding(const std::string& line, transfer_coding& coding);

// True when the line holds nothing but blanks and "\r": the end of the header lines.
bool is_header_end(const std::string& line);
