#include "qrx_client/foundation/config/json_reply.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// 拒绝, 数据解析异常！ and 服务器未说明原因！ in GBK.
constexpr char refused[] = "\xBE\xDC\xBE\xF8";
constexpr char unreadable[] = "\xCA\xFD\xBE\xDD\xBD\xE2\xCE\xF6\xD2\xEC\xB3\xA3\xA3\xA1";
constexpr char no_reason[] =
    "\xB7\xFE\xCE\xF1\xC6\xF7\xCE\xB4\xCB\xB5\xC3\xF7\xD4\xAD\xD2\xF2\xA3\xA1";

Json::Value parsed(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(parse_reply(text, value)) << text;
    return value;
}

TEST(ParseReply, ReadsOneValueWithBlanksAroundAndServerBytes) {
    Json::Value value;
    ASSERT_TRUE(parse_reply(std::string(" \r\n{\"jsoninfo\": \"") + refused + "\"}\n\t ", value));
    EXPECT_EQ(value["jsoninfo"].asString(), refused);
    // A slash inside a text, escaped quotes and backslashes before it, is no comment.
    ASSERT_TRUE(parse_reply(R"({"a":"x\"//y","b":"\\","c":"/*\/*/"})", value));
    EXPECT_EQ(value["a"].asString(), "x\"//y");
    EXPECT_EQ(value["b"].asString(), "\\");
    EXPECT_EQ(value["c"].asString(), "/*/*/");
}

// A text with more than one reading is no reply: whichever reading the client took, the server
// may have meant the other (a refusal followed by the success of the same operation).
TEST(ParseReply, RefusesAnythingButExactlyOneValue) {
    const std::string success = R"({"jsontype":"1","HYH":"7"})";
    const std::string cases[] = {
        R"({"jsontype":"0","jsoninfo":"x"} )" + success,
        success + R"({"jsontype":"0","jsoninfo":"x"})",
        success + "x",
        R"("ok" "ok")",
        "// reply\n" + success,
        success + " // done",
        success + "/* done */",
        R"({"jsontype":"1", /* why */ "HYH":"7"})",
        R"({/* why */"jsontype":"1"})",
        R"({"jsontype":"0","jsoninfo":"x" /* ,"jsontype":"1" */})",
        R"({"jsontype":"0","jsoninfo":"x"})" + std::string(1, '\0') + success,
        success + std::string("\0x", 2),
        success + std::string("\0 }", 3),
        std::string(1, '\0') + success,
        std::string(1, '\0'),
        R"({"jsontype":"1","HYH":"7)" + std::string(1, '\0'),
        R"({"jsontype":"1","HYH":"7)" + std::string(1, '\0') + "\"}",
    };
    for (const std::string& text : cases) {
        for (const repeated_members repeated :
             {repeated_members::last_counts, repeated_members::refused}) {
            Json::Value value("kept");
            EXPECT_FALSE(parse_reply(text, value, repeated)) << text;
            EXPECT_EQ(value.asString(), "kept") << text;
        }
    }
}

// A server that counts a C string's end into its length sends a NUL after the value: NULs and
// blanks after the one value are read past.
TEST(ParseReply, ReadsPastNulsAndBlanksAfterTheValue) {
    const std::string success = R"({"jsontype":"1","HYH":"7"})";
    for (const std::string& tail : {std::string(1, '\0'), std::string(2, '\0'),
                                    std::string(" \0\r\n", 4), std::string("\n\0 \0\t", 6)}) {
        for (const repeated_members repeated :
             {repeated_members::last_counts, repeated_members::refused}) {
            Json::Value value;
            ASSERT_TRUE(parse_reply(success + tail, value, repeated)) << tail.size();
            EXPECT_EQ(value["HYH"].asString(), "7");
        }
    }
}

