// The printed delivery receipts as text: fitting a cell to its column in GBK bytes, the
// pick-up lines, both printouts' line lists for fixture replies, the body font's height, and
// the records of an application's reply with the contract and product cells read from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qrx_client/queries/delivery/delivery_lists.h"
#include "qrx_client/queries/delivery/delivery_printout.h"

namespace {

std::string spaces(std::size_t n) { return std::string(n, ' '); }

TEST(FitColumn, PadsOrCutsByAlignment) {
    struct fit_case {
        std::string text;
        int width;
        bool right;
        std::string expected;
    };
    const std::vector<fit_case> cases = {
        {"abc", 5, true, "  abc"},
        {"abc", 5, false, "abc  "},
        {"abcdef", 4, true, "cdef"},
        {"abcdef", 4, false, "abcd"},
        {"abc", 3, true, "abc"},
        {"", 2, false, "  "},
        {"abc", 0, true, ""},
        // A Chinese character counts two bytes.
        {"金条", 6, true, "  金条"},
        {"金条", 6, false, "金条  "},
        {"金条", 4, true, "金条"},
    };
    for (const fit_case& c : cases) {
        EXPECT_EQ(fit_column(c.text, c.width, c.right), c.expected)
            << c.text << " " << c.width << " " << c.right;
    }
}

// A cut through a double-byte character leaves a space for its half, never half a character.
TEST(FitColumn, ACutThroughAChineseCharacterLeavesASpace) {
    EXPECT_EQ(fit_column("金条", 3, true), " 条");
    EXPECT_EQ(fit_column("金条", 3, false), "金 ");
    EXPECT_EQ(fit_column("a金条", 4, true), "金条");
    EXPECT_EQ(fit_column("a金条", 4, false), "a金 ");
    EXPECT_EQ(fit_column("a金条", 3, false), "a金");
    EXPECT_EQ(fit_column("a金条b", 4, true), " 条b");
    EXPECT_EQ(fit_column("金", 1, false), " ");
    // A long contract number loses its beginning in the 9-byte column.
    EXPECT_EQ(fit_column("HY2026121400001", 9, true), "121400001");
}

TEST(PickupLines, ThreeColumnsAsWideAsTheLongerPartPlusOne) {
    const pickup_texts pickup{"张三",
                              "13800000000",
                              "身份证",
                              "110101199001011234",
                              "北京分行",
                              "010-66000001",
                              "北京市西城区金融大街1号"};
    const std::array<std::string, 2> lines = pickup_lines(pickup);
    // 提货人姓名：张三 (16) vs 提货网点：北京分行 (18): 19; 提货人联系电话：13800000000 (27) vs
    // 提货网点联系电话：010-66000001 (30): 31; 证件类型：身份证 (16) vs the address (33): 34.
    EXPECT_EQ(lines[0], "提货人姓名：张三" + spaces(3) + "提货人联系电话：13800000000" + spaces(4) +
                            "证件类型：身份证" + spaces(18) + "证件号码：110101199001011234");
    EXPECT_EQ(lines[1], "提货网点：北京分行" + spaces(1) + "提货网点联系电话：010-66000001" +
                            spaces(1) + "提货地址：北京市西城区金融大街1号");
}

// The first pick-up line sets the body's height: 70 up to 130 bytes, 5 less for every started
// 10 bytes beyond, never under 5.
TEST(PrintoutBodyHeight, FollowsTheFirstPickupLinesLength) {
    const std::vector<std::pair<std::size_t, int>> cases = {
        {0, 70},   {130, 70}, {131, 65}, {135, 65}, {139, 65}, {140, 60},
        {149, 60}, {250, 5},  {259, 5},  {260, 5},  {300, 5},  {1000, 5}};
    for (const auto& [length, height] : cases) {
        EXPECT_EQ(printout_body_height(std::string(length, 'x')), height) << length;
    }
}

const std::vector<printout_row> fixture_contracts = {
    {"2026-12-01 10:00:00", "HY001", "1000", "280.50", "281.00"},
    {"2026-12-02 11:30:00", "HY2026121400002", "2000", "279.25", "281.00"},
};
const std::vector<printout_row> fixture_products = {
    {"禾悦宝金条100克", "100", "281.00", "8.00", "20", "5780.00", "2000"},
    {"金条", "50", "281.00", "10.00", "2", "29100.00", "100"},
};
const pickup_texts fixture_pickup{"李四",
                                  "13900000000",
                                  "身份证",
                                  "110101199001011234",
                                  "澜石银行北京分行营业部",
                                  "010-66000001",
                                  "北京市西城区金融大街1号"};

std::vector<std::string> expected_contract_lines() {
    return {
        spaces(11) + "开仓时间 " + spaces(3) + "合约号 " + spaces(6) + "合约重量（克） " +
            spaces(12) + "开仓价格 " + spaces(12) + "转换价格 ",
        "2026-12-01 10:00:00 " + spaces(4) + "HY001 " + spaces(16) + "1000 " + spaces(14) +
            "280.50 " + spaces(14) + "281.00 ",
        // The 9-byte column keeps the last bytes of a longer number.
        "2026-12-02 11:30:00 " + std::string("121400002 ") + spaces(16) + "2000 " + spaces(14) +
            "279.25 " + spaces(14) + "281.00 ",
    };
}

// Product widths: titles 4+1, 4+1, 17+1, 15+1, 4+1, 12+1, 14+1 bytes; the name column widens
// to the longest name (15 bytes) + 1, the amount column to "29100.00" + 1 = 9 < 13 stays.
std::vector<std::string> expected_product_lines() {
    return {
        spaces(12) + "名称 " + spaces(1) + "规格 " + spaces(1) + "基础金价（元/克） " + spaces(1) +
            "加工费（元/克） " + spaces(1) + "数量 " + spaces(1) + "总金额（元） " + spaces(1) +
            "交割重量（克） ",
        " 禾悦宝金条100克 " + spaces(2) + "100 " + spaces(12) + "281.00 " + spaces(12) + "8.00 " +
            spaces(3) + "20 " + spaces(6) + "5780.00 " + spaces(11) + "2000 ",
        spaces(12) + "金条 " + spaces(3) + "50 " + spaces(12) + "281.00 " + spaces(11) + "10.00 " +
            spaces(4) + "2 " + spaces(5) + "29100.00 " + spaces(12) + "100 ",
    };
}

TEST(DeliveryPrintout, TablesHaveTheirWidths) {
    EXPECT_EQ(contract_table_lines(fixture_contracts), expected_contract_lines());
    EXPECT_EQ(product_table_lines(fixture_products), expected_product_lines());
    // A row shorter than the table prints empty cells; a name no longer than its title keeps
    // the title's width.
    EXPECT_EQ(product_table_lines({{"金条"}})[1],
              " 金条 " + spaces(6) + spaces(19) + spaces(17) + spaces(6) + spaces(14) + spaces(16));
}

TEST(DeliveryPrintout, DetailLinesInOrder) {
    delivery_detail_texts texts;
    texts.number = "D0001";
    texts.time = "2026-12-14 09:30:00";
    texts.contract_weight = "3000克";
    texts.weighted_price = "279.67元";
    texts.product_weight = "2100克";
    texts.total_amount = "34880.00元";
    texts.pickup = fixture_pickup;
    const delivery_printout printout = detail_printout(texts, fixture_contracts, fixture_products);

    EXPECT_EQ(printout.title, spaces(24) + "明细查询结果");
    std::vector<std::string> expected = {"交割编号：D0001   交易时间：2026-12-14 09:30:00",
                                         "交割合约信息： " + spaces(78)};
    for (const std::string& line : expected_contract_lines()) {
        expected.push_back(line);
    }
    expected.push_back("合约合计重量：3000克  合约加权开仓价格：279.67元");
    expected.push_back("实物金产品信息：");
    for (const std::string& line : expected_product_lines()) {
        expected.push_back(line);
    }
    expected.push_back("合计重量：2100克    合计金额：34880.00元");
    expected.push_back("提货信息：");
    const std::array<std::string, 2> pickup = pickup_lines(fixture_pickup);
    expected.push_back(pickup[0]);
    expected.push_back(pickup[1]);
    expected.push_back("（如需发票，请致电提货网点）");
    EXPECT_EQ(printout.body, expected);
    EXPECT_EQ(printout.body[1].size(), 93u);
    EXPECT_EQ(printout.body_height, printout_body_height(pickup[0]));
}

TEST(DeliveryPrintout, ApplyReceiptLinesInOrder) {
    apply_receipt_texts texts;
    texts.contract_totals = "合约重量：3000克";
    texts.product_totals = "交割重量：2100克      金额：34880.00元";
    texts.pickup = fixture_pickup;
    const delivery_printout printout =
        apply_receipt_printout(texts, fixture_contracts, fixture_products);

    EXPECT_EQ(printout.title, spaces(17) + "您的实物交割交易已成功！");
    std::vector<std::string> expected = {"已交割合约信息： "};
    for (const std::string& line : expected_contract_lines()) {
        expected.push_back(line);
    }
    expected.push_back("合计：合约重量：3000克");
    expected.push_back("实物金产品信息：");
    for (const std::string& line : expected_product_lines()) {
        expected.push_back(line);
    }
    expected.push_back("合计：交割重量：2100克      金额：34880.00元");
    expected.push_back("提货信息：");
    const std::array<std::string, 2> pickup = pickup_lines(fixture_pickup);
    expected.push_back(pickup[0]);
    expected.push_back(pickup[1]);
    expected.push_back("（如需发票，请致电提货网点）");
    EXPECT_EQ(printout.body, expected);
}

// A long pick-up line lowers the body's font; the shortest is 5.
TEST(DeliveryPrintout, ALongPickupLineLowersTheBody) {
    pickup_texts pickup = fixture_pickup;
    pickup.id_number = std::string(200, '1');
    apply_receipt_texts texts;
    texts.pickup = pickup;
    EXPECT_EQ(apply_receipt_printout(texts, {}, {}).body_height, 5);
    pickup.id_number = "1";
    texts.pickup = pickup;
    EXPECT_EQ(apply_receipt_printout(texts, {}, {}).body_height, 70);
}

TEST(DeliveryRecords, EmptyFieldsKeepTheirPlacesAndEmptyRecordsGo) {
    using records = std::vector<std::vector<std::string>>;
    EXPECT_EQ(delivery_records(""), records{});
    EXPECT_EQ(delivery_records("a,b#c,d"), (records{{"a", "b"}, {"c", "d"}}));
    EXPECT_EQ(delivery_records("#a,,c##d,e#"), (records{{"a", "", "c"}, {"d", "e"}}));
    EXPECT_EQ(delivery_records("a,金条,20,3,60.5,123.45,x,8.5"),
              (records{{"a", "金条", "20", "3", "60.5", "123.45", "x", "8.5"}}));
    EXPECT_EQ(delivery_records(",x,"), (records{{"", "x", ""}}));
}

// The last three fields of a contract record are its figures whatever the number holds, so a
// number split at its "," is made whole again from the fields before them.
TEST(DeliveryContractRow, TheFieldsBeforeTheLastThreeAreTheNumber) {
    struct row_case {
        std::string record;
        printout_row cells;
    };
    const std::vector<row_case> cases = {
        {"t,HY1,1000,280.50,281.00", {"t", "HY1", "1000", "280.50", "281.00"}},
        {"t,,1000,280.50,281.00", {"t", "", "1000", "280.50", "281.00"}},
        {"t,HY1,1000", {"t", "HY1", "1000", "", ""}},
        {"t", {"t", "", "", "", ""}},
        {"t,1001,X,1000,280.50,281.00", {"t", "1001,X", "1000", "280.50", "281.00"}},
        {"t,1001,,1000,280.50,281.00", {"t", "1001,", "1000", "280.50", "281.00"}},
        {"t,a,b,,c,1000,280.50,281.00", {"t", "a,b,,c", "1000", "280.50", "281.00"}},
        // A record ending in "," has an empty field more, which is no piece of the number.
        {"t,HY1,1000,280.50,281.00,", {"t", "HY1", "1000", "280.50", "281.00"}},
        {"t,HY1,1000,280.50,281.00,,", {"t", "HY1", "1000", "280.50", "281.00"}},
        {"t,1001,X,1000,280.50,281.00,", {"t", "1001,X", "1000", "280.50", "281.00"}},
        {"t,HY1,1000,,", {"t", "HY1", "1000", "", ""}},
        {",,,,,,", {"", "", "", "", ""}},
    };
    for (const row_case& c : cases) {
        const auto records = delivery_records(c.record);
        ASSERT_EQ(records.size(), 1u) << c.record;
        EXPECT_EQ(delivery_contract_row(records[0]), c.cells) << c.record;
    }
}

// A product record is number, name, size (规格), quantity, weight, total, base price and
// fee; the last six are its figures whatever the name holds, so a name split at its "," is
// made whole again from the fields between the number and them. The base price shown is the
// reply's, not the record's.
TEST(DeliveryProductRow, TheFieldsBetweenTheNumberAndTheLastSixAreTheName) {
    struct row_case {
        std::string record;
        printout_row cells;
    };
    const std::vector<row_case> cases = {
        {"P1,金条,10,1,10.00,4514.80,439.48,12.00",
         {"金条", "10", "281.00", "12.00", "1", "4514.80", "10"}},
        {"P1,,100.00,2,200,5780.00,y,8.00", {"", "100", "281.00", "8.00", "2", "5780.00", "200"}},
        {"P1,金条,10", {"金条", "10", "281.00", "", "", "", ""}},
        {"P1,金条,1000克,10,1,10.00,4514.80,439.48,12.00",
         {"金条,1000克", "10", "281.00", "12.00", "1", "4514.80", "10"}},
        {"P1,a,,b,10,1,10.00,4514.80,439.48,12.00",
         {"a,,b", "10", "281.00", "12.00", "1", "4514.80", "10"}},
        {"P1,金条,10,1,10.00,4514.80,439.48,12.00,",
         {"金条", "10", "281.00", "12.00", "1", "4514.80", "10"}},
        {"P1,金条,1000克,10,1,10.00,4514.80,439.48,12.00,,",
         {"金条,1000克", "10", "281.00", "12.00", "1", "4514.80", "10"}},
        {"P1,金条,10,1,10.00,4514.80,,", {"金条", "10", "281.00", "", "1", "4514.80", "10"}},
    };
    for (const row_case& c : cases) {
        const auto records = delivery_records(c.record);
        ASSERT_EQ(records.size(), 1u) << c.record;
        EXPECT_EQ(delivery_product_row(records[0], "281.00"), c.cells) << c.record;
    }
}

}  // namespace
