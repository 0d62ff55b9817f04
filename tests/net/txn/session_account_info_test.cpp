#include "qrx_client/net/txn/session_account_info.h"

#include "tests/net/http/exchange_helpers.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

Json::Value json(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value));
    return value;
}

TEST(FundRecords, ReadEveryKeyOfTheAccountReply) {
    fund_record_map records;
    ASSERT_EQ(fund_records_from_reply(json(R"({"jsontype":"1","array":[
            {"BZ":"CNY","CYE":"1000.5","KZCYE":"800","HYE":"20","KZHYE":"10","WRZZQLI":"-1.25",
             "CHZT":"D","HHZT":"X","QKJE":"3","KHJB":"B","KHSQJF":"77","BL":"50"},
            {"BZ":"USD","CYE":"","HYE":"-12.5","CHZT":"N","KHJB":"Z"},
            {"BZ":"CNY","CYE":"1"}]})"),
                                      records),
              fund_reply::records);
    ASSERT_EQ(records.size(), 2u);
    const account_fund_record& cny = records.at("CNY");
    EXPECT_EQ(cny.cash_balance, 1000.5);  // the first record of a currency stays
    EXPECT_EQ(cny.cash_transferable, 800);
    EXPECT_EQ(cny.exchange_balance, 20);
    EXPECT_EQ(cny.exchange_transferable, 10);
    EXPECT_EQ(cny.unposted_interest, -1.25);
    EXPECT_EQ(cny.cash_status, std::string("\xcf\xfa\xbb\xa7") /* 销户 */);
    EXPECT_EQ(cny.exchange_status, "X");
    EXPECT_EQ(cny.debt_amount, 3);
    EXPECT_EQ(cny.customer_level, std::string("\xd6\xc1\xd7\xf0\xbf\xcd\xbb\xa7") /* 至尊客户 */);
    EXPECT_EQ(cny.previous_points, "77");
    EXPECT_EQ(cny.leverage, 50);
    EXPECT_EQ(cny.available_funds, 0);

    const account_fund_record& usd = records.at("USD");
    EXPECT_EQ(usd.cash_balance, 0);          // blank
    EXPECT_EQ(usd.exchange_balance, -12.5);  // an overdrawn account
    EXPECT_EQ(usd.debt_amount, 0);           // out
    EXPECT_EQ(usd.cash_status, std::string("\xd5\xfd\xb3\xa3") /* 正常 */);
    EXPECT_EQ(usd.customer_level, "Z");
    EXPECT_EQ(usd.leverage, 0);  // no "BL"
}

struct reply_case {
    const char* name;
    const char* reply;
    fund_reply expected;
    std::size_t records;
};

class FundReplyKinds : public testing::TestWithParam<reply_case> {};

// The caller keeps the session's funds for a reply without "array" and replaces them, with
// nothing if need be, for one that has it; the two must not look alike.
TEST_P(FundReplyKinds, TellsAnEmptyArrayFromNoArrayAndFromAnUnreadableOne) {
    const reply_case& c = GetParam();
    fund_record_map records{{"CNY", {}}, {"USD", {}}, {"EUR", {}}};
    EXPECT_EQ(fund_records_from_reply(json(c.reply), records), c.expected);
    EXPECT_EQ(records.size(), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FundReplyKinds,
    testing::Values(
        reply_case{"NoArray", R"({"jsontype":"1"})", fund_reply::no_array, 0},
        reply_case{"NullReply", "null", fund_reply::no_array, 0},
        reply_case{"EmptyArray", R"({"jsontype":"1","array":[]})", fund_reply::records, 0},
        reply_case{"NullArray", R"({"array":null})", fund_reply::records, 0},
        reply_case{"OneRecord", R"({"array":[{"BZ":"USD"}]})", fund_reply::records, 1},
        reply_case{"NumberMember", R"({"array":[{"BZ":"CNY","CYE":12.5}]})", fund_reply::unreadable,
                   0},
        reply_case{"TextElement", R"({"array":["CNY"]})", fund_reply::unreadable, 0},
        reply_case{"ObjectForArray", R"({"array":{"BZ":"CNY"}})", fund_reply::unreadable, 0},
        reply_case{"NumberLeverage", R"({"array":[{"BZ":"CNY","BL":5}]})", fund_reply::unreadable,
                   0},
        reply_case{"ListReply", R"([{"BZ":"CNY"}])", fund_reply::unreadable, 0}),
    case_name());

// A record the panels and the instant-open dialog compute with must hold figures: one that
// does not makes the whole reply unreadable; a blank or absent figure reads as 0, padding and a
// leading "+" are read past, and a negative balance, debt or interest is kept. An element
// whose currency is no currency code is left out, and the others stay.
TEST(FundRecords, AFigureThatIsNoFigureMakesTheReplyUnreadable) {
    constexpr int unreadable = -1;
    struct member_case {
        const char* member;
        const char* value;
        int records;  // or unreadable
    };
    const member_case cases[] = {
        {"BL", "-20", unreadable},
        {"BL", "-0", unreadable},
        {"BL", "1e309", unreadable},
        {"BL", "abc", unreadable},
        {"BL", "2147483648", unreadable},
        {"BL", "+-5", unreadable},
        {"BL", "0", 2},
        {"BL", "", 2},
        {"BL", "100", 2},
        {"BL", "+5", 2},
        {"BL", " 7 ", 2},
        {"BL", "10.00", 2},
        {"BL", " 0.00", 2},
        {"BL", "2147483647.9", 2},
        {"CYE", "1e309", unreadable},
        {"CYE", "nan", unreadable},
        {"CYE", "abc", unreadable},
        {"HYE", "inf", unreadable},
        {"KZCYE", "1e3", unreadable},
        {"QKJE", "0x10", unreadable},
        {"CYE", " 0.00", 2},
        {"WRZZQLI", " 1", 2},
        {"KZHYE", "+12.5 ", 2},
        {"HYE", "   ", 2},
        {"CYE", "-5000.00", 2},
        {"QKJE", "-1.5", 2},
        {"WRZZQLI", "", 2},
        {"KHSQJF", "", 2},
        {"BZ", "", 1},
        {"BZ", "C", 1},
        {"BZ", "01", 1},
        {"BZ", " CNY", 1},
    };
    for (const member_case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "=\"" + c.value + "\"");
        Json::Value reply = json(R"({"array":[{"BZ":"CNY","CYE":"100","HYE":"0","BL":"10"},
                                              {"BZ":"USD","CYE":"5"}]})");
        reply["array"][0][c.member] = c.value;
        fund_record_map records;
        EXPECT_EQ(fund_records_from_reply(reply, records),
                  c.records == unreadable ? fund_reply::unreadable : fund_reply::records);
        EXPECT_EQ(records.size(), static_cast<std::size_t>(std::max(c.records, 0)));
        if (c.records == 1) {
            EXPECT_EQ(records.count("USD"), 1u);  // the element left out takes no other along
        }
    }
    Json::Value overdrawn = json(R"({"array":[{"BZ":"CNY","CYE":"-5000.00","BL":"10"}]})");
    fund_record_map records;
    ASSERT_EQ(fund_records_from_reply(overdrawn, records), fund_reply::records);
    EXPECT_EQ(records.at("CNY").cash_balance, -5000);
    EXPECT_EQ(records.at("CNY").leverage, 10);
}