// A bank writes its reply as characters and encodes it into GBK afterwards, so a character
// whose trail byte is 0x5C (昞 95 5C, 淺 9C 5C, 琝 AC 5C) comes with that byte unescaped. Each
// text comes out byte for byte as sent, wherever such a character stands; a backslash that is
// no trail byte still escapes, and a lead byte alone before the closing quote still ends the
// text there.
TEST(ParseReply, AGbkCharacterWhoseTrailByteIsABackslashIsOneCharacter) {
    ASSERT_EQ(std::string("昞淺琝"), "\x95\x5C\x9C\x5C\xAC\x5C");
    const struct {
        std::string reply;
        std::string key;
        std::string text;
    } cases[] = {
        {R"({"k":"王昞"})", "k", "王昞"},
        {R"({"k":"昞","m":"淺"})", "m", "淺"},
        {R"({"k":"琝\"x"})", "k", "琝\"x"},
        {R"({"k":"\"淺\\"})", "k", "\"淺\\"},
        {R"({"k":"\\琝\""})", "k", "\\琝\""},
        {R"({"k":"昞\n淺"})", "k", "昞\n淺"},
        {R"({"k":"昞/琝"})", "k", "昞/琝"},
        {R"({"k":"昞","m":"/"})", "m", "/"},
        {R"({"淺":"1"})", "淺", "1"},
        {R"({"王昞":"琝"})", "王昞", "琝"},
        // Two lead bytes are one character, so the backslash after them escapes the quote.
        {"{\"k\":\"\x81\x81\\\"x\"}", "k", "\x81\x81\"x"},
        // A quote is no trail byte: it ends the text, and the next member is read.
        {"{\"k\":\"a\x81\",\"m\":\"\xAC\x5C\"}", "k", "a\x81"},
        {"{\"k\":\"a\x81\",\"m\":\"\xAC\x5C\"}", "m", "琝"},
        {"{\"k\":\"\xFE\"}", "k", "\xFE"},
    };
    for (const auto& c : cases) {
        for (const repeated_members repeated :
             {repeated_members::last_counts, repeated_members::refused}) {
            Json::Value value;
            ASSERT_TRUE(parse_reply(c.reply, value, repeated)) << c.reply;
            ASSERT_TRUE(value.isMember(c.key)) << c.reply;
            EXPECT_EQ(value[c.key].asString(), c.text) << c.reply;
        }
    }
    // What is no JSON stays refused: a comment after such a character outside the strings, a
    // text left open because the backslash after such a character escapes its quote.
    for (const std::string& text :
         {std::string(R"({"k":"昞"} // x)"), std::string(R"({"k":"昞",/*x*/"m":"1"})"),
          std::string(R"({"k":"琝\"})")}) {
        Json::Value value("kept");
        EXPECT_FALSE(parse_reply(text, value)) << text;
        EXPECT_EQ(value.asString(), "kept") << text;
    }
}

// A member named twice keeps its last naming where the reply is only shown or listed, and makes
// the reply no answer where money moves: the first naming may be what the server meant.
TEST(ParseReply, AMemberNamedTwiceIsRefusedOnlyWhereAsked) {
    const std::string twice = R"({"jsontype":"0","jsoninfo":"x","jsontype":"1","HYH":"7"})";
    Json::Value value("kept");
    EXPECT_FALSE(parse_reply(twice, value, repeated_members::refused));
    EXPECT_EQ(value.asString(), "kept");
    ASSERT_TRUE(parse_reply(twice, value));
    EXPECT_EQ(value["jsontype"].asString(), "1");
    const std::string in_a_record = R"({"array":[{"HYH":"1","HYH":"7"}]})";
    EXPECT_FALSE(parse_reply(in_a_record, value, repeated_members::refused));
    ASSERT_TRUE(parse_reply(in_a_record, value));
    EXPECT_EQ(value["array"][0]["HYH"].asString(), "7");
}

TEST(ParseReply, RefusesTextThatIsNoJsonAndNestingTooDeepWithoutThrowing) {
    for (const std::string& text : {std::string("<html>502</html>"), std::string("{\"a\":"),
                                    std::string(), std::string(5000, '[')}) {
        Json::Value value("kept");
        bool ok = true;
        EXPECT_NO_THROW(ok = parse_reply(text, value)) << text.substr(0, 20);
        EXPECT_FALSE(ok) << text.substr(0, 20);
        EXPECT_EQ(value.asString(), "kept");
    }
}

struct member_case {
    const char* reply;
    bool readable;
    const char* text;
};

