/*
 * Pins the text of the subscription request and the rules on login numbers. The exact-match test
 * shows the session id is the login number followed by the decimal time. The request is compared
 * byte for byte, so any change to parameter order, header order, spacing or line ends fails it.
 * The parameterised cases accept only non-empty runs of ASCII letters and digits.
 */
#include "qrx_client/net/push/subscription_request.h"

#include "tests/net/http/exchange_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(SubscriptionRequest, IsExactForAKnownSessionIdentifier) {
    const std::string id = subscription_session_id("8880001", 1700000000);
    EXPECT_EQ(id, "88800011700000000");
    // The validStr value is fixed for this session id, so the id and the request are tested
    // together.
    EXPECT_EQ(subscription_request(id, "quote.example.test"),
              "GET /korvane?sessionId=88800011700000000"
              "&validStr=acae86ecec929633807259349cf8d019"
              "&product=2&clientProtocol=HTTP_MSG&register=topic,all|cctxv,1 HTTP/1.1\r\n"
              "Host: quote.example.test\r\n"
              "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.3) "
              "Gecko/20100401 Firefox/3.6.3\r\n"
              "Connection:close\r\n"
              "\r\n");
}

TEST(SubscriptionRequest, NegativeTimeIsWrittenWithItsSign) {
    EXPECT_EQ(subscription_session_id("A1", -5), "A1-5");
}

// A 2000-byte host makes the request longer than its buffer, and the result is exactly
// SUBSCRIPTION_MAX_LENGTH bytes.
TEST(SubscriptionRequest, IsCutToItsBuffer) {
    const std::string request = subscription_request("1", std::string(2000, 'h'));
    EXPECT_EQ(request.size(), SUBSCRIPTION_MAX_LENGTH);
}

struct login_case {
    const char* name;
    std::string login_no;
    bool accepted;
};

class SubscriptionLoginNo : public testing::TestWithParam<login_case> {};

TEST_P(SubscriptionLoginNo, OnlyLettersAndDigitsGoIntoTheRequestLine) {
    EXPECT_EQ(is_subscription_login_no(GetParam().login_no), GetParam().accepted);
}

// The rejected cases cover empty text, a blank, a line break that would add a header, a '&' that
// would add a parameter, and bytes above 127.
INSTANTIATE_TEST_SUITE_P(Values, SubscriptionLoginNo,
                         testing::Values(login_case{"Digits", "8880001", true},
                                         login_case{"LettersAndDigits", "Ab12", true},
                                         login_case{"Empty", "", false},
                                         login_case{"Blank", "888 0001", false},
                                         login_case{"LineBreak", "8880001\r\nX-Evil: 1", false},
                                         login_case{"QuerySeparator", "8880001&product=9", false},
                                         login_case{"NonAscii", "888\xB0\xA1", false}),
                         case_name());

}  // namespace
