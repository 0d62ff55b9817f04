#pragma once

// The body of a reply sent with "Transfer-Encoding: chunked", decoded as its bytes arrive, after
// HTTP/1.1's chunked coding: each chunk's size (hex digits of either case), its extensions
// (";" and a name, with "=" and a token or a quoted string, blanks around ";" and "="), CRLF,
// its data and CRLF; then the last chunk (size 0), the trailer fields, which are read past, and
// a blank line.
//
// Each byte is read once and moves the decoder on from where the bytes before it left it, so
// the work is linear in the bytes received and the verdict falls on the same byte however the
// body was split into reads. Whatever breaks the grammar is malformed: a size that is no number
// or passes 64 bits, a line end that is not CRLF where one is due, an extension that is no
// token or quoted string or that runs on past its line's CRLF, a trailer line that is no field,
// a framing field among the trailers. No server writes long framing, so a size line longer
// than SIZE_LINE_LIMIT and a trailer section longer than TRAILER_LIMIT are malformed too.
// A size is held to what is left of the body's limit as it is announced, before its data
// comes, and the raw bytes in all to the limit and FRAMING_ALLOWANCE: however much framing wraps
// a body, no more than that is read.

#include <cstddef>
#include <cstdint>
#include <string>

class chunked_body {
public:
    enum class state {
        incomplete,  // more bytes must follow
        complete,    // the last chunk and the trailer section have ended
        malformed,
        over_limit,  // the chunk sizes announced, or the raw bytes in all, pass the limit
    };

    // The most bytes of a size line before its CRLF, extensions included.
    static constexpr std::size_t SIZE_LINE_LIMIT = 1024;
    // The most bytes of the trailer section, its lines and the blank line that ends it.
    static constexpr std::size_t TRAILER_LIMIT = 8 * 1024;
    // How far the raw bytes may pass the body's limit: room for the framing (the size lines,
    // the CRLF after each chunk's data, the last chunk and the trailer section). A body shorter
    // than the limit leaves the rest of the limit to its framing too. A body at the limit fits
    // only in chunks that are not too small: at 16 MiB, chunks of 2 KiB take 56 KiB of framing
    // and the body is complete; chunks of 1 KiB take 112 KiB and it is over the limit.
    static constexpr std::size_t FRAMING_ALLOWANCE = 64 * 1024;

    // limit: the most data bytes the body may hold.
    explicit chunked_body(int limit);

    // Decodes `raw`, the bytes that follow those given before, appends the chunks' data to
    // `decoded`, and returns how many bytes of `raw` it used: all of them while the body goes
    // on, none after its end. Once complete, the bytes not used came after the body. Only
    // while incomplete.
    std::size_t decode(const char* raw, std::size_t size, std::string& decoded);

    state get_state() const { return state_; }

private:
    // Where the next byte falls. The steps of a size line before its CR come first, those of
    // the trailer section last (see in_size_line and in_trailer_section).
    enum class step {
        size,                    // the size's hex digits
        after_quoted_value,      // ";", blanks before one, or the line's CR
        blank_before_semicolon,  // after the size or a value: ";" must follow
        before_name,             // after ";"
        name,
        blank_after_name,  // "=" or ";" must follow
        before_value,      // after "="
        token_value,
        quoted_value,
        quoted_pair,  // the byte after a backslash in a quoted value
        size_line_lf,
        data,
        data_cr,
        data_lf,
        trailer_line,  // the start of a trailer line, or the CR of the blank line
        field_name,
        field_value,
        field_lf,
        final_lf,
    };

    bool in_size_line() const { return step_ <= step::quoted_pair; }
    bool in_trailer_section() const { return step_ >= step::trailer_line; }
    void take(char byte);
    void take_size_digit(char byte);
    void end_item(char byte);
    void expect(char byte, char expected, step next);
    void begin_size_line();
    void end_field_name();
    void refuse(state verdict) { state_ = verdict; }

    step step_ = step::size;
    state state_ = state::incomplete;
    std::uint64_t body_left_;  // of the limit, once the sizes announced are taken off
    std::uint64_t raw_left_;   // of the limit and the framing allowance
    std::uint64_t size_ = 0;   // of the chunk being read
    bool size_has_digits_ = false;
    std::size_t line_length_ = 0;     // of the size line being read, so far
    std::size_t trailer_length_ = 0;  // of the trailer section, so far
    std::string field_name_;          // of the trailer field being read
    bool after_field_ = false;        // a trailer field came before the line being read
};
