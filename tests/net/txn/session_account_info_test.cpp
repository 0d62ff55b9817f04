#include "qrx_client/net/txn/session_account_info.h"

#include "tests/net/http/exchange_helpers.h"

#include <json/reader.h>

#include <gtest/gtest.h>

namespace {

Json::Value json(const std::string& text) {
    Json::Value value;
    Json::Reader reader;
    EXPECT_TRUE(reader.parse(text, value));
    return value;
}

TEST(FundRecords, ReadEveryKeyOfTheAccountReply) {
    fund_record_map records;
    ASSERT_TRUE(fund_records_from_reply(json(R"({"jsontype":"1","array":[
            {"BZ":"CNY","CYE":"1000.5","KZCYE":"800","HYE":"20","KZHYE":"10","WRZZQLI":"-1.25",
             "CHZT":"D","HHZT":"X","QKJE":"3","KHJB":"B","KHSQJF":"77","BL":"50"},
            {"BZ":"USD","CYE":"abc","CHZT":"N","KHJB":"Z"},
            {"BZ":"CNY","CYE":"1"}]})"),
                                        records));
    ASSERT_EQ(records.size(), 2u);
    const account_fund_record& cny = records.at("CNY");
    EXPECT_EQ(cny.cash_balance, 1000.5);  // the first record of a currency stays
    EXPECT_EQ(cny.cash_transferable, 800);
    EXPECT_EQ(cny.exchange_balance, 20);
    EXPECT_EQ(cny.exchange_transferable, 10);
    EXPECT_EQ(cny.unposted_interest, -1.25);
    EXPECT_EQ(cny.cash_status, gbk(u8"销户"));
    EXPECT_EQ(cny.exchange_status, "X");
    EXPECT_EQ(cny.debt_amount, 3);
    EXPECT_EQ(cny.customer_level, gbk(u8"至尊客户"));
    EXPECT_EQ(cny.previous_points, "77");
    EXPECT_EQ(cny.leverage, 50);
    EXPECT_EQ(cny.available_funds, 0);

    const account_fund_record& usd = records.at("USD");
    EXPECT_EQ(usd.cash_balance, 0);  // no number
    EXPECT_EQ(usd.cash_status, gbk(u8"正常"));
    EXPECT_EQ(usd.customer_level, "Z");
    EXPECT_EQ(usd.leverage, 0);  // no "BL"
}

TEST(FundRecords, RefuseAReplyTheyCannotRead) {
    fund_record_map records{{"CNY", {}}};
    EXPECT_FALSE(fund_records_from_reply(json(R"({"array":[{"BZ":"CNY","CYE":12.5}]})"), records));
    EXPECT_TRUE(records.empty());
    EXPECT_FALSE(fund_records_from_reply(json(R"({"array":["CNY"]})"), records));
    EXPECT_FALSE(fund_records_from_reply(json(R"({"array":{"BZ":"CNY"}})"), records));
    EXPECT_FALSE(fund_records_from_reply(json(R"({"array":[{"BZ":"CNY","BL":5}]})"), records));
    EXPECT_TRUE(fund_records_from_reply(json(R"({"jsontype":"1"})"), records));
    EXPECT_TRUE(records.empty());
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

}  // namespace
