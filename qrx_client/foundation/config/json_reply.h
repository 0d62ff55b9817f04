#pragma once

// Reading the server's JSON replies. Every member of a reply is a text; anything else is a
// reply the client cannot read, and is refused here rather than thrown past a worker or a
// timer. Read reply members only through json_value_text / json_member_text: the JSON library
// quietly prints numbers as text, which would let a malformed reply through. Where money moves
// the reading is stricter (is_money_answer): a reply that says nothing for certain may stand
// for an operation that was carried out.
//
// Stateless; any thread may call them.

#include <map>
#include <string>
#include <vector>

#include <json/value.h>

// The text shown for a reply that arrived but cannot be read.
inline const std::string REPLY_UNREADABLE_TEXT = "数据解析异常！";

// The text shown for a refusal or session end whose reply names no reason.
inline const std::string NO_REASON_GIVEN_TEXT = "服务器未说明原因！";

// What a member named twice in one object makes of a reply. The JSON library keeps the last
// naming, which does no harm where a reply is only shown or listed; where money moves the two
// namings are two readings (a refusal and a success), and the reply is no answer.
enum class repeated_members { last_counts, refused };

// Parses reply_text into out when it is exactly one JSON value, with nothing but blanks
// around it; NULs among the blanks after it (a C string's end counted into the length) are read
// past. False (out untouched) when the text is not JSON, has a NUL followed by anything but
// NULs and blanks, has a comment or anything after the value, names a member of one object
// twice where `repeated` refuses that, or nests too deep to be read: such a text has more than
// one reading (a refusal, a NUL and a success), so it is no answer. A comma before an object's
// or array's closing bracket is read past, as the library does: it leaves one reading.
// Inside a text (a member's name or value) a GBK lead byte and the byte after it are one
// character where that byte is a trail byte, 0x5C ("\\") too: a bank encodes its reply into GBK
// after writing it, so such a byte comes unescaped. Every text comes out byte for byte as sent.
// A backslash that is no trail byte keeps its JSON meaning.
bool parse_reply(const std::string& reply_text, Json::Value& out,
                 repeated_members repeated = repeated_members::last_counts);

// A value as text: a text is itself, null is empty, a boolean is "true" or "false". Numbers,
// arrays and objects are no texts: false, out untouched.
bool json_value_text(const Json::Value& value, std::string& out);

// A value only shown, never reckoned with, as text whatever its kind: json_value_text's text,
// a number as it reads (20261217103000, 1.5), a list or an object as the empty text.
std::string json_shown_text(const Json::Value& value);

// The text of member key of a reply object, by json_value_text; a missing member, or a null
// reply, reads as the empty text. False (out untouched) when the reply is neither an object
// nor null, or the member is no text.
bool json_member_text(const Json::Value& reply, const std::string& key, std::string& out);

// The text of member key for a log line, a receipt or a form: json_member_text's text, or
// the empty text where that fails; a lead byte that ends it alone is closed
// (platform::with_lone_lead_byte_closed), since such texts stand between others.
std::string reply_text(const Json::Value& reply, const char* key);

// The records of a reply's list (the value of its "array"): its elements that are objects, in
// order. An element of any other kind (a text, a number, a list, a boolean, null) is a record no
// reader can read, whatever it holds: it is not among `records`, and `unreadable` says that one
// was there, so that a page refuses the reply, or leaves the record out, as it does with a record
// whose members it cannot read. A value that is no list holds no records. Read a list's elements
// only through here: the JSON library throws when asked for a member of a text or a number.
struct list_records {
    std::vector<const Json::Value*> records;
    bool unreadable = false;
};
list_records records_of_list(const Json::Value& list);
// The records of a reply's "array" by records_of_list; none when the reply is no object.
list_records reply_records(const Json::Value& reply);

// Whether a parsed reply has the shape of an answer: an object whose status, where present,
// reads as a text (json_member_text), and whose info does too where that status is a failure
// (check_reply); a success's info is never read. Anything else (an array, a bare text, null, a
// status that is a number, a refusal whose reason is a number) is no answer, not even a
// refusal: the operation it replies to may have been carried out.
bool is_answer(const Json::Value& reply);

// Whether a parsed reply answers an operation that moves money: an answer (is_answer) whose
// status is a JSON text that holds more than blanks and control characters, and, for a success
// where `confirmation` names a member (what the receipt shows was done), that member as such a
// text too. A missing, null, boolean or blank status, or a confirmation that is true or blank,
// says nothing for certain. So does a status that is a failure ("0", "9999", "9998") only once
// its blanks and control characters are trimmed ("0 ", " 9999"): where money moves it is
// neither the failure nor a success. Elsewhere statuses are compared exactly (check_reply).
bool is_money_answer(const Json::Value& reply, const char* confirmation);

// The one test of a reply's status. "jsontype" "0" (refused), "9999" and "9998" (session
// ended) are failures: message := "jsoninfo" (a lone lead byte at its end closed, as
// platform::with_lone_lead_byte_closed says; NO_REASON_GIVEN_TEXT where it is empty or
// missing), false. Any other status, no status at all, and the null value of a reply never
// parsed are success: true, message untouched. A reply that cannot be read (not an object, or
// a status or a failure's info that is no text) is a failure with message :=
// REPLY_UNREADABLE_TEXT. Callers that must tell a session end from a refusal read "jsontype"
// again with json_member_text.
bool check_reply(const Json::Value& reply, std::string& message);

// The members of the JSON object in object_text, each as text, by name. True with the map in
// out (emptied first) when every member is a text; an empty object and null give an empty
// map. False with out emptied when the text is not JSON, not an object, or a member is no
// text.
bool reply_to_map(const std::string& object_text, std::map<std::string, std::string>& out);
