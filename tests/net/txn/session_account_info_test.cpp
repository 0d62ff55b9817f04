#include "qrx_client/net/txn/session_account_info.h"

#include "tests/net/http/exchange_helpers.h"

#include <json/reader.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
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
    unknown_accounts unknown;
    ASSERT_EQ(fund_records_from_reply(json(R"({"jsontype":"1","array":[
            {"BZ":"CNY","CYE":"1000.5","KZCYE":"800","HYE":"20","KZHYE":"10","WRZZQLI":"-1.25",
             "CHZT":"D","HHZT":"X","QKJE":"3","KHJB":"B","KHSQJF":"77","BL":"50"},
            {"BZ":"USD","CYE":"","HYE":"-12.5","CHZT":"N","KHJB":"Z"},
            {"BZ":"CNY","CYE":"1"}]})"),
                                      records, unknown),
              fund_reply::records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(unknown.empty());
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
    EXPECT_TRUE(std::isnan(cny.available_funds)) << "the account panel has not told it yet";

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
    std::size_t unknown = 0;
};

class FundReplyKinds : public testing::TestWithParam<reply_case> {};

// The caller keeps the session's funds for a reply without "array" and replaces them, with
// nothing if need be, for one that has it; the two must not look alike.
TEST_P(FundReplyKinds, TellsAnEmptyArrayFromNoArrayAndFromAnUnreadableOne) {
    const reply_case& c = GetParam();
    fund_record_map records{{"CNY", {}}, {"USD", {}}, {"EUR", {}}};
    unknown_accounts unknown{"GBP"};
    EXPECT_EQ(fund_records_from_reply(json(c.reply), records, unknown), c.expected);
    EXPECT_EQ(records.size(), c.records);
    EXPECT_EQ(unknown.size(), c.unknown);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FundReplyKinds,
    testing::Values(
        reply_case{"NoArray", R"({"jsontype":"1"})", fund_reply::no_array, 0},
        reply_case{"NullReply", "null", fund_reply::no_array, 0},
        reply_case{"EmptyArray", R"({"jsontype":"1","array":[]})", fund_reply::records, 0},
        reply_case{"NullArray", R"({"array":null})", fund_reply::records, 0},
        reply_case{"OneRecord", R"({"array":[{"BZ":"USD"}]})", fund_reply::records, 1},
        reply_case{"NumberMember", R"({"array":[{"BZ":"CNY","CYE":12.5}]})", fund_reply::records, 0,
                   1},
        reply_case{"TextElement", R"({"array":["CNY"]})", fund_reply::unreadable, 0},
        reply_case{"TextElementAfterAnUnknownOne", R"({"array":[{"BZ":"CNY","CYE":1},"USD"]})",
                   fund_reply::unreadable, 0},
        reply_case{"ObjectForArray", R"({"array":{"BZ":"CNY"}})", fund_reply::unreadable, 0},
        reply_case{"NumberLeverage", R"({"array":[{"BZ":"CNY","BL":5},{"BZ":"USD"}]})",
                   fund_reply::records, 1, 1},
        reply_case{"ListReply", R"([{"BZ":"CNY"}])", fund_reply::unreadable, 0}),
    case_name());

