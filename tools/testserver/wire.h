// Request and reply forms of the test server: the request head as it arrives, the query
// fields as the client percent-encodes them, and the GBK JSON that every reply carries.
#pragma once

#include <json/value.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace qrx::testserver {

// Longest request head accepted; the client cuts its own requests at 10,239 bytes.
inline constexpr std::size_t max_request_head = 16 * 1024;

struct request_head {
    std::string method;
    std::string target;  // path and "?query" as sent
    std::string path;
    std::string query;                           // without the "?"
    std::map<std::string, std::string> headers;  // names in lower case, values trimmed

    const std::string* header(const std::string& lower_name) const;
};

// Parses the bytes up to and including the blank line; nullopt when they are not a request.
std::optional<request_head> parse_request_head(const std::string& head);

// Decoded query fields, names as sent, values as raw (GBK) bytes.
using query_fields = std::map<std::string, std::string>;

// Splits at "&" and at the first "=", percent-decodes the values. Fails (nullopt) on a broken
// escape, a repeated name, or a value that is not well-formed GBK.
std::optional<query_fields> parse_query(const std::string& query);

bool is_valid_gbk(const std::string& bytes);

// The session identifier from a "Cookie:" value: the client sends back the whole
// "Set-Cookie:" text, attributes included, so the first name=value pair is the one.
std::string session_id_from_cookie(const std::string& cookie_value, const std::string& name);

// Writes a value whose scalars are texts as JSON, copying the GBK bytes unchanged, as a bank
// writes its replies: character by character, encoded to GBK afterwards. A GBK character's two
// bytes stand as they are even when the second is a backslash; only a quote, a backslash and a
// control byte that stand alone are escaped.
std::string to_gbk_json(const Json::Value& value);

// How a reply's body travels: as the client's server sends it (whole, its length named), or in
// the forms a download test asks for.
struct body_delivery {
    enum class ending {
        complete,          // every byte, then the end of the connection
        cut_after_head,    // the head, then the end of the connection
        stall_after_head,  // the head, then nothing until the client leaves
    };
    bool content_length = true;         // the head names the body's length
    bool short_length = false;          // the head names 1 byte, whatever the body's length
    std::size_t piece = 0;              // bytes per write; 0: the whole body in one
    std::chrono::milliseconds pace{0};  // the pause before each piece but the first
    ending end = ending::complete;
    // > 0: sent with "Transfer-Encoding: chunked" (and no length), this many bytes a chunk;
    // the pieces are then pieces of the chunked body.
    std::size_t chunk = 0;
    bool chunk_extras = false;  // each chunk's size with an extension, a trailer after the last
};

// The body in chunks of the delivery's size, ended by the last chunk.
std::string chunked_body(const std::string& body, const body_delivery& how);

// What the front does with a request once its reply is decided.
struct reply {
    // reset: a reset instead of the reply; cut: the connection closed without a reply byte
    // (over TLS without close_notify).
    enum class kind { send, reset, cut };
    kind action = kind::send;
    int status = 200;
    std::string reason = "OK";
    std::string content_type = "text/plain; charset=GBK";
    std::string set_cookie;  // sent as "Set-Cookie: <value>" when not empty
    std::string body;
    std::chrono::milliseconds delay{0};
    body_delivery delivery;
};

reply json_reply(const Json::Value& value);
// Numbers and booleans travel as JSON numbers and booleans, not as texts (replies a client must
// refuse, or read as it reads a record it cannot read).
reply json_reply_keeping_kinds(const Json::Value& value);
reply status_reply(int status, const std::string& reason);
std::string render_reply_head(const reply& r);

}  // namespace qrx::testserver
