// What each order receipt shows and prints for a reply: its values by the side and rate rules,
// its print lines byte for byte, and the printed page around them.

#include "qrx_client/orders/receipt_fields.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qrx_client/orders/receipt_print.h"
#include "tests/orders/receipt_test_support.h"

namespace {

using orders_test::reply_of;
using texts = std::vector<std::string>;

// Every key any receipt reads, each with a text of its own.
std::map<std::string, std::string> full_members() {
    // Each key gets a text no other key has, so a value read from the wrong key shows up as a
    // mismatch. "YLHL" is "0", so the open-order receipt falls back to "ZSHL" and shows 399.00 as
    // its open rate.
    return {{"HYH", "H1001"},     {"KHH", "8880001"},
            {"MMFX", "卖"},       {"DYHB", "XAU"},
            {"DEHB", "CNY"},      {"JYSL", "3"},
            {"KPHL", "401.50"},   {"CJSJ", "2026-12-14 10:00:00"},
            {"RRDC", "5"},        {"PPHL", "402.10"},
            {"ZDHL", "402.00"},   {"YHDC", "-12.30"},
            {"GPLSH", "G2001"},   {"YLHL", "0"},
            {"ZSHL", "399.00"},   {"GPSJ", "2026-12-14 09:00:00"},
            {"CZYID", "8880002"}, {"GPFS", "平仓挂单"},
            {"DYYLHL", "1.2300"}, {"DYZSHL", "1.1000"},
            {"DEYLHL", "1.3000"}, {"DEZSHL", "1.0500"},
            {"GDLSH", "G3001"},   {"CXSJ", "2026-12-14 11:00:00"}};
}

// Gives the customer number and currency pair the reply lacks. The instant-close receipt shows
// 8880009 and XAUCNY from here, not the reply's "KHH" of 8880001.
const receipt_context context{"8880009", "XAUCNY"};

// The spec is held by reference, so each case points at the receipts object itself and the table
// can't hold a spec that isn't one of them.
struct receipt_case {
    const char* name;
    const receipt_spec& spec;
    texts shown;    // in the table's order
    texts printed;  // the lines between the rules
};

// With "MMFX" 卖 the customer buys the second currency (CNY) and sells the first (XAU).
std::vector<receipt_case> receipt_cases() {
    // Instant close pads its print labels to a shorter width than the other receipts. The three
    // update receipts show "CZYID"'s 8880002 as the customer, where the others show "KHH"'s
    // 8880001.
    return {
        {"instant open",
         receipts::instant_open,
         {"H1001", "8880001", "即时交易", "CNY", "XAU", "3", "401.50", "2026-12-14 10:00:00"},
         {"        合约号：H1001", "        客户号：8880001", "      交易类型：即时交易",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "      成交价格：401.50", "      成交时间：2026-12-14 10:00:00"}},
        {"instant close",
         receipts::instant_close,
         {"H1001", "8880009", "2026-12-14 10:00:00", "XAUCNY", "402.00", "401.50", "402.10", "5",
          "-12.30"},
         {"  合约号：H1001", "  客户号：8880009", "成交时间：2026-12-14 10:00:00",
          "  货币对：XAUCNY", "指定汇率：402.00", "开仓汇率：401.50", "平仓汇率：402.10",
          "容忍点差：5", "    盈亏：-12.30"}},
        {"open order",
         receipts::open_order,
         {"G2001", "8880001", "挂单交易", "CNY", "XAU", "3", "399.00"},
         {"    挂单流水号：G2001", "        客户号：8880001", "      交易类型：挂单交易",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "      开仓汇率：399.00"}},
        {"combo order",
         receipts::combo_order,
         {"G2001", "8880001", "组合挂单", "CNY", "XAU", "3", "401.50", "0", "399.00",
          "2026-12-14 09:00:00"},
         {"    挂单流水号：G2001", "        客户号：8880001", "      交易类型：组合挂单",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "      开仓汇率：401.50", "      止盈汇率：0", "      止损汇率：399.00",
          "      挂盘时间：2026-12-14 09:00:00"}},
        {"close order",
         receipts::close_order,
         {"G2001", "8880001", "平仓挂单", "CNY", "XAU", "3", "0", "399.00"},
         {"    挂单流水号：G2001", "        客户号：8880001", "      交易类型：平仓挂单",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3", "  平仓止盈汇率：0",
          "  平仓止损汇率：399.00"}},
        {"update close order",
         receipts::update_close,
         {"G2001", "8880002", "平仓挂单", "CNY", "XAU", "3", "1.2300", "1.1000",
          "2026-12-14 09:00:00"},
         {"    挂单流水号：G2001", "        客户号：8880002", "      交易类型：平仓挂单",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "  平仓止盈汇率：1.2300", "  平仓止损汇率：1.1000",
          "      挂单时间：2026-12-14 09:00:00"}},
        {"update open order",
         receipts::update_open,
         {"G2001", "8880002", "平仓挂单", "CNY", "XAU", "3", "1.2300", "2026-12-14 09:00:00"},
         {"    挂单流水号：G2001", "        客户号：8880002", "      交易类型：平仓挂单",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "      开仓汇率：1.2300", "      挂单时间：2026-12-14 09:00:00"}},
        {"combo update",
         receipts::combo_update,
         {"G2001", "8880002", "组合挂单", "CNY", "XAU", "3", "1.2300", "1.3000", "1.0500",
          "2026-12-14 09:00:00"},
         {"    挂单流水号：G2001", "        客户号：8880002", "      交易类型：组合挂单",
          "      客户买入：CNY", "      客户卖出：XAU", "交易手数（手）：3",
          "      开仓汇率：1.2300", "      止盈汇率：1.3000", "      止损汇率：1.0500",
          "      挂盘时间：2026-12-14 09:00:00"}},
        {"order cancel",
         receipts::order_cancel,
         {"G3001", "2026-12-14 11:00:00"},
         {"挂单流水号：G3001", "  成交时间：2026-12-14 11:00:00"}},
    };
}

// The print lines are built from the values just computed, so a wrong value fails both checks. The
// print check tests only the layout of whatever values it is given.
TEST(ReceiptFields, EveryReceiptShowsAndPrintsItsFieldsInOrder) {
    const Json::Value reply = reply_of(full_members());
    for (const receipt_case& c : receipt_cases()) {
        // The reply goes in by pointer; a null pointer is allowed and is checked further down.
        const texts values = receipt_values(c.spec, &reply, context);
        EXPECT_EQ(values, c.shown) << c.name;
        EXPECT_EQ(receipt_print_lines(c.spec, values), c.printed) << c.name;
    }
}

// Captions, dialogs, headings, print titles and print buttons of the nine receipts.
TEST(ReceiptFields, DialogsCaptionsHeadingsAndTitles) {
    // Three receipts print a title that differs from their on-screen heading: update close, update
    // open and order cancel.
    const struct {
        const receipt_spec& spec;
        unsigned id;
        std::string caption, heading, title;
        int print_button;
        bool default_button;
    } cases[] = {
        {receipts::instant_open, 150, "即时开仓", "即时开仓交易成功！", "即时开仓交易成功！", 1025,
         false},
        {receipts::instant_close, 153, "即时平仓", "您的即时平仓已成功！", "您的即时平仓已成功！",
         1, true},
        {receipts::open_order, 177, "开仓挂单", "您的挂单交易已成功！", "您的挂单交易已成功！",
         1025, false},
        {receipts::combo_order, 179, "组合挂单", "您的挂单交易已成功！", "您的挂单交易已成功！",
         1025, false},
        {receipts::close_order, 155, "平仓挂单", "您的挂单交易已成功！", "您的挂单交易已成功！", 1,
         false},
        {receipts::update_close, 156, "平仓挂单", "平仓挂单修改成功！", "您的平仓挂单修改成功！", 1,
         false},
        {receipts::update_open, 161, "挂单修改", "挂单修改成功！", "您的挂单修改成功！", 1, true},
        {receipts::combo_update, 165, "组合挂单修改", "您的挂单修改已成功！",
         "您的挂单修改已成功！", 1025, false},
        {receipts::order_cancel, 157, "挂单撤销", "挂单撤销成功！", "您的挂单撤销成功！", 1, true},
    };
    // A failure message names the dialog id, so the failing receipt can be found in the table
    // above.
    for (const auto& c : cases) {
        EXPECT_EQ(c.spec.dialog_id, c.id);
        EXPECT_EQ(c.spec.caption, c.caption) << c.id;
        EXPECT_EQ(c.spec.heading, c.heading) << c.id;
        // The print title is the title text after 13 blanks. For instant open, that is 13 blanks
        // and then "即时开仓交易成功！".
        EXPECT_EQ(c.spec.print_title, std::string(13, ' ') + c.title) << c.id;
        EXPECT_EQ(c.spec.print_button, c.print_button) << c.id;
        // Only instant close, update open and order cancel have a default print button. The
        // printing tests rely on this when Enter prints the cancel receipt.
        EXPECT_EQ(c.spec.print_is_default, c.default_button) << c.id;
    }
    // Only the instant-open receipt writes its labels directly.
    EXPECT_TRUE(receipts::instant_open.writes_labels_directly);
    // Instant close is the one receipt checked the other way, so a receipt that writes its labels
    // through its spec is covered too.
    EXPECT_FALSE(receipts::instant_close.writes_labels_directly);
}

// The labels are right-aligned by blanks to one width of GBK bytes per receipt, a Chinese
// character or full-width colon counting two: "        合约号：" is 8 blanks and 8 bytes.
TEST(ReceiptFields, PrintLabelsAreAlignedToOneWidthOfGbkBytes) {
    // Compares the stored bytes exactly, so a change to the label's encoding or padding fails here
    // first.
    EXPECT_EQ(std::string(receipts::instant_open.fields[0].print_label),
              "        \xba\xcf\xd4\xbc\xba\xc5\xa3\xba");
    // Instant close aligns to 10 bytes and order cancel to 12; the other seven align to 16.
    const struct {
        const receipt_spec& spec;
        std::size_t width;
    } cases[] = {
        {receipts::instant_open, 16}, {receipts::instant_close, 10}, {receipts::open_order, 16},
        {receipts::combo_order, 16},  {receipts::close_order, 16},   {receipts::update_close, 16},
        {receipts::update_open, 16},  {receipts::combo_update, 16},  {receipts::order_cancel, 12}};
    for (const auto& c : cases) {
        for (const receipt_field& f : c.spec.fields) {
            // A copy, so the size and substr calls below work on a std::string, whatever type the
            // field stores.
            const std::string label = f.print_label;
            // A whole line is its label's width and the fixed text.
            const std::size_t width =
                f.print_whole_line ? label.size() - std::string(f.key).size() : label.size();
            // For a whole-line label, the key's text is subtracted. A 20-byte label with a 4-byte
            // key measures 16.
            EXPECT_EQ(width, c.width) << c.spec.dialog_id << " " << label;
            // The width must be at least 2 for this substring to start inside the label; every
            // listed width is 10 or more.
            EXPECT_EQ(label.substr(width - 2, 2), "\xa3\xba") << label;  // the colon ends it
        }
    }
}

// Each case gives which currency the customer buys and which it sells, as the receipt shows them
// for that side text.
TEST(ReceiptFields, SideRuleBothWays) {
    const struct {
        std::string side, buys, sells;
    } cases[] = {{"卖", "CNY", "XAU"},
                 {"买", "XAU", "CNY"},
                 {"B", "CNY", "XAU"},  // only 买 counts as buying the first currency
                 {"", "CNY", "XAU"}};
    // Starts from the full reply and changes only "MMFX", so any other difference would show in
    // fields 3 and 4 as well.
    for (const auto& c : cases) {
        std::map<std::string, std::string> members = full_members();
        members["MMFX"] = c.side;
        const Json::Value reply = reply_of(members);
        // Instant close and order cancel are left out: at index 3 they show the currency pair and
        // the cancel time, not the bought currency.
        for (const receipt_spec* spec :
             {&receipts::instant_open, &receipts::open_order, &receipts::combo_order,
              &receipts::close_order, &receipts::update_close, &receipts::update_open,
              &receipts::combo_update}) {
            const texts values = receipt_values(*spec, &reply, context);
            EXPECT_EQ(values.at(3), c.buys) << spec->dialog_id << " " << c.side;
            EXPECT_EQ(values.at(4), c.sells) << spec->dialog_id << " " << c.side;
            // Checks the labels too, so fields 3 and 4 can't swap meaning while the values still
            // match.
            EXPECT_EQ(spec->fields.at(3).label, std::string("客户买入"));
            EXPECT_EQ(spec->fields.at(4).label, std::string("客户卖出"));
        }
    }
}

// The first key's text when it reads as a number above 0, else the second key's.
TEST(ReceiptFields, RateRuleFallsBackWhenTheFirstRateIsNotAbove0) {
    // The first rate counts only when it reads as a number above 0. " 0.5" and "2abc" pass and are
    // shown as typed, not reformatted. "abc", "", "-1.5" and any form of zero fall back.
    const struct {
        std::string first, shown;
    } cases[] = {{"0", "ZSHL"},    {"0.0000", "ZSHL"},   {"abc", "ZSHL"},  {"", "ZSHL"},
                 {"-1.5", "ZSHL"}, {"1.2300", "1.2300"}, {" 0.5", " 0.5"}, {"2abc", "2abc"}};
    for (const auto& c : cases) {
        std::map<std::string, std::string> members = full_members();
        members["YLHL"] = c.first;
        // The fallback key holds its own name as text, so a fallback can't be mistaken for any
        // first value in the cases.
        members["ZSHL"] = "ZSHL";
        // The update receipts read the "DY" pair of keys instead, so both pairs get the same first
        // and fallback texts.
        members["DYYLHL"] = c.first;
        members["DYZSHL"] = "ZSHL";
        const Json::Value reply = reply_of(members);
        // Index 6 is the open rate in all three receipts checked here.
        EXPECT_EQ(receipt_values(receipts::open_order, &reply, context).at(6), c.shown) << c.first;
        EXPECT_EQ(receipt_values(receipts::update_open, &reply, context).at(6), c.shown) << c.first;
        EXPECT_EQ(receipt_values(receipts::combo_update, &reply, context).at(6), c.shown)
            << c.first;
    }
}

// A key that is missing or not a string leaves only its own value empty; the other fields still
// show.
TEST(ReceiptFields, MissingKeysShowEmptyAndNoReplyShowsNothing) {
    std::map<std::string, std::string> members = full_members();
    members.erase("HYH");
    members.erase("KPHL");
    Json::Value reply = reply_of(members);
    reply["JYSL"] = 3;  // a number is no text
    // "HYH" and "KPHL" are gone and "JYSL" is a number, so fields 0, 5 and 6 come out empty.
    const texts values = receipt_values(receipts::instant_open, &reply, context);
    EXPECT_EQ(values,
              (texts{"", "8880001", "即时交易", "CNY", "XAU", "", "", "2026-12-14 10:00:00"}));
    // An empty value still prints its padded label, so the line count of a receipt never depends
    // on the reply.
    EXPECT_EQ(receipt_print_lines(receipts::instant_open, values).front(), "        合约号：");

    // With no reply, each of the nine receipts gives one empty text per field.
    for (const receipt_case& c : receipt_cases()) {
        EXPECT_EQ(receipt_values(c.spec, nullptr, context), texts(c.spec.fields.size())) << c.name;
    }
    // Fixed texts and the creator's values too stay empty without a reply.
    EXPECT_EQ(receipt_values(receipts::instant_close, nullptr, context).at(3), "");
}

// The page: rule, bold title, the lines with every non-empty piece between line feeds a line
// of its own, rule, and the two bold disclaimer lines.
TEST(ReceiptPrint, PageHoldsRulesTitleLinesAndDisclaimer) {
    // The body piece "  备注：a\nb\n\nc\n" gives three lines: a, b and c. The empty pieces between
    // line feeds are dropped, and "\n" alone gives none. The page is 9 lines: rule, title, 4 body
    // lines, rule and 2 disclaimer lines.
    const std::string rule(47, '-');
    const std::vector<receipt_print_line> page = receipt_page(
        "             您的挂单撤销成功！", {"挂单流水号：G1", "  备注：a\nb\n\nc\n", "\n"});
    // The title and disclaimers are compared as raw bytes, while the body lines are expected
    // exactly as they were passed in.
    const std::vector<receipt_print_line> expected = {
        {rule, false},
        {"             \xc4\xfa\xb5\xc4\xb9\xd2\xb5\xa5\xb3\xb7\xcf\xfa\xb3\xc9\xb9\xa6\xa3\xa1",
         true},
        {"挂单流水号：G1", false},
        {"  备注：a", false},
        {"b", false},
        {"c", false},
        {rule, false},
        {" * \xd2\xd4\xc9\xcf\xd0\xc5\xcf\xa2\xb2\xa2\xb2\xbb\xd7\xf7\xce\xaa\xc0\xbd\xca\xaf"
         "\xd2\xf8\xd0\xd0\xba\xcc\xd4\xc3\xb1\xa6\xd2\xb5\xce\xf1\xb5\xc4\xd5\xfd\xca\xbd"
         "\xc6\xbe\xd6\xa4\xba\xcd",
         true},
        {"   \xbd\xbb\xd2\xd7\xc8\xb7\xc8\xcf\xb5\xa5\xa3\xac\xb4\xcb\xbc\xc7\xc2\xbc\xbd\xf6"
         "\xb9\xa9\xc4\xfa\xb2\xce\xbf\xbc\xa3\xa1",
         true},
    };
    // Asserted, so the loop never indexes past the end of a shorter page.
    ASSERT_EQ(page.size(), expected.size());
    // Checks both the text and the bold flag of each line. Only the title and the two disclaimer
    // lines are marked as headings.
    for (std::size_t i = 0; i < page.size(); ++i) {
        EXPECT_EQ(page[i].text, expected[i].text) << i;
        EXPECT_EQ(page[i].heading, expected[i].heading) << i;
    }
    // Both rules of the page itself are 47 dashes.
    for (const std::size_t at : {std::size_t{0}, page.size() - 3}) {
        EXPECT_EQ(page[at].text, std::string(47, '-')) << at;
    }
}

}  // namespace
