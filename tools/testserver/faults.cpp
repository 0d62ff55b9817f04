/*
 * Keeps the faults that tests switch on by operation name, and turns a taken fault into a reply or
 * into changes to a reply's JSON. fault_switches holds the switches in a map under a mutex; take
 * looks up the operation, then "*", and applies each switch's "after" and "count". fault_reply
 * builds the whole answer for the kinds that replace a reply, and for the rest gives an empty
 * reply carrying only the delay. shape_reply, numbered_records, spoiled_first_record and
 * replaced_first_record each change an ordinary reply in one way.
 */
#include "tools/testserver/faults.h"

#include <cstdlib>
#include <memory>

#include <json/reader.h>

namespace qrx::testserver {

std::optional<fault_kind> parse_fault_kind(const std::string& name) {
    // These are the names a test passes as "kind"; "9999" and "9998" select the two session kinds.
    static const std::map<std::string, fault_kind> kinds{
        {"refuse", fault_kind::refuse},
        {"9999", fault_kind::session_9999},
        {"9998", fault_kind::session_9998},
        {"notjson", fault_kind::not_json},
        {"delay", fault_kind::delay},
        {"reset", fault_kind::reset},
        {"noarray", fault_kind::no_array},
        {"nontext", fault_kind::non_text},
        {"spoiled", fault_kind::spoiled_member},
        {"element", fault_kind::replaced_element},
        {"cut", fault_kind::cut},
        {"body", fault_kind::replaced_body},
        {"normal", fault_kind::normal},
    };
    const auto it = kinds.find(name);
    if (it == kinds.end())
        return std::nullopt;
    return it->second;
}

void fault_switches::set(const std::string& op, const fault& f) {
    std::lock_guard lock(mutex_);
    faults_[op] = f;
}

void fault_switches::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

// An exact operation name wins over "*". "after" lets that many calls through untouched before the
// fault fires, and a positive "count" erases the switch once it has fired that many times, while a
// count of 0 keeps it until cleared. With after=1 and count=2, the first call gets nothing, the
// second and third get the fault, and the fourth gets nothing. A "*" switch shares one after/count
// between all operations.
std::optional<fault> fault_switches::take(const std::string& op) {
    std::lock_guard lock(mutex_);
    auto it = faults_.find(op);
    if (it == faults_.end())
        it = faults_.find("*");
    if (it == faults_.end())
        return std::nullopt;
    if (it->second.after > 0) {
        --it->second.after;
        return std::nullopt;
    }
    // The copy is taken before count is lowered, so the fault handed back still shows the count it
    // had when it fired.
    fault f = it->second;
    if (it->second.count > 0 && --it->second.count == 0)
        faults_.erase(it);
    return f;
}

// Only refuse, the two session kinds, not_json, no_array and reset build a complete answer here;
// every other kind gives back an otherwise empty reply that carries just f.delay.
reply fault_reply(const fault& f) {
    Json::Value v(Json::objectValue);
    switch (f.kind) {
        case fault_kind::refuse:
            v["jsontype"] = "0";
            v["jsoninfo"] = f.text.empty() ? std::string("交易失败") : f.text;
            return json_reply(v);
        case fault_kind::session_9999:
        case fault_kind::session_9998:
            v["jsontype"] = f.kind == fault_kind::session_9999 ? "9999" : "9998";
            v["jsoninfo"] = f.text.empty() ? std::string("会话已失效，请重新登录") : f.text;
            return json_reply(v);
        case fault_kind::not_json: {
            reply r;
            r.body = "<html>service unavailable</html>";
            return r;
        }
        case fault_kind::no_array:
            v["jsontype"] = "1";
            v["jsoninfo"] = "";
            return json_reply(v);
        case fault_kind::reset: {
            reply r;
            r.action = reply::kind::reset;
            return r;
        }
        case fault_kind::delay:
        case fault_kind::non_text:
        case fault_kind::cut:
        case fault_kind::replaced_body:
        case fault_kind::normal: break;
        case fault_kind::spoiled_member:
        case fault_kind::replaced_element: break;
    }
    reply r;
    r.delay = f.delay;
    return r;
}

// The tail lands after whatever body the reply already has, so it can add stray bytes after valid
// JSON.
void shape_reply(reply& r, const fault& f) {
    r.body += f.tail;
    r.delivery.chunk = f.chunk;
    r.delivery.chunk_extras = f.chunk_extras;
    // The chunked body written that many bytes at a time: the client reads it in pieces that
    // cut across the chunks' sizes and ends.
    if (f.chunk > 0)
        r.delivery.piece = f.chunk;
}

}  // namespace qrx::testserver

namespace qrx::testserver {

// Every member of each object record becomes a number: a string through atof ("12.5" becomes 12.5,
// "abc" becomes 0), and any other type becomes 0. Records that are not objects, and replies
// without an "array" array, come back unchanged.
Json::Value numbered_records(Json::Value reply) {
    if (!reply.isMember("array") || !reply["array"].isArray())
        return reply;
    for (Json::Value& record : reply["array"]) {
        if (!record.isObject())
            continue;
        for (const std::string& name : record.getMemberNames()) {
            const Json::Value& member = record[name];
            record[name] = member.isString() ? std::atof(member.asCString()) : 0.0;
        }
    }
    return reply;
}

namespace {

// Three ways to spoil a member: with "around", an existing string member is wrapped (before "x",
// after "y" turns "5" into "x5y") and a missing or non-string member is left alone; with "value",
// the member is set or created; with neither, it is removed.
void spoil_member(Json::Value& holder, const fault& f) {
    if (f.around) {
        if (holder.isMember(f.member) && holder[f.member].isString())
            holder[f.member] = f.around->first + holder[f.member].asString() + f.around->second;
    } else if (f.value) {
        holder[f.member] = *f.value;
    } else {
        holder.removeMember(f.member);
    }
}

}  // namespace

// With of_reply the member of the top-level object is spoiled; otherwise the first record is, and
// only when it exists and is an object.
Json::Value spoiled_first_record(Json::Value reply, const fault& f) {
    if (f.of_reply) {
        if (reply.isObject())
            spoil_member(reply, f);
        return reply;
    }
    if (!reply.isMember("array") || !reply["array"].isArray() || reply["array"].empty() ||
        !reply["array"][0].isObject())
        return reply;
    spoil_member(reply["array"][0], f);
    return reply;
}

// With no value, the first record is removed; otherwise the value is parsed as JSON and takes its
// place, and a value that does not parse leaves the reply unchanged.
Json::Value replaced_first_record(Json::Value reply, const fault& f) {
    if (!reply.isMember("array") || !reply["array"].isArray() || reply["array"].empty())
        return reply;
    Json::Value& records = reply["array"];
    if (!f.value) {
        records.removeIndex(0, nullptr);
        return reply;
    }
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    Json::Value element;
    if (reader->parse(f.value->data(), f.value->data() + f.value->size(), &element, nullptr))
        records[0] = element;
    return reply;
}

}  // namespace qrx::testserver
