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

}  // namespace

bool parse_reply(const std::string& reply_text, Json::Value& out) {
    // The builder's defaults keep comments and read the way replies have always been read.
    const Json::CharReaderBuilder builder;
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
    return text;
}

bool is_answer(const Json::Value& reply) {
    std::string text;
    return reply.isObject() && json_member_text(reply, JSON_KEY_TYPE, text) &&
           json_member_text(reply, JSON_KEY_INFO, text);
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
    // The text goes into log lines and messages between other texts: a lead byte left alone
    // at its end would take the next text's first byte with it.
    message = json_member_text(reply, JSON_KEY_INFO, info)
                  ? platform::with_lone_lead_byte_closed(std::move(info))
                  : REPLY_UNREADABLE_TEXT;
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