TEST(JsonMemberText, OnlyTextsNullsAndBooleansAreTexts) {
    const member_case cases[] = {
        {R"({"k":"abc"})", true, "abc"},
        {R"({"k":""})", true, ""},
        {R"({"k":null})", true, ""},
        {R"({"other":"x"})", true, ""},
        {R"({"k":true})", true, "true"},
        {R"({"k":false})", true, "false"},
        {R"({"k":5})", false, "untouched"},
        {R"({"k":-1.5})", false, "untouched"},
        {R"({"k":["a"]})", false, "untouched"},
        {R"({"k":{"a":"b"}})", false, "untouched"},
        {R"(["k"])", false, "untouched"},
        {R"("k")", false, "untouched"},
        {"7", false, "untouched"},
    };
    for (const member_case& c : cases) {
        std::string text = "untouched";
        EXPECT_EQ(json_member_text(parsed(c.reply), "k", text), c.readable) << c.reply;
        EXPECT_EQ(text, c.text) << c.reply;
    }
}

// The text a log line, a receipt or a form takes from a reply: a lead byte that ends it alone
// is closed, so the separator or bracket after it stays whole; a whole character stays.
TEST(ReplyText, ClosesALoneLeadByteAtTheEnd) {
    const struct {
        std::string reply;
        std::string text;
    } cases[] = {
        {"{\"k\":\"C1\x81\"}", "C1?"},
        {"{\"k\":\"\xFE\"}", "?"},
        {"{\"k\":\"C1\xBE\xDC\"}", "C1\xBE\xDC"},
        {"{\"k\":\"C1\"}", "C1"},
        {"{\"k\":5}", ""},
        {"{}", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reply_text(parsed(c.reply), "k"), c.text) << c.reply;
    }
}

struct check_case {
    std::string reply;
    bool success;
    std::string message;
};

TEST(CheckReply, RefusalsAndSessionEndsFailWithTheServerText) {
    const std::string info = std::string(R"("jsoninfo":")") + refused + "\"";
    const std::string refusal = R"({"jsontype":"0","jsoninfo":"refused)";
    const check_case cases[] = {
        {R"({"jsontype":"0",)" + info + "}", false, refused},
        {R"({"jsontype":"9999",)" + info + "}", false, refused},
        {R"({"jsontype":"9998",)" + info + "}", false, refused},
        // A refusal that names no reason says so in the client's own words.
        {R"({"jsontype":"0"})", false, no_reason},
        {R"({"jsontype":"0","jsoninfo":""})", false, no_reason},
        {R"({"jsontype":"9999","jsoninfo":null})", false, no_reason},
        // A lead byte alone at the end would take the next byte of the line it goes into.
        {refusal + "\x81\"}", false, "refused?"},
        {refusal + "\x81\x81\"}", false, "refused\x81\x81"},
        {R"({"jsontype":"1",)" + info + "}", true, "untouched"},
        {R"({"jsontype":"1","jsoninfo":5})", true, "untouched"},
        {R"({"jsontype":"00"})", true, "untouched"},
        {R"({"jsontype":"9998 "})", true, "untouched"},
        {R"({"jsontype":"0 ","jsoninfo":"x"})", true, "untouched"},
        {R"({"jsontype":"\t0","jsoninfo":"x"})", true, "untouched"},
        {"{" + info + "}", true, "untouched"},
        {"{}", true, "untouched"},
        {R"({"jsontype":null})", true, "untouched"},
    };
    for (const check_case& c : cases) {
        std::string message = "untouched";
        EXPECT_EQ(check_reply(parsed(c.reply), message), c.success) << c.reply;
        EXPECT_EQ(message, c.message) << c.reply;
    }
}

TEST(CheckReply, ANullReplyPasses) {
    std::string message = "untouched";
    EXPECT_TRUE(check_reply(Json::Value(), message));
    EXPECT_EQ(message, "untouched");
}

