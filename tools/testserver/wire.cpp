/*
 * Turns raw request bytes into a request_head and query fields, and turns JSON values into GBK
 * reply bodies and HTTP heads. parse_request_head reads the request line and the headers.
 * parse_query splits the query string, percent-decodes each value and rejects any value that fails
 * is_valid_gbk. On the way out, json_reply and json_reply_keeping_kinds both use write_json and
 * differ only in whether numbers and booleans are quoted. render_reply_head and chunked_body then
 * frame the body as the reply's body_delivery asks.
 */
#include "tools/testserver/wire.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/base/text_convert.h"

namespace qrx::testserver {
namespace {

// Strips spaces, tabs and carriage returns at both ends; a string made only of these becomes
// empty.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A '+' is kept as it is, not turned into a space. Each '%' needs two hex digits after it, so "%4"
// at the end or "%G1" makes the whole decode fail.
std::optional<std::string> percent_decode(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return std::nullopt;
        const int hi = hex_value(s[i + 1]);
        const int lo = hex_value(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Object members go out in the order getMemberNames gives. Each name is written through the
// quoted-text branch below, so names are escaped the same way as values.
void write_json(const Json::Value& v, std::string& out, bool keep_kinds = false) {
    switch (v.type()) {
        case Json::objectValue: {
            out += '{';
            bool first = true;
            for (const auto& name : v.getMemberNames()) {
                if (!first)
                    out += ',';
                first = false;
                write_json(Json::Value(name), out, keep_kinds);
                out += ':';
                write_json(v[name], out, keep_kinds);
            }
            out += '}';
            break;
        }
        case Json::arrayValue: {
            out += '[';
            for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                if (i)
                    out += ',';
                write_json(v[i], out, keep_kinds);
            }
            out += ']';
            break;
        }
        case Json::nullValue: out += "null"; break;
        case Json::intValue:
        case Json::uintValue:
        case Json::realValue:
        case Json::booleanValue:
            // With keep_kinds the value goes out bare, as its asString text; otherwise it falls
            // through to the quoted form.
            if (keep_kinds) {
                out += v.asString();
                break;
            }
            [[fallthrough]];
        default: {
            // Every scalar travels as a text, as the client reads them.
            out += '"';
            const std::string text = v.asString();
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                // A lead byte followed by a valid trail byte is copied as a pair without looking
                // at the trail byte's value, so nothing inside a two-byte character is escaped.
                if (platform::is_gbk_lead_byte(c) && i + 1 < text.size() &&
                    platform::is_gbk_trail_byte(static_cast<unsigned char>(text[i + 1]))) {
                    out += text.substr(i, 2);
                    ++i;
                } else if (c == '"' || c == '\\') {
                    out += '\\';
                    out += static_cast<char>(c);
                } else if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
            }
            out += '"';
        }
    }
}

}  // namespace

// The pointer points into headers, so it is valid only while this request_head lives and its map
// is not changed.
const std::string* request_head::header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? nullptr : &it->second;
}

// Parsing stops at the first empty line. A head that ends without one still parses from the lines
// it has.
std::optional<request_head> parse_request_head(const std::string& head) {
    std::istringstream in(head);
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    request_head r;
    const auto sp1 = line.find(' ');
    // Splitting at the first and the last space keeps a target that contains spaces whole. sp2 ==
    // sp1 means the line has only one space and is rejected.
    const auto sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1)
        return std::nullopt;
    r.method = line.substr(0, sp1);
    r.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (line.compare(sp2 + 1, 5, "HTTP/") != 0 || r.target.empty() || r.target[0] != '/')
        return std::nullopt;
    const auto q = r.target.find('?');
    r.path = r.target.substr(0, q);
    if (q != std::string::npos)
        r.query = r.target.substr(q + 1);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return std::nullopt;
        std::string name = line.substr(0, colon);
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // If a header name repeats, the later value replaces the earlier one.
        r.headers[name] = trim(line.substr(colon + 1));
    }
    return r;
}

