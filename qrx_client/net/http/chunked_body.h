#pragma once

// The body of a reply sent with "Transfer-Encoding: chunked", decoded as its bytes arrive.
// Boost.Beast's response parser reads the framing: each chunk's size (hex digits of either
// case), its extensions, its data and the CRLF after it, then the last chunk and the trailer
// fields, which are read past. Whatever breaks that grammar (a size that is no number or
// passes 64 bits, a missing CRLF, a trailer line that is no field, a framing field among the
// trailers) is malformed. So is a size line or trailer section still without its end after
// FRAMING_LIMIT bytes: no server writes one that long, and its bytes wait whole until it ends.
// The sizes are held to the body's limit as they are announced, before their data comes.

#include <cstddef>
#include <memory>
#include <string>

class chunked_body {
public:
    enum class state {
        incomplete,  // more bytes must follow
        complete,    // the last chunk and the trailer section have ended
        malformed,
        over_limit,  // the chunk sizes announced pass the limit
    };

    static constexpr std::size_t FRAMING_LIMIT = 64 * 1024;

    // limit: the most data bytes the body may hold.
    explicit chunked_body(int limit);
    ~chunked_body();
    chunked_body(const chunked_body&) = delete;
    chunked_body& operator=(const chunked_body&) = delete;

    // Decodes what it can of `raw`, appends the chunks' data to `decoded`, and returns how many
    // bytes of `raw` it used. While incomplete, the bytes not used begin a piece of the framing
    // that is not whole yet: they are to be given again, followed by the bytes that come after
    // them. Once complete, the bytes not used came after the body. Only while incomplete.
    std::size_t decode(const char* raw, std::size_t size, std::string& decoded);

    state get_state() const { return state_; }

private:
    class parser;
    std::unique_ptr<parser> parser_;
    state state_ = state::incomplete;
};
