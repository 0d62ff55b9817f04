#include "qrx_client/net/http/chunked_body.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool is_blank(char byte) { return byte == ' ' || byte == '\t'; }

// A byte of a token: a letter, a digit, or a mark that separates nothing.
bool is_token_char(char byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        return true;
    }
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A byte a field value or a quoted string may hold: a blank, a visible character, or a byte
// beyond ASCII. No control byte: a CR or LF in one would end its line.
bool is_text_char(char byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    return c == '\t' || (c >= ' ' && c != 0x7F);
}

// The value of a hex digit of either case, or -1.
int hex_value(char byte) {
    if (byte >= '0' && byte <= '9') {
        return byte - '0';
    }
    if (byte >= 'a' && byte <= 'f') {
        return byte - 'a' + 10;
    }
    if (byte >= 'A' && byte <= 'F') {
        return byte - 'A' + 10;
    }
    return -1;
}

// The fields that frame a message: among the trailers they would contradict the framing read.
bool is_framing_field(const std::string& name) {
    return boost::beast::iequals(name, "Content-Length") ||
           boost::beast::iequals(name, "Transfer-Encoding");
}

}  // namespace

chunked_body::chunked_body(int limit)
    : body_left_(static_cast<std::uint64_t>(std::max(limit, 0))),
      raw_left_(body_left_ + FRAMING_ALLOWANCE) {}

std::size_t chunked_body::decode(const char* raw, std::size_t size, std::string& decoded) {
    std::size_t used = 0;
    while (used < size && state_ == state::incomplete) {
        if (raw_left_ == 0) {
            refuse(state::over_limit);
        } else if (step_ == step::data) {
            const std::size_t length =
                static_cast<std::size_t>(std::min<std::uint64_t>({size - used, size_, raw_left_}));
            decoded.append(raw + used, length);
            used += length;
            raw_left_ -= length;
            size_ -= length;
            if (size_ == 0) {
                step_ = step::data_cr;
            }
        } else {
            take(raw[used]);
            ++used;
            --raw_left_;
        }
    }
    return used;
}

// chunk = chunk-size [ chunk-ext ] CRLF chunk-data CRLF, where chunk-ext is
// *( BWS ";" BWS name [ BWS "=" BWS ( token / quoted-string ) ] ); the last chunk's size is 0,
// and the trailer section's field lines and a blank line follow it.
void chunked_body::take(char byte) {
    if (in_size_line() && byte != '\r' && ++line_length_ > SIZE_LINE_LIMIT) {
        refuse(state::malformed);
        return;
    }
    if (in_trailer_section() && ++trailer_length_ > TRAILER_LIMIT) {
        refuse(state::malformed);
        return;
    }
    switch (step_) {
        case step::size:
            if (hex_value(byte) >= 0) {
                take_size_digit(byte);
            } else if (!size_has_digits_) {
                refuse(state::malformed);
            } else if (size_ > body_left_) {
                refuse(state::over_limit);
            } else {
                body_left_ -= size_;
                end_item(byte);
            }
            return;
        case step::after_quoted_value: end_item(byte); return;
        case step::blank_before_semicolon:
            if (byte == ';') {
                step_ = step::before_name;
            } else if (!is_blank(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::before_name:
            if (is_token_char(byte)) {
                step_ = step::name;
            } else if (!is_blank(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::name:
            if (byte == '=') {
                step_ = step::before_value;
            } else if (is_blank(byte)) {
                step_ = step::blank_after_name;
            } else if (!is_token_char(byte)) {
                end_item(byte);
            }
            return;
        case step::blank_after_name:
            if (byte == '=') {
                step_ = step::before_value;
            } else if (byte == ';') {
                step_ = step::before_name;
            } else if (!is_blank(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::before_value:
            if (byte == '"') {
                step_ = step::quoted_value;
            } else if (is_token_char(byte)) {
                step_ = step::token_value;
            } else if (!is_blank(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::token_value:
            if (!is_token_char(byte)) {
                end_item(byte);
            }
            return;
        case step::quoted_value:
            // A CR here would carry the value on past its line's end into the data.
            if (byte == '"') {
                step_ = step::after_quoted_value;
            } else if (byte == '\\') {
                step_ = step::quoted_pair;
            } else if (!is_text_char(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::quoted_pair:
            if (is_text_char(byte)) {
                step_ = step::quoted_value;
            } else {
                refuse(state::malformed);
            }
            return;
        case step::size_line_lf:
            expect(byte, '\n', size_ == 0 ? step::trailer_line : step::data);
            return;
        case step::data: return;  // decode takes the data whole
        case step::data_cr: expect(byte, '\r', step::data_lf); return;
        case step::data_lf:
            expect(byte, '\n', step::size);
            begin_size_line();
            return;
        case step::trailer_line:
            if (byte == '\r') {
                step_ = step::final_lf;
            } else if (is_token_char(byte)) {
                field_name_.assign(1, byte);
                step_ = step::field_name;
            } else if (is_blank(byte) && after_field_) {
                step_ = step::field_value;  // a folded line goes on with the field's value
            } else {
                refuse(state::malformed);
            }
            return;
        case step::field_name:
            if (byte == ':') {
                end_field_name();
            } else if (is_token_char(byte)) {
                field_name_ += byte;
            } else {
                refuse(state::malformed);
            }
            return;
        case step::field_value:
            if (byte == '\r') {
                step_ = step::field_lf;
            } else if (!is_text_char(byte)) {
                refuse(state::malformed);
            }
            return;
        case step::field_lf:
            expect(byte, '\n', step::trailer_line);
            after_field_ = true;
            return;
        case step::final_lf:
            if (byte == '\n') {
                state_ = state::complete;
            } else {
                refuse(state::malformed);
            }
            return;
    }
}

void chunked_body::take_size_digit(char byte) {
    if (size_ > std::numeric_limits<std::uint64_t>::max() >> 4) {
        refuse(state::malformed);  // a size beyond 64 bits
        return;
    }
    size_ = size_ << 4 | static_cast<std::uint64_t>(hex_value(byte));
    size_has_digits_ = true;
}

// The byte after the size, an extension's name or its value.
void chunked_body::end_item(char byte) {
    if (byte == ';') {
        step_ = step::before_name;
    } else if (is_blank(byte)) {
        step_ = step::blank_before_semicolon;
    } else if (byte == '\r') {
        step_ = step::size_line_lf;
    } else {
        refuse(state::malformed);
    }
}

void chunked_body::expect(char byte, char expected, step next) {
    if (byte == expected) {
        step_ = next;
    } else {
        refuse(state::malformed);
    }
}

void chunked_body::begin_size_line() {
    size_ = 0;
    size_has_digits_ = false;
    line_length_ = 0;
}

void chunked_body::end_field_name() {
    if (is_framing_field(field_name_)) {
        refuse(state::malformed);
    } else {
        step_ = step::field_value;
    }
}
