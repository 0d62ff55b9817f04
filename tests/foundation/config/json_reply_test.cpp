#include "qrx_client/foundation/config/json_reply.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// 拒绝 and 数据解析异常！ in GBK.
constexpr char refused[] = "\xBE\xDC\xBE\xF8";
constexpr char unreadable[] = "\xCA\xFD\xBE\xDD\xBD\xE2\xCE\xF6\xD2\xEC\xB3\xA3\xA3\xA1";

Json::Value parsed(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(parse_reply(text, value)) << text;
    return value;
}

TEST(ParseReply, ReadsObjectsWithCommentsAndServerBytes) {
    Json::Value value;
    ASSERT_TRUE(
        parse_reply(std::string("// reply\n{\"jsoninfo\": /* why */ \"") + refused + "\"}", value));
    EXPECT_EQ(value["jsoninfo"].asString(), refused);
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
        {R"({"jsontype":"0"})", false, ""},
        // A lead byte alone at the end would take the next byte of the line it goes into.
        {refusal + "\x81\"}", false, "refused?"},
        {refusal + "\x81\x81\"}", false, "refused\x81\x81"},
        {R"({"jsontype":"1",)" + info + "}", true, "untouched"},
        {R"({"jsontype":"00"})", true, "untouched"},
        {R"({"jsontype":"9998 "})", true, "untouched"},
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

TEST(IsAnswer, OnlyObjectsWhoseStatusAndInfoAreTextsAreAnswers) {
    const std::pair<const char*, bool> cases[] = {
        {"{}", true},
        {R"({"jsontype":"1","HYH":"C1"})", true},
        {R"({"jsontype":"0","jsoninfo":"x"})", true},
        {R"({"jsoninfo":null,"array":[1]})", true},
        {"[]", false},
        {R"("ok")", false},
        {"null", false},
        {"7", false},
        {R"({"jsontype":1})", false},
        {R"({"jsontype":"0","jsoninfo":5})", false},
        {R"({"jsontype":"1","jsoninfo":["x"]})", false},
    };
    for (const auto& [reply, answer] : cases) {
        EXPECT_EQ(is_answer(parsed(reply)), answer) << reply;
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
    for (const char* text : {R"({"a":"1","b":2})", R"({"a":"1","b":[]})", R"({"a":{"c":"1"}})",
                             R"(["a"])", R"("a")", "3", "not json", ""}) {
        std::map<std::string, std::string> members{{"stale", "x"}};
        bool ok = true;
        EXPECT_NO_THROW(ok = reply_to_map(text, members)) << text;
        EXPECT_FALSE(ok) << text;
        EXPECT_TRUE(members.empty()) << text;
    }
}

}  // namespace
