// Fault switches for tests: per operation, instead of the normal reply, a refusal ("0" with a
// text), a session end ("9999" / "9998"), a body that is not JSON, an acceptance without
// "array", the normal reply with its records' members as numbers, with one member of its first
// record (or of the reply itself) spoiled, or with its first record replaced by a value of
// another kind, a delay, or a reset; or the operation carried
// out and its connection then cut without a reply byte, or its reply replaced by a body of the
// test's own, or left as it is. Whatever reply a fault gives may travel in the shapes a bank's
// server may give it: bytes after the body or a chunked body.
#pragma once

#include "tools/testserver/wire.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qrx::testserver {

enum class fault_kind {
    refuse,
    session_9999,
    session_9998,
    not_json,
    no_array,
    non_text,
    spoiled_member,
    replaced_element,
    delay,
    reset,
    cut,
    replaced_body,
    normal  // the normal reply, in the shape the fields below give it
};

struct fault {
    fault_kind kind = fault_kind::refuse;
    std::string text;  // jsoninfo of a refusal or session end (GBK); a replaced body itself
    std::chrono::milliseconds delay{0};
    std::chrono::milliseconds hold{0};   // a spoiled reply is held back this long, then sent
    int count = 0;                       // replies still to be spoiled; 0 = until cleared
    int after = 0;                       // normal replies still to be given before the first
                                         // spoiled one (after=1: the second call fails)
    std::string member{};                // spoiled_member: the member of the first record,
    std::optional<std::string> value{};  // removed, or given this text (any bytes);
                                         // replaced_element: the first record removed, or
                                         // replaced by the JSON value this text holds
    bool of_reply = false;               // spoiled_member: the member of the reply itself
    // spoiled_member, instead of value: the member's own text kept, these bytes before and
    // after it (a member that is no text stays as it is).
    std::optional<std::pair<std::string, std::string>> around{};
    std::string tail{};         // bytes sent after the body, within its length
    std::size_t chunk = 0;      // > 0: the body sent chunked, this many bytes a chunk
    bool chunk_extras = false;  // and each size with an extension, a trailer at the end
};

std::optional<fault_kind> parse_fault_kind(const std::string& name);

class fault_switches {
public:
    // op is the path after "/kpaapp/" ("insOpen.do", "AddInYard/AddInImage") or "*" for all.
    void set(const std::string& op, const fault& f);
    void clear();
    // The fault that applies to this request, if any; counts it down (first the normal
    // replies it lets pass, then the spoiled ones).
    std::optional<fault> take(const std::string& op);

private:
    std::mutex mutex_;
    std::map<std::string, fault> faults_;
};

// The reply a fault stands for; a delay is given back as the delay with no reply of its own.
// non_text spoils the normal reply instead (numbered_records).
reply fault_reply(const fault& f);

// Gives the reply the tail and the chunking the fault asks for.
void shape_reply(reply& r, const fault& f);

// The reply with every member of the records in its "array" turned into a number.
Json::Value numbered_records(Json::Value reply);

// The reply with the fault's member of the first record in its "array" (or, of_reply, of the
// reply itself) removed or replaced.
Json::Value spoiled_first_record(Json::Value reply, const fault& f);

// The reply with the first record of its "array" removed, or replaced by the JSON value that the
// fault's value holds (a text, a number, a list, true, null: a value of any kind the JSON
// carries as it is). A value that is no JSON replaces nothing.
Json::Value replaced_first_record(Json::Value reply, const fault& f);

}  // namespace qrx::testserver