// A leverage is the whole number its text starts with: a bank that writes it with decimals
// keeps its leverage, and one written "0.00" is none.
TEST(FundRecords, ALeverageReadsAsTheWholeNumberItStartsWith) {
    const std::pair<const char*, int> cases[] = {
        {"10.00", 10}, {" 0.00", 0}, {"1.5", 1}, {"+5", 5}, {"0", 0}, {"2147483647", 2147483647},
    };
    for (const auto& [text, leverage] : cases) {
        SCOPED_TRACE(text);
        Json::Value reply = json(R"({"array":[{"BZ":"CNY","CYE":"100"}]})");
        reply["array"][0]["BL"] = text;
        fund_record_map records;
        ASSERT_EQ(fund_records_from_reply(reply, records), fund_reply::records);
        EXPECT_EQ(records.at("CNY").leverage, leverage);
    }
}

// The numbers the padded, "+"-led and zero texts stand for.
TEST(FundRecords, PaddedAndSignedFiguresReadAsTheirNumbers) {
    fund_record_map records;
    ASSERT_EQ(fund_records_from_reply(json(R"({"array":[
            {"BZ":"01","CYE":"abc","BL":"-1"},
            {"BZ":"CNY","CYE":" 0.00","KZCYE":"+1500.25","HYE":" -3.5 ","BL":"+5"},
            {"BZ":"USD","CYE":"300","BL":"0"}]})"),
                                      records),
              fund_reply::records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.at("CNY").cash_balance, 0);
    EXPECT_EQ(records.at("CNY").cash_transferable, 1500.25);
    EXPECT_EQ(records.at("CNY").exchange_balance, -3.5);
    EXPECT_EQ(records.at("CNY").leverage, 5);
    EXPECT_EQ(records.at("USD").cash_balance, 300);
    EXPECT_EQ(records.at("USD").leverage, 0);
}

TEST(FundBook, HandsOutCopiesAndKeepsThePanelFigure) {
    fund_book book;
    EXPECT_FALSE(book.find("CNY"));
    EXPECT_FALSE(book.set_available_funds("CNY", 5));
    account_fund_record cny;
    cny.leverage = 10;
    book.replace({{"CNY", cny}});
    ASSERT_TRUE(book.set_available_funds("CNY", 1234.5));
    const auto found = book.find("CNY");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->leverage, 10);
    EXPECT_EQ(found->available_funds, 1234.5);
    book.replace({{"USD", {}}});
    EXPECT_FALSE(book.find("CNY"));
    EXPECT_EQ(book.snapshot().size(), 1u);
}

// Readers on several threads while one thread replaces the records and another writes the
// panel figure: every copy a reader gets is one whole set (run under ThreadSanitizer too).
TEST(FundBook, ReadersSeeWholeSetsWhileAWriterReplacesThem) {
    fund_book book;
    auto set_of = [](int generation) {
        fund_record_map records;
        for (const char* currency : {"CNY", "USD"}) {
            account_fund_record record;
            record.leverage = generation;
            record.customer_level = std::string(static_cast<std::size_t>(generation % 7 + 1), 'A');
            records.emplace(currency, record);
        }
        return records;
    };
    book.replace(set_of(0));
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (writing) {
                const fund_record_map all = book.snapshot();
                if (all.size() != 2 || all.at("CNY").leverage != all.at("USD").leverage) {
                    ++torn;
                }
                if (const auto cny = book.find("CNY");
                    !cny ||
                    cny->customer_level.size() != static_cast<std::size_t>(cny->leverage % 7 + 1)) {
                    ++torn;
                }
            }
        });
    }
    std::thread panel([&] {
        while (writing) {
            book.set_available_funds("USD", 1.5);
        }
    });
    for (int generation = 1; generation <= 2000; ++generation) {
        book.replace(set_of(generation));
    }
    writing = false;
    for (std::thread& reader : readers) {
        reader.join();
    }
    panel.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(book.find("USD")->leverage, 2000);
}

}  // namespace
