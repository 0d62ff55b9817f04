#include "qrx_client/foundation/config/json_reply.h"

#include <charconv>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <json/reader.h>

#include "platform/base/text_convert.h"
#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

// The statuses that mark a reply as a failure: a refusal and the two ends of a session.
bool is_failure_status(const std::string& status) {
    return status == JSONTYPE_FAIL || status == JSONTYPE_SESSION_9999 ||
           status == JSONTYPE_SESSION_9998;
}

// A byte that a line or a box shows as nothing: a blank or a control character.
bool is_padding(char c) {
    return c == ' ' || platform::is_control_byte(static_cast<unsigned char>(c));
}

// The text without the padding at either end.
std::string_view without_padding(std::string_view text) {
    while (!text.empty() && is_padding(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_padding(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether member key of a reply object is a JSON text that holds more than padding.
bool has_text_member(const Json::Value& reply, const std::string& key) {
    const Json::Value* member = reply.find(key.data(), key.data() + key.size());
    return member != nullptr && member->isString() && !without_padding(member->asString()).empty();
}

// The blanks the reader reads past between the parts of a text.
bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without the NULs a server may count into its length after the value (a C string's
// end), and the blanks among them: cut at the first NUL when only NULs and blanks follow it.
// Nothing when anything else follows a NUL: the reader would end the text there, and what it
// hides (a success after a refusal) one reader may see and another not.
std::optional<std::string_view> without_trailing_nuls(std::string_view text) {
    const std::size_t nul = text.find('\0');
    if (nul == std::string_view::npos) {
        return text;
    }
    for (const char c : text.substr(nul)) {
        if (c != '\0' && !is_json_blank(c)) {
            return std::nullopt;
        }
    }
    return text.substr(0, nul);
}

// The text as the reader is to take it, or nothing when it has a "/" outside its strings: the
// start of a comment, as a JSON value has none there (the reader skips a comment between an
// object's members even with comments refused).
//
// Inside a string a GBK lead byte and the trail byte after it are one character, whatever the
// trail byte is. A bank writes its reply as characters and encodes it into GBK afterwards, so a
// trail byte 0x5C (昞, 淺, 琝 and about a hundred more) comes unescaped; the reader would take it
// for a backslash that escapes the next byte. Such a trail byte is handed on escaped, and the
// reader gives back the same byte. A backslash that is no trail byte keeps its JSON meaning,
// escaping the next byte; a lead byte before the closing quote stands alone, since a quote is
// no trail byte.
std::optional<std::string> reader_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        out += c;
        if (!in_string) {
            if (c == '/') {
                return std::nullopt;
            }
            in_string = c == '"';
        } else if (c == '"') {
            in_string = false;
        } else if (at + 1 < text.size()) {
            const char next = text[at + 1];
            if (c == '\\') {
                out += next;
                ++at;
            } else if (platform::is_gbk_lead_byte(static_cast<unsigned char>(c)) &&
                       platform::is_gbk_trail_byte(static_cast<unsigned char>(next))) {
                if (next == '\\') {
                    out += '\\';
                }
                out += next;
                ++at;
            }
        }
    }
    return out;
}

}  // namespace

bool parse_reply(const std::string& reply_text, Json::Value& out, repeated_members repeated) {
    // One JSON value and nothing else. A second value after the first (a refusal followed by a
    // success) gives a reply two readings, and whichever the client took, the server may have
    // meant the other; a comment is no JSON, and what it hides one reader may see and another
    // not.
    const std::optional<std::string_view> value = without_trailing_nuls(reply_text);
    if (!value) {
        return false;
    }
    const std::optional<std::string> text = reader_text(*value);
    if (!text) {
        return false;
    }
    Json::CharReaderBuilder builder;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["rejectDupKeys"] = repeated == repeated_members::refused;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    try {
        // The reader throws instead of failing when the nesting exceeds its stack limit.
        if (!reader->parse(text->data(), text->data() + text->size(), &parsed, nullptr)) {
            return false;
        }
    } catch (const Json::Exception&) {
        return false;
    }
    out.swap(parsed);
    return true;
}

bool json_value_text(const Json::Value& value, std::string& out) {
    switch (value.type()) {
        case Json::nullValue: out.clear(); return true;
        case Json::stringValue: out = value.asString(); return true;
        case Json::booleanValue: out = value.asBool() ? "true" : "false"; return true;
        default: return false;
    }
}

std::string json_shown_text(const Json::Value& value) {
    std::string text;
    if (json_value_text(value, text)) {
        return text;
    }
    if (value.isInt64()) {
        return std::to_string(value.asInt64());
    }
    if (value.isUInt64()) {
        return std::to_string(value.asUInt64());
    }
    if (value.isDouble()) {
        // The shortest text that reads back as the same number: what the bank wrote, as far
        // as a number can tell.
        char buffer[32];
        const std::to_chars_result written =
            std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
        return std::string(buffer, written.ptr);
    }
    return text;  // a list or an object has no text of its own
}

bool json_member_text(const Json::Value& reply, const std::string& key, std::string& out) {
    if (reply.isNull()) {
        out.clear();
        return true;
    }
    if (!reply.isObject()) {
        return false;
    }
    const Json::Value* member = reply.find(key.data(), key.data() + key.size());
    if (member == nullptr) {
        out.clear();
        return true;
    }
    return json_value_text(*member, out);
}

std::string reply_text(const Json::Value& reply, const char* key) {
    std::string text;
    json_member_text(reply, key, text);
    // A lead byte left alone at the end would take the first byte of whatever follows: the
    // "，" or closing bracket of a log line, the next member of a receipt's pair.
    return platform::with_lone_lead_byte_closed(std::move(text));
}

list_records records_of_list(const Json::Value& list) {
    list_records out;
    if (!list.isArray()) {
        return out;
    }
    for (const Json::Value& element : list) {
        if (element.isObject()) {
            out.records.push_back(&element);
        } else {
            out.unreadable = true;
        }
    }
    return out;
}

list_records reply_records(const Json::Value& reply) {
    return reply.isObject() ? records_of_list(reply[JSON_KEY_ARRAY]) : list_records{};
}

bool is_answer(const Json::Value& reply) {
    std::string status;
    std::string info;
    return reply.isObject() && json_member_text(reply, JSON_KEY_TYPE, status) &&
           (!is_failure_status(status) || json_member_text(reply, JSON_KEY_INFO, info));
}

bool is_money_answer(const Json::Value& reply, const char* confirmation) {
    if (!is_answer(reply) || !has_text_member(reply, JSON_KEY_TYPE)) {
        return false;
    }
    // A failure's code with padding around it is neither the failure nor a success the server
    // meant: a line or a box shows it as the failure, the reading of a status as the success.
    const std::string status = reply[JSON_KEY_TYPE].asString();
    if (!is_failure_status(status) && is_failure_status(std::string(without_padding(status)))) {
        return false;
    }
    std::string message;
    return confirmation == nullptr || !check_reply(reply, message) ||
           has_text_member(reply, confirmation);
}

bool check_reply(const Json::Value& reply, std::string& message) {
    std::string status;
    if (!json_member_text(reply, JSON_KEY_TYPE, status)) {
        message = REPLY_UNREADABLE_TEXT;
        return false;
    }
    if (!is_failure_status(status)) {
        return true;
    }
    std::string info;
    if (!json_member_text(reply, JSON_KEY_INFO, info)) {
        message = REPLY_UNREADABLE_TEXT;
    } else if (info.empty()) {
        // An empty message box would tell the user nothing, not even that nothing was done.
        message = NO_REASON_GIVEN_TEXT;
    } else {
        // The text goes into log lines and messages between other texts: a lead byte left
        // alone at its end would take the next text's first byte with it.
        message = platform::with_lone_lead_byte_closed(std::move(info));
    }
    return false;
}

bool reply_to_map(const std::string& object_text, std::map<std::string, std::string>& out) {
    out.clear();
    Json::Value object;
    if (!parse_reply(object_text, object) || !(object.isObject() || object.isNull())) {
        return false;
    }
    std::map<std::string, std::string> members;
    for (auto member = object.begin(); member != object.end(); ++member) {
        std::string text;
        if (!json_value_text(*member, text)) {
            return false;
        }
        members.emplace(member.name(), std::move(text));
    }
    out.swap(members);
    return true;
}
