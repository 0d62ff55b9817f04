#include "qrx_client/net/http/chunked_body.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <cstdint>
#include <stdexcept>

namespace {

// The parser reads a whole reply; it is given this head first, so that what follows is read as
// a chunked body. The client has read the reply's own head line by line.
const char CHUNKED_HEAD[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// The shortest end of a body, "0\r\n\r\n". Beast's parser takes it for granted that it is
// given at least these bytes again once it has met the last chunk, so between chunks fewer are
// held back; a body cannot end on fewer anyway.
constexpr std::size_t SHORTEST_END = 5;

}  // namespace

// Keeps each chunk's data; the head it was given and the trailer fields are read past.
class chunked_body::parser : public boost::beast::http::basic_parser<false> {
public:
    std::string* decoded = nullptr;
    std::uint64_t data_left = 0;  // of the chunk being read

private:
    using error_code = boost::beast::error_code;
    using field = boost::beast::http::field;
    using string_view = boost::beast::string_view;
    using verb = boost::beast::http::verb;

    void on_request_impl(verb, string_view, string_view, int, error_code&) override {}
    void on_response_impl(int, string_view, int, error_code&) override {}
    void on_field_impl(field, string_view, string_view, error_code&) override {}
    void on_header_impl(error_code&) override {}
    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
    std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
    void on_chunk_header_impl(std::uint64_t size, string_view, error_code&) override {
        data_left = size;
    }
    std::size_t on_chunk_body_impl(std::uint64_t remain, string_view body, error_code&) override {
        decoded->append(body.data(), body.size());
        data_left = remain - body.size();
        return body.size();
    }
    void on_finish_impl(error_code&) override {}
};

chunked_body::chunked_body(int limit) : parser_(std::make_unique<parser>()) {
    parser_->eager(true);
    parser_->body_limit(static_cast<std::uint64_t>(limit));
    boost::beast::error_code error;
    parser_->put(boost::asio::buffer(CHUNKED_HEAD, sizeof CHUNKED_HEAD - 1), error);
    if (error || !parser_->is_header_done()) {
        throw std::logic_error("chunked_body: " + error.message());
    }
}

chunked_body::~chunked_body() = default;

std::size_t chunked_body::decode(const char* raw, std::size_t size, std::string& decoded) {
    if (parser_->data_left == 0 && size < SHORTEST_END) {
        return 0;
    }
    parser_->decoded = &decoded;
    boost::beast::error_code error;
    // Eager, the parser goes on until it has used every byte, needs more, fails or is done.
    const std::size_t used = parser_->put(boost::asio::buffer(raw, size), error);
    parser_->decoded = nullptr;
    if (error == boost::beast::http::error::body_limit) {
        state_ = state::over_limit;
    } else if (error && error != boost::beast::http::error::need_more) {
        state_ = state::malformed;
    } else if (parser_->is_done()) {
        state_ = state::complete;
    } else if (size - used > FRAMING_LIMIT) {
        state_ = state::malformed;
    }
    return used;
}