TEST(CheckReply, RepliesThatCannotBeReadFailWithTheUnreadableText) {
    ASSERT_EQ(REPLY_UNREADABLE_TEXT, unreadable);
    ASSERT_EQ(NO_REASON_GIVEN_TEXT, no_reason);
    const std::string cases[] = {
        R"(["jsontype","0"])",
        R"("0")",
        "0",
        R"({"jsontype":0,"jsoninfo":"x"})",
        R"({"jsontype":9999})",
        R"({"jsontype":["0"]})",
        R"({"jsontype":{"v":"0"}})",
        R"({"jsontype":"0","jsoninfo":12})",
        R"({"jsontype":"9999","jsoninfo":{"text":"x"}})",
    };
    for (const std::string& reply : cases) {
        std::string message = "untouched";
        bool ok = true;
        EXPECT_NO_THROW(ok = check_reply(parsed(reply), message)) << reply;
        EXPECT_FALSE(ok) << reply;
        EXPECT_EQ(message, unreadable) << reply;
    }
}

// A success's info is never read, so whatever it is leaves the success standing; a failure's
// info is the text the user reads, so it must be one.
TEST(IsAnswer, OnlyObjectsWhoseStatusAndAFailuresInfoAreTextsAreAnswers) {
    const std::pair<const char*, bool> cases[] = {
        {"{}", true},
        {R"({"jsontype":"1","HYH":"C1"})", true},
        {R"({"jsontype":"0","jsoninfo":"x"})", true},
        {R"({"jsoninfo":null,"array":[1]})", true},
        {R"({"jsontype":"1","jsoninfo":5})", true},
        {R"({"jsontype":"1","jsoninfo":["x"]})", true},
        {R"({"jsoninfo":{"a":"b"}})", true},
        {"[]", false},
        {R"("ok")", false},
        {"null", false},
        {"7", false},
        {R"({"jsontype":1})", false},
        {R"({"jsontype":"0","jsoninfo":5})", false},
        {R"({"jsontype":"9999","jsoninfo":["x"]})", false},
        {R"({"jsontype":"9998","jsoninfo":{"a":"b"}})", false},
    };
    for (const auto& [reply, answer] : cases) {
        EXPECT_EQ(is_answer(parsed(reply)), answer) << reply;
    }
}

struct money_case {
    const char* reply;
    const char* confirmation;
    bool answer;
};

// Where money moves the status must be a text, and a success must name what was done by a
// text that is not blank: anything else says nothing for certain.
TEST(IsMoneyAnswer, TheStatusAndTheConfirmationMustBeTextsThatAreNotBlank) {
    const money_case cases[] = {
        {R"({"jsontype":"1","HYH":"7"})", "HYH", true},
        {R"({"jsontype":"1","jsoninfo":5,"HYH":"7"})", "HYH", true},
        {R"({"jsontype":"0","jsoninfo":"x"})", "HYH", true},
        {R"({"jsontype":"0"})", "HYH", true},
        {R"({"jsontype":"9999","jsoninfo":"x"})", "GPLSH", true},
        {R"({"jsontype":"1"})", nullptr, true},
        {R"({"jsontype":"1","jsoninfo":5})", nullptr, true},
        {R"({"jsontype":"1","HYH":true})", "HYH", false},
        {R"({"jsontype":"1","HYH":7})", "HYH", false},
        {R"({"jsontype":"1","HYH":""})", "HYH", false},
        {R"({"jsontype":"1","HYH":null})", "HYH", false},
        {R"({"jsontype":"1"})", "HYH", false},
        {R"({"HYH":"7"})", "HYH", false},
        {"{}", nullptr, false},
        {R"({"jsontype":null})", nullptr, false},
        {R"({"jsontype":true})", nullptr, false},
        {R"({"jsontype":false})", nullptr, false},
        {R"({"jsontype":""})", nullptr, false},
        {R"({"jsontype":"0","jsoninfo":5})", nullptr, false},
        // A failure's code only once its blanks and control characters are trimmed is neither
        // the failure nor a success; a blank status or number says nothing either.
        {R"({"jsontype":"0 ","jsoninfo":"x"})", nullptr, false},
        {R"({"jsontype":"0 ","jsoninfo":"x"})", "HYH", false},
        {R"({"jsontype":" 9999","jsoninfo":"x"})", nullptr, false},
        {R"({"jsontype":"\t0","jsoninfo":"x","HYH":"7"})", "HYH", false},
        {R"({"jsontype":"9998\r\n"})", nullptr, false},
        {R"({"jsontype":"0\u0000"})", nullptr, false},
        {R"({"jsontype":" "})", nullptr, false},
        {R"({"jsontype":"\t\n"})", nullptr, false},
        {R"({"jsontype":"1","HYH":" "})", "HYH", false},
        {R"({"jsontype":"1","HYH":"\t \u0000"})", "HYH", false},
        // Other statuses read as the one test reads them: anything but a failure is a success.
        {R"({"jsontype":"1 ","HYH":"7"})", "HYH", true},
        {R"({"jsontype":"00"})", nullptr, true},
        {R"({"jsontype":"0 0","jsoninfo":"x"})", nullptr, true},
        {R"({"jsontype":"1","HYH":" 7 "})", "HYH", true},
        {"[]", nullptr, false},
        {"null", nullptr, false},
    };
    for (const money_case& c : cases) {
        EXPECT_EQ(is_money_answer(parsed(c.reply), c.confirmation), c.answer)
            << c.reply << " " << (c.confirmation != nullptr ? c.confirmation : "-");
    }
}