// Bytes below 0x80 pass alone. A byte from 0x81 to 0xFE must be followed by a byte from 0x40 to
// 0xFE other than 0x7F, and a lead byte as the last byte fails. For example, B0 A1 passes and B0
// 7F fails.
bool is_valid_gbk(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80)
            continue;
        if (c == 0x80 || c == 0xFF || i + 1 == bytes.size())
            return false;
        const auto t = static_cast<unsigned char>(bytes[++i]);
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
    }
    return true;
}

// Empty pairs, such as those from "&&" or a trailing '&', are skipped. A name without '=' gets an
// empty value, and an empty name fails.
std::optional<query_fields> parse_query(const std::string& query) {
    query_fields fields;
    std::size_t pos = 0;
    while (pos < query.size()) {
        auto amp = query.find('&', pos);
        if (amp == std::string::npos)
            amp = query.size();
        const std::string pair = query.substr(pos, amp - pos);
        pos = amp + 1;
        if (pair.empty())
            continue;
        const auto eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        auto value = percent_decode(eq == std::string::npos ? std::string() : pair.substr(eq + 1));
        if (name.empty() || !value || !is_valid_gbk(*value))
            return std::nullopt;
        if (!fields.emplace(name, std::move(*value)).second)
            return std::nullopt;
    }
    return fields;
}

// The parts are trimmed and the first part whose name matches wins: "QRXSID=abc; Path=/kpaapp"
// gives "abc". No match gives an empty string.
std::string session_id_from_cookie(const std::string& cookie_value, const std::string& name) {
    std::size_t pos = 0;
    while (pos < cookie_value.size()) {
        auto end = cookie_value.find(';', pos);
        if (end == std::string::npos)
            end = cookie_value.size();
        const std::string pair = trim(cookie_value.substr(pos, end - pos));
        pos = end + 1;
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name)
            return pair.substr(eq + 1);
    }
    return {};
}

std::string to_gbk_json(const Json::Value& value) {
    std::string out;
    write_json(value, out);
    return out;
}

reply json_reply(const Json::Value& value) {
    reply r;
    r.body = to_gbk_json(value);
    return r;
}

// Writes straight into the body with keep_kinds set, so no quoting is applied to numbers and
// booleans.
reply json_reply_keeping_kinds(const Json::Value& value) {
    reply r;
    write_json(value, r.body, true);
    return r;
}

// The body repeats the reason text, so a status reply never has an empty body.
reply status_reply(int status, const std::string& reason) {
    reply r;
    r.status = status;
    r.reason = reason;
    r.body = reason;
    return r;
}

// Chunked transfer takes precedence over a length, and neither header is written when both are
// off. With short_length the head names 1 byte whatever the body's size.
std::string render_reply_head(const reply& r) {
    std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + r.reason + "\r\n";
    head += "Content-Type: " + r.content_type + "\r\n";
    if (r.delivery.chunk > 0)
        head += "Transfer-Encoding: chunked\r\n";
    else if (r.delivery.content_length)
        head += "Content-Length: " +
                std::to_string(r.delivery.short_length ? std::size_t{1} : r.body.size()) + "\r\n";
    if (!r.set_cookie.empty())
        head += "Set-Cookie: " + r.set_cookie + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// Sizes are in lowercase hex: a 300-byte body with chunk 128 gives chunks of size 80, 80 and 2c,
// then the zero chunk. With chunk_extras the pieces are numbered from 1.
std::string chunked_body(const std::string& body, const body_delivery& how) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += how.chunk) {
        const std::string part = body.substr(at, how.chunk);
        char size[32];
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += size;
        if (how.chunk_extras)
            out += ";piece=" + std::to_string(at / how.chunk + 1);
        out += "\r\n" + part + "\r\n";
    }
    out += how.chunk_extras ? "0\r\nX-Checksum: none\r\n\r\n" : "0\r\n\r\n";
    return out;
}

}  // namespace qrx::testserver
