#include "qrx_client/foundation/config/json_reply.h"

#include <memory>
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

// Whether member key of a reply object is a JSON text that is not empty.
bool has_text_member(const Json::Value& reply, const std::string& key) {
    const Json::Value* member = reply.find(key.data(), key.data() + key.size());
    return member != nullptr && member->isString() && !member->asString().empty();
}

// Whether the text has a "/" outside its strings: the start of a comment, as a JSON value has
// none there. The reader skips a comment between an object's members even with comments
// refused, so the text is looked at first. A backslash in a string escapes the next byte, as
// the reader takes it.
bool has_slash_outside_strings(const std::string& text) {
    bool in_string = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '/') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool parse_reply(const std::string& reply_text, Json::Value& out, repeated_members repeated) {
    // One JSON value and nothing else. A second value after the first (a refusal followed by a
    // success) gives a reply two readings, and whichever the client took, the server may have
    // meant the other; a comment is no JSON, and what it hides one reader may see and another
    // not. The reader ends the text at a NUL byte, so one would hide whatever follows it.
    if (reply_text.find('\0') != std::string::npos || has_slash_outside_strings(reply_text)) {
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
        if (!reader->parse(reply_text.data(), reply_text.data() + reply_text.size(), &parsed,
                           nullptr)) {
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