// A record the panels and the instant-open dialog compute with must hold figures: an element
// that does not leaves its account's figures unknown, and the other accounts are read; a blank
// or absent figure reads as 0, padding and a leading "+" are read past, and a negative balance,
// debt or interest is kept. An element whose currency is no currency code is left out, and the
// others stay.
TEST(FundRecords, AFigureThatIsNoFigureLeavesOnlyItsAccountUnknown) {
    enum cny_reads { as_record, as_unknown, left_out };
    struct member_case {
        const char* member;
        const char* value;
        cny_reads cny;
    };
    const member_case cases[] = {
        {"BL", "-20", as_unknown},
        {"BL", "-0", as_unknown},
        {"BL", "1e309", as_unknown},
        {"BL", "abc", as_unknown},
        {"BL", "2147483648", as_unknown},
        {"BL", "+-5", as_unknown},
        {"BL", "0", as_record},
        {"BL", "", as_record},
        {"BL", "100", as_record},
        {"BL", "+5", as_record},
        {"BL", " 7 ", as_record},
        {"BL", "10.00", as_record},
        {"BL", " 0.00", as_record},
        {"BL", "2147483647.9", as_record},
        {"CYE", "1e309", as_unknown},
        {"CYE", "nan", as_unknown},
        {"CYE", "abc", as_unknown},
        {"HYE", "inf", as_unknown},
        {"KZCYE", "1e3", as_unknown},
        {"QKJE", "0x10", as_unknown},
        {"CYE", " 0.00", as_record},
        {"WRZZQLI", " 1", as_record},
        {"KZHYE", "+12.5 ", as_record},
        {"HYE", "   ", as_record},
        {"CYE", "-5000.00", as_record},
        {"QKJE", "-1.5", as_record},
        {"WRZZQLI", "", as_record},
        {"KHSQJF", "", as_record},
        {"BZ", "", left_out},
        {"BZ", "C", left_out},
        {"BZ", "01", left_out},
        {"BZ", " CNY", left_out},
    };
    for (const member_case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + "=\"" + c.value + "\"");
        Json::Value reply = json(R"({"array":[{"BZ":"CNY","CYE":"100","HYE":"0","BL":"10"},
                                              {"BZ":"USD","CYE":"5"}]})");
        reply["array"][0][c.member] = c.value;
        fund_record_map records;
        unknown_accounts unknown;
        EXPECT_EQ(fund_records_from_reply(reply, records, unknown), fund_reply::records);
        EXPECT_EQ(records.count("CNY"), c.cny == as_record ? 1u : 0u);
        EXPECT_EQ(unknown, c.cny == as_unknown ? unknown_accounts{"CNY"} : unknown_accounts{});
        // The element unknown or left out takes no other along.
        ASSERT_EQ(records.count("USD"), 1u);
        EXPECT_EQ(records.at("USD").cash_balance, 5);
    }
    Json::Value overdrawn = json(R"({"array":[{"BZ":"CNY","CYE":"-5000.00","BL":"10"}]})");
    fund_record_map records;
    unknown_accounts unknown;
    ASSERT_EQ(fund_records_from_reply(overdrawn, records, unknown), fund_reply::records);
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
        unknown_accounts unknown;
        ASSERT_EQ(fund_records_from_reply(reply, records, unknown), fund_reply::records);
        EXPECT_EQ(records.at("CNY").leverage, leverage);
    }
}

// The numbers the padded, "+"-led and zero texts stand for.
TEST(FundRecords, PaddedAndSignedFiguresReadAsTheirNumbers) {
    fund_record_map records;
    unknown_accounts unknown;
    ASSERT_EQ(fund_records_from_reply(json(R"({"array":[
            {"BZ":"01","CYE":"abc","BL":"-1"},
            {"BZ":"CNY","CYE":" 0.00","KZCYE":"+1500.25","HYE":" -3.5 ","BL":"+5"},
            {"BZ":"USD","CYE":"300","BL":"0"}]})"),
                                      records, unknown),
              fund_reply::records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records.at("CNY").cash_balance, 0);
    EXPECT_EQ(records.at("CNY").cash_transferable, 1500.25);
    EXPECT_EQ(records.at("CNY").exchange_balance, -3.5);
    EXPECT_EQ(records.at("CNY").leverage, 5);
    EXPECT_EQ(records.at("USD").cash_balance, 300);
    EXPECT_EQ(records.at("USD").leverage, 0);
}

// The first element of a currency stands, whether it can be read or not: a later one of the
// same currency neither replaces the record nor makes its figures known.
TEST(FundRecords, TheFirstElementOfACurrencyStandsReadOrUnknown) {
    fund_record_map records;
    unknown_accounts unknown;
    ASSERT_EQ(fund_records_from_reply(json(R"({"array":[
            {"BZ":"USD","CYE":"abc"},
            {"BZ":"CNY","CYE":"10"},
            {"BZ":"USD","CYE":"300"},
            {"BZ":"CNY","CYE":"1e309"}]})"),
                                      records, unknown),
              fund_reply::records);
    EXPECT_EQ(unknown, unknown_accounts{"USD"});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records.at("CNY").cash_balance, 10);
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

// An account whose element could not be read is unknown, not absent, until the next set of
// records; a reply that could not be read at all leaves every account unknown.
TEST(FundBook, TellsUnknownAccountsFromAbsentOnes) {
    fund_book book;
    book.replace({{"CNY", {}}}, {"USD"});
    EXPECT_FALSE(book.is_unknown("CNY"));
    EXPECT_TRUE(book.is_unknown("USD"));
    EXPECT_FALSE(book.find("USD"));
    EXPECT_FALSE(book.is_unknown("EUR"));
    book.set_unreadable();
    EXPECT_TRUE(book.is_unknown("CNY"));
    EXPECT_TRUE(book.is_unknown("EUR"));
    EXPECT_TRUE(book.snapshot().empty());
    book.replace({{"USD", {}}});
    EXPECT_FALSE(book.is_unknown("CNY"));
    EXPECT_FALSE(book.is_unknown("USD"));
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