// The records of a list are its objects, in order; an element of any other kind is no record.
TEST(ReplyRecords, OnlyObjectsAreRecordsAndAnyOtherElementIsUnreadable) {
    struct list_case {
        const char* reply;
        std::vector<std::string> records;  // their "K" members, in order
        bool unreadable;
    };
    const list_case cases[] = {
        {R"({"array":[{"K":"1"},{"K":"2"}]})", {"1", "2"}, false},
        {R"({"array":[]})", {}, false},
        {R"({"array":["P010",{"K":"2"}]})", {"2"}, true},
        {R"({"array":[{"K":"1"},7]})", {"1"}, true},
        {R"({"array":[["P010"],{"K":"2"}]})", {"2"}, true},
        {R"({"array":[true,false]})", {}, true},
        {R"({"array":[null,{"K":"2"}]})", {"2"}, true},
        {R"({"array":"P010"})", {}, false},
        {R"({"array":{"K":"1"}})", {}, false},
        {R"({"jsontype":"1"})", {}, false},
        {R"(["P010"])", {}, false},
        {"null", {}, false},
    };
    for (const list_case& c : cases) {
        const Json::Value reply = parsed(c.reply);
        list_records list;
        EXPECT_NO_THROW(list = reply_records(reply)) << c.reply;
        std::vector<std::string> keys;
        for (const Json::Value* record : list.records) {
            keys.push_back((*record)["K"].asString());
        }
        EXPECT_EQ(keys, c.records) << c.reply;
        EXPECT_EQ(list.unreadable, c.unreadable) << c.reply;
    }
}

TEST(ReplyToMap, EveryMemberBecomesItsText) {
    std::map<std::string, std::string> members{{"stale", "x"}};
    ASSERT_TRUE(reply_to_map(R"({"b":"2","a":"1","n":null,"t":true})", members));
    const std::map<std::string, std::string> expected{
        {"a", "1"}, {"b", "2"}, {"n", ""}, {"t", "true"}};
    EXPECT_EQ(members, expected);
}

TEST(ReplyToMap, EmptyObjectAndNullGiveAnEmptyMap) {
    for (const char* text : {"{}", "null"}) {
        std::map<std::string, std::string> members{{"stale", "x"}};
        EXPECT_TRUE(reply_to_map(text, members)) << text;
        EXPECT_TRUE(members.empty()) << text;
    }
}

TEST(ReplyToMap, RefusesNonObjectsAndMembersThatAreNoTexts) {
    for (const char* text :
         {R"({"a":"1","b":2})", R"({"a":"1","b":[]})", R"({"a":{"c":"1"}})", R"(["a"])", R"("a")",
          "3", "not json", "", R"({"a":"1"} {"a":"2"})", R"({"a":"1"} // x)"}) {
        std::map<std::string, std::string> members{{"stale", "x"}};
        bool ok = true;
        EXPECT_NO_THROW(ok = reply_to_map(text, members)) << text;
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(members.empty()) << text;
    }
}

}  // namespace
