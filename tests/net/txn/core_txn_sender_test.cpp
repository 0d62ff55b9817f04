/*
 * Tests core_txn_sender against scripted local servers. A table of golden cases pins the exact
 * request line each operation sends. The other tests feed malformed, oversized, ambiguous or oddly
 * encoded replies, then check which calls return true, what reply holds and what
 * get_last_txn_error() reports. The fixture first sets the session's customer and login numbers,
 * which the query strings embed. Each test then points the trade server at a fresh
 * scripted_server's port before calling the shared sender.
 */
#include "qrx_client/net/txn/core_txn_sender.h"

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/net/txn/txn_test_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// One operation: a name for SCOPED_TRACE, a call on the shared sender, and the exact path and
// query expected after GET.
struct golden_case {
    const char* name;
    std::function<bool(core_txn_sender&, Json::Value&)> call;
    std::string target;  // path and query as they must travel
};

// The targets show how queries are formed. Parameters are in byte order of their names, so PWD
// sorts before accountId. accountId 8800123 and loginId DL01 come from the fixture's session, and
// reserved characters are percent-encoded, as ab+/= becomes ab%2B%2F%3D and a&b=c becomes
// a%26b%3Dc.
std::vector<golden_case> golden_cases() {
    const std::string picker = std::string("\xd5\xc5\xc8\xfd") /* 张三 */;  // GBK D5C5 C8FD
    const std::string contact = std::string("\xb5\xe7\xbb\xb0 1") /* 电话 1 */;
    using s = core_txn_sender;
    using v = Json::Value;
    // The open and close cases pin rate rounding. XAUUSD 1923.456 goes out as 1923.46 and USDJPY
    // 110.3 as 110.30, while XAUCNY 401.5 and EURUSD 1.3 get four decimals. The order placers send
    // their rates exactly as given.
    return {
        {"get_public_key", [](s& x, v& r) { return x.get_public_key(r); }, "/kpaapp/getPvk.do"},
        {"get_session", [](s& x, v& r) { return x.get_session("8800123", r); },
         "/kpaapp/getSession.do?accountId=8800123"},
        {"query_system_notice", [](s& x, v& r) { return x.query_system_notice(r); },
         "/kpaapp/sys.do"},
        {"validate_close", [](s& x, v& r) { return x.validate_close(r); },
         "/kpaapp/validateClose.do"},
        {"log_out", [](s& x, v& r) { return x.log_out(r); }, "/kpaapp/logOut.do"},
        {"query_account_info", [](s& x, v& r) { return x.query_account_info(r); },
         "/kpaapp/queryAccountInfo.do?accountId=8800123"},
        {"query_branch_info", [](s& x, v& r) { return x.query_branch_info(r); },
         "/kpaapp/brchCrm.do?accountId=8800123"},
        {"change_login_password",
         [](s& x, v& r) { return x.change_password("DL01", "NEWHEX", "OLDHEX", r, 0); },
         "/kpaapp/changePasssword.do?accountId=8800123&loginId=DL01&newPWD=NEWHEX&oldPWD=OLDHEX"},
        {"change_comm_password",
         [](s& x, v& r) { return x.change_password("DL01", "NEWHEX", "OLDHEX", r, 1); },
         "/kpaapp/changeCommPasssword.do?accountId=8800123&loginId=DL01&newCommPwd=NEWHEX"
         "&oldCommPwd=OLDHEX"},
        {"transfer_funds",
         [](s& x, v& r) { return x.transfer_funds("ab+/=", "CNY", "C", "100.00", "F0E1", "1", r); },
         "/kpaapp/fundTransform.do?PWD=F0E1&accountId=8800123&accountIdE=ab%2B%2F%3D"
         "&amount=100.00&currency=CNY&flag=C&type=1"},
        {"query_transfer_history",
         [](s& x, v& r) {
             return x.query_transfer_history("20240101", "20240131", "0", "20", "0", r);
         },
         "/kpaapp/fundTransQuery.do?accountId=8800123&amount=20&beginDate=20240101"
         "&endDate=20240131&isToday=0&start=0"},
        {"instant_open_two_decimals",
         [](s& x, v& r) { return x.instant_open("XAUUSD", "O", "1923.456", "5", "2", r); },
         "/kpaapp/insOpen.do?accountId=8800123&currency=XAUUSD&direct=O&openRate=1923.46"
         "&point=5&tradeAmount=2"},
        {"instant_open_four_decimals",
         [](s& x, v& r) { return x.instant_open("XAUCNY", "B", "401.5", "3", "1", r); },
         "/kpaapp/insOpen.do?accountId=8800123&currency=XAUCNY&direct=B&openRate=401.5000"
         "&point=3&tradeAmount=1"},
        {"instant_close_yen",
         [](s& x, v& r) { return x.instant_close("USDJPY", "B", "H001", "1", "3", "110.3", r); },
         "/kpaapp/insClose.do?accountId=8800123&closeAllFlag=1&contractId=H001&currency=USDJPY"
         "&direct=B&point=3&rate=110.30&tradeAmount=1"},
        {"instant_close_other",
         [](s& x, v& r) { return x.instant_close("EURUSD", "O", "H002", "2", "0", "1.3", r); },
         "/kpaapp/insClose.do?accountId=8800123&closeAllFlag=1&contractId=H002&currency=EURUSD"
         "&direct=O&point=0&rate=1.3000&tradeAmount=2"},
        {"close_all_contract", [](s& x, v& r) { return x.close_all_contract("O", "H003", r); },
         "/kpaapp/insClose.do?accountId=8800123&closeAllFlag=0&contractId=H003&direct=O"},
        {"place_open_order",
         [](s& x, v& r) { return x.place_open_order("XAUCNY", "B", "3", "0", "401.50", r); },
         "/kpaapp/orOpen.do?accountId=8800123&currency=XAUCNY&direct=B&loseRate=401.50"
         "&payOffRate=0&tradeAmount=3"},
        {"place_combo_order",
         [](s& x, v& r) {
             // The rates map in order to openRate, payOffRate and loseRate, followed by
             // tradeAmount and then kind.
             return x.place_combo_order("XAGCNY", "O", "5.100000", "5.300000", "0.000000", "2", "1",
                                        r);
         },
         "/kpaapp/orcOpen.do?accountId=8800123&currency=XAGCNY&direct=O&kind=1"
         "&loseRate=0.000000&openRate=5.100000&payOffRate=5.300000&tradeAmount=2"},
        {"place_close_order",
         [](s& x, v& r) { return x.place_close_order("XAUCNY", "O", "H004", "390", "410", r); },
         "/kpaapp/orClose.do?accountId=8800123&contractId=H004&currency=XAUCNY&direct=O"
         "&loseRate=390&payOffRate=410"},
        {"modify_order",
         [](s& x, v& r) { return x.modify_order("G01", "390", "410", "XAUCNY", "O", "2", "1", r); },
         "/kpaapp/updateOr.do?amount=2&currency=XAUCNY&direct=O&loseRate1=390&loseRate2=0"
         "&orderType=1&payOffRate1=410&payOffRate2=0&sequence=G01&timeLimit=20090501&type=1"},
        {"modify_combo_order",
         [](s& x, v& r) {
             // Both modify calls add timeLimit=20090501 and type=1 themselves. The single order
             // sends 0 for both second rates with orderType 1, while the combo sends its four
             // given rates with orderType 2.
             return x.modify_combo_order("G02", "1.1", "1.2", "1.3", "1.4", "EURUSD", "B", "5", r);
         },
         "/kpaapp/updateOr.do?amount=5&currency=EURUSD&direct=B&loseRate1=1.1&loseRate2=1.3"
         "&orderType=2&payOffRate1=1.2&payOffRate2=1.4&sequence=G02&timeLimit=20090501&type=1"},
        {"cancel_order", [](s& x, v& r) { return x.cancel_order("G03", r); },
         "/kpaapp/updateOr.do?sequence=G03&type=0"},
        {"query_positions", [](s& x, v& r) { return x.query_positions(r); },
         "/kpaapp/unQuery.do?accountId=8800123&amount=100&start=0"},
        {"query_orders_without_dates",
         [](s& x, v& r) { return x.query_orders("", "", "x", "y", 300, 100, r); },
         "/kpaapp/orQuery.do?accountId=8800123&amount=100&start=300"},
        {"query_orders_with_dates",
         [](s& x, v& r) { return x.query_orders("20240101", "20240131", "x", "y", 0, 20, r); },
         "/kpaapp/orQuery.do?accountId=8800123&amount=20&beginDate=20240101&endDate=20240131"
         "&start=0"},
        {"query_close_history",
         [](s& x, v& r) {
             // As in query_orders, where 300 and 100 become start=300 and amount=100, the first
             // integer is the start and the second the amount.
             return x.query_close_history("CNY", "20240101", "20240131", 20, 20, "0", r);
         },
         "/kpaapp/conQuery.do?accountId=8800123&amount=20&beginDate=20240101&currency=CNY"
         "&endDate=20240131&isToday=0&start=20"},
        {"add_operator",
         [picker, contact](s& x, v& r) {
             // The expected target holds the picker and contact percent-encoded twice, with %25
             // standing for an escaped '%'. apply_delivery escapes the picker's own bytes once, as
             // %D5%C5%C8%FD.
             return x.add_operator("MP", "CK", "CP", "OP", picker, contact, r);
         },
         "/kpaapp/addOperator.do?accountId=8800123&checkerId=CK&checkerPwd=CP"
         "&contactMode=%25E7%2594%25B5%25E8%25AF%259D%25201&managerId=DL01&managerPwd=MP"
         "&name=%25E5%25BC%25A0%25E4%25B8%2589&operPwd=OP"},
        {"delete_operator",
         [](s& x, v& r) { return x.delete_operator("OP1", "MP", "CK", "CP", r); },
         "/kpaapp/delOperator.do?accountId=8800123&checkerId=CK&checker_pwd=CP&managerId=DL01"
         "&managerPwd=MP&operatorId=OP1"},
        {"transfer_funds_by_operator",
         [](s& x, v& r) {
             return x.transfer_funds_by_operator("E", "USD", "K", "50.00", "O1", "OPW", "C1", "CPW",
                                                 "2", r);
         },
         "/kpaapp/fundTransform.do?accountId=8800123&accountIdE=E&amount=50.00&checkId=C1"
         "&checkPWD=CPW&currency=USD&flag=K&operId=O1&operPWD=OPW&type=2"},
        {"upload_error_message", [](s& x, v& r) { return x.upload_error_message("a&b=c", r); },
         "/kpaapp/uploadErrorMsg.do?errorInfo=a%26b%3Dc"},
        {"query_delivery_records",
         [](s& x, v& r) { return x.query_delivery_records("20240101", "20240131", 20, 20, r); },
         "/kpaapp/pdtrQuery.do?accountId=8800123&amount=20&beginDate=20240101&endDate=20240131"
         "&start=20"},
        {"query_delivery_contracts",
         [](s& x, v& r) { return x.query_delivery_contracts("JG01", 0, 50, r); },
         "/kpaapp/ctrInfo.do?accountId=8800123&amount=50&deliveryNo=JG01&start=0"},
        {"query_delivery_products",
         [](s& x, v& r) { return x.query_delivery_products("JG01", 0, 50, r); },
         "/kpaapp/prdInfo.do?accountId=8800123&amount=50&deliveryNo=JG01&start=0"},
        {"query_delivery_detail", [](s& x, v& r) { return x.query_delivery_detail("JG01", r); },
         "/kpaapp/devInfo.do?accountId=8800123&deliveryNo=JG01"},
        {"query_deliverable_contracts",
         [](s& x, v& r) { return x.query_deliverable_contracts("XAUCNY", "O", 0, 50, r); },
         "/kpaapp/ctrQuery.do?accountId=8800123&amount=50&currency=XAUCNY&direct=O&start=0"},
        {"query_base_info", [](s& x, v& r) { return x.query_base_info(r); },
         "/kpaapp/baseInfoQue.do?accountId=8800123"},
        {"query_pickup_outlets", [](s& x, v& r) { return x.query_pickup_outlets(0, 20, r); },
         "/kpaapp/pdadrQuery.do?accountId=8800123&amount=20&start=0"},
        {"query_physical_products", [](s& x, v& r) { return x.query_physical_products(40, 20, r); },
         "/kpaapp/pdpQuery.do?accountId=8800123&amount=20&start=40"},
        {"apply_delivery",
         [picker](s& x, v& r) {
             // conList and prodList escape '#' and ',' (H1#H2 becomes H1%23H2), and an empty
             // invoiceName is still sent as invoiceName=.
             return x.apply_delivery("H1#H2", "P1,2#P2,1", "398.50", "0", "", picker, "13800000000",
                                     "A7", r);
         },
         "/kpaapp/phyDev.do?accountId=8800123&addressNo=A7&basePrice=398.50&conList=H1%23H2"
         "&contact=13800000000&invoiceName=&pickerName=%D5%C5%C8%FD&prodList=P1%2C2%23P2%2C1"
         "&provideInvoice=0"},
    };
}

// The sender, adapter and session are shared objects reached by reference. Each test therefore
// resets the session numbers the golden targets embed, clears any cookie an earlier test left, and
// restores the normal deadline.
class CoreTxnSender : public testing::Test {
protected:
    void SetUp() override {
        session_account_info& session = get_session_account_info();
        session.customer_no = "8800123";
        session.login_no = "DL01";
        get_simple_txn_adapter().clear_session_cookie();
        get_simple_txn_adapter().set_deadline(NORMAL_DEADLINE);
    }
};

// Each operation must open exactly one connection, because the nth call is compared with the nth
// connection the server received. The reply carries HYH, GPLSH, GDLSH and JGBH, so operations that
// demand one of these numbers also accept it.
TEST_F(CoreTxnSender, EveryOperationSendsItsRequestLine) {
    // Every number an operation's success may have to name, so that each confirms.
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n"
                                  R"({"jsontype":"1","ok":"yes","HYH":"C1","GPLSH":"G1",)"
                                  R"("GDLSH":"G1","JGBH":"J1"})"),
                           server_cert());
    use_trade_server(server.port());
    core_txn_sender& sender = get_core_txn_sender();
    int connection = 0;
    for (const golden_case& c : golden_cases()) {
        SCOPED_TRACE(c.name);
        Json::Value reply;
        ASSERT_TRUE(c.call(sender, reply));
        EXPECT_EQ(reply["ok"].asString(), "yes");
        EXPECT_EQ(request_line(server.received(connection)), "GET " + c.target + " HTTP/1.1");
        ++connection;
    }
}

// reply starts as the string "untouched" so that any write into it on failure would show.
TEST_F(CoreTxnSender, ANonJsonReplyIsAFailureWithTheParseText) {
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n<html>busy</html>"), server_cert());
    use_trade_server(server.port());
    Json::Value reply("untouched");
    EXPECT_FALSE(get_core_txn_sender().query_positions(reply));
    EXPECT_EQ(reply.asString(), "untouched");
    const txn_error error = get_core_txn_sender().get_last_txn_error();
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.text,
              std::string(
                  "\xca\xfd\xbe\xdd\xbd\xe2\xce\xf6\xd2\xec\xb3\xa3\xa3\xa1") /* 数据解析异常！ */);
    EXPECT_TRUE(error.reply_unreadable);
}

// JSON that is no answer says nothing, not even a refusal: the operation may have been
// carried out, as after a reply that is not JSON. Nor does a text with more than one reading:
// a refusal followed by a success, bare or behind a NUL byte, a comment, a status named twice.
TEST_F(CoreTxnSender, AReplyThatIsNoAnswerIsAFailureWithAnUnknownOutcome) {
    // Every body here is valid JSON of the wrong shape, or a refusal joined to a success. Each
    // must fail as unreadable with outcome_unknown on instant_open, leaving reply untouched.
    const std::string success = R"({"jsontype":"1","HYH":"C1"})";
    for (const std::string& body :
         {std::string("[]"), std::string(R"("ok")"), std::string("null"),
          std::string(R"({"jsontype":1})"), std::string(R"({"jsontype":"0","jsoninfo":5})"),
          R"({"jsontype":"0","jsoninfo":"x"} )" + success, success + " // done",
          "/* done */" + success, std::string(R"({"jsontype":"0","jsoninfo":"x","jsontype":"1"})"),
          std::string(R"({"jsontype":"0","jsoninfo":"x"}{"jsontype":"1"})"),
          R"({"jsontype":"0","jsoninfo":"x"})" + std::string(1, '\0') + success}) {
        SCOPED_TRACE(body);
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n" + body), server_cert());
        use_trade_server(server.port());
        Json::Value reply("untouched");
        EXPECT_FALSE(get_core_txn_sender().instant_open("EURUSD", "O", "1.1", "5", "1", reply));
        EXPECT_EQ(reply.asString(), "untouched");
        const txn_error error = get_core_txn_sender().get_last_txn_error();
        EXPECT_EQ(error.code, 0);
        EXPECT_EQ(error.text, REPLY_UNREADABLE_TEXT);
        EXPECT_TRUE(error.outcome_unknown);
        EXPECT_TRUE(error.reply_unreadable);
    }
}

// A reply of an operation that moves money is a handful of members: one larger than the bound
// is not taken (the outcome is unknown), while a list may be larger.
TEST_F(CoreTxnSender, AMoneyReplyIsBoundedAndAListIsNot) {
    // Builds a body of exactly length bytes: the 34-byte head, padding, then the closing quote and
    // brace. For length 100 that is 64 x's; any length under 36 would underflow the padding count.
    const auto success_of_length = [](std::size_t length) {
        const std::string head = R"({"jsontype":"1","HYH":"C1","pad":")";
        return head + std::string(length - head.size() - 2, 'x') + "\"}";
    };
    const std::size_t bound = core_txn_sender::MONEY_REPLY_LIMIT;
    // At exactly MONEY_REPLY_LIMIT bytes both money operations take the reply, and one byte over
    // they fail with outcome_unknown. query_positions takes the same body either way.
    for (const auto& [length, taken] : {std::pair<std::size_t, bool>{bound, true},
                                        std::pair<std::size_t, bool>{bound + 1, false}}) {
        SCOPED_TRACE(length);
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n" + success_of_length(length)),
                               server_cert());
        use_trade_server(server.port());
        Json::Value reply;
        EXPECT_EQ(get_core_txn_sender().instant_open("EURUSD", "O", "1.1", "5", "1", reply), taken);
        EXPECT_EQ(get_core_txn_sender().transfer_funds("", "CNY", "C", "1.00", "F0", "1", reply),
                  taken);
        if (!taken) {
            EXPECT_TRUE(get_core_txn_sender().get_last_txn_error().outcome_unknown);
        }
        reply = Json::Value();
        EXPECT_TRUE(get_core_txn_sender().query_positions(reply));
        EXPECT_EQ(reply["HYH"].asString(), "C1");
    }
}

struct money_reply_case {
    std::string body;
    bool confirms;     // an operation whose success names what was done takes it
    bool transferred;  // the transfers, whose success names nothing, take it
};

// Where money moves a reply must carry its status as a text, neither blank nor a failure code
// padded with blanks, and a success must name what was done where the operation's receipt or
// success line shows it: without that number as a text that is not blank it confirms nothing.
// A refusal needs no number, and a success's info is never read. A query takes any answer as
// the status reads (no status at all is a success, and so is a padded failure code).
TEST_F(CoreTxnSender, AMoneyReplyWithoutAStatusTextOrTheNumberItNamesConfirmsNothing) {
    using s = core_txn_sender;
    using v = Json::Value;
    // Operations whose success must name one of the numbers in numbers; transfers below need only
    // a valid status.
    const std::vector<std::pair<const char*, std::function<bool(s&, v&)>>> confirming{
        {"instant_open",
         [](s& x, v& r) { return x.instant_open("EURUSD", "O", "1.1", "5", "1", r); }},
        {"instant_close",
         [](s& x, v& r) { return x.instant_close("EURUSD", "B", "C1", "1", "5", "1.1", r); }},
        {"close_all_contract", [](s& x, v& r) { return x.close_all_contract("B", "C1", r); }},
        {"place_open_order",
         [](s& x, v& r) { return x.place_open_order("EURUSD", "O", "1", "1.2", "0", r); }},
        {"place_combo_order",
         [](s& x, v& r) {
             return x.place_combo_order("EURUSD", "O", "1.2", "1.3", "1.1", "1", "0", r);
         }},
        {"place_close_order",
         [](s& x, v& r) { return x.place_close_order("EURUSD", "B", "C1", "1.1", "1.3", r); }},
        {"modify_order",
         [](s& x, v& r) { return x.modify_order("G1", "1.1", "1.3", "EURUSD", "B", "1", "1", r); }},
        {"modify_combo_order",
         [](s& x, v& r) {
             return x.modify_combo_order("G1", "0", "1.2", "1.1", "1.3", "EURUSD", "O", "1", r);
         }},
        {"cancel_order", [](s& x, v& r) { return x.cancel_order("G1", r); }},
        {"apply_delivery",
         [](s& x, v& r) {
             return x.apply_delivery("H1", "P1,1", "398.50", "0", "", "A", "1", "A7", r);
         }},
    };
    const std::vector<std::pair<const char*, std::function<bool(s&, v&)>>> transfers{
        {"transfer_funds",
         [](s& x, v& r) { return x.transfer_funds("", "CNY", "C", "1.00", "F0", "1", r); }},
        {"transfer_funds_by_operator",
         [](s& x, v& r) {
             return x.transfer_funds_by_operator("", "CNY", "C", "1.00", "O", "P", "C", "Q", "1",
                                                 r);
         }},
    };
    const std::string numbers = R"("HYH":"C1","GPLSH":"G1","GDLSH":"G1","JGBH":"J1")";
    // Reading the table: status "1" with all four numbers as non-blank strings passes both groups,
    // whatever jsoninfo holds. Numbers that are missing, empty, non-string or only whitespace fail
    // just the confirming group. A status that is missing, null, not a string, empty or padded
    // with whitespace fails both.
    const money_reply_case cases[] = {
        {R"({"jsontype":"1",)" + numbers + "}", true, true},
        {R"({"jsontype":"1","jsoninfo":5,)" + numbers + "}", true, true},
        {R"({"jsontype":"1","jsoninfo":{"a":"b"},)" + numbers + "}", true, true},
        {R"({"jsontype":"1","jsoninfo":"ok"})", false, true},
        {R"({"jsontype":"1","HYH":"","GPLSH":"","GDLSH":"","JGBH":""})", false, true},
        {R"({"jsontype":"1","HYH":true,"GPLSH":true,"GDLSH":true,"JGBH":true})", false, true},
        {R"({"jsontype":"1","HYH":7,"GPLSH":7,"GDLSH":7,"JGBH":7})", false, true},
        {"{}", false, false},
        {"{" + numbers + "}", false, false},
        {R"({"jsontype":null,)" + numbers + "}", false, false},
        {R"({"jsontype":true,)" + numbers + "}", false, false},
        {R"({"jsontype":"",)" + numbers + "}", false, false},
        // A failure's code padded with blanks is neither the failure nor a success, and a
        // blank number names nothing.
        {R"({"jsontype":"0 ","jsoninfo":"余额不足"})", false, false},
        {R"({"jsontype":" 9999","jsoninfo":"x",)" + numbers + "}", false, false},
        {R"({"jsontype":"\t0","jsoninfo":"x"})", false, false},
        {R"({"jsontype":" ",)" + numbers + "}", false, false},
        {R"({"jsontype":"1","HYH":" ","GPLSH":" ","GDLSH":"\t","JGBH":"  "})", false, true},
    };
    // Each body gets its own server, and every listed operation runs against it before
    // query_positions, which must accept the body whatever it holds.
    for (const money_reply_case& c : cases) {
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n" + c.body), server_cert());
        use_trade_server(server.port());
        for (const auto& [operations, taken] :
             {std::pair{&confirming, c.confirms}, std::pair{&transfers, c.transferred}}) {
            for (const auto& [name, call] : *operations) {
                SCOPED_TRACE(std::string(name) + " " + c.body);
                Json::Value reply;
                EXPECT_EQ(call(get_core_txn_sender(), reply), taken);
                if (!taken) {
                    EXPECT_TRUE(get_core_txn_sender().get_last_txn_error().outcome_unknown);
                }
            }
        }
        Json::Value reply;
        EXPECT_TRUE(get_core_txn_sender().query_positions(reply)) << c.body;
    }
    // A clean refusal makes every money operation return true with the refusal left in reply for
    // the caller to read.
    scripted_server refusing(answer("HTTP/1.1 200 OK\r\n\r\n"
                                    R"({"jsontype":"0","jsoninfo":"no"})"),
                             server_cert());
    use_trade_server(refusing.port());
    for (const auto& operations : {&confirming, &transfers}) {
        for (const auto& [name, call] : *operations) {
            Json::Value reply;
            EXPECT_TRUE(call(get_core_txn_sender(), reply)) << name;
            EXPECT_EQ(reply["jsoninfo"].asString(), "no") << name;
        }
    }
}

// A bank that encodes its reply into GBK after writing it leaves a trail byte 0x5C unescaped
// (王昞, 琝, 淺), and one that counts a C string's end into its length sends a NUL after the
// reply: every road reads such a reply, with the texts as sent.
TEST_F(CoreTxnSender, ATrailByteBackslashAndATrailingNulAreReadOnEveryRoad) {
    const std::string refusal =
        std::string(R"({"jsontype":"0","jsoninfo":"余额不足，王昞"})") + '\0';
    // The four-argument constructor keeps the embedded NULs; the plain literal would end at the
    // first one.
    const std::string success =
        R"({"jsontype":"1","HYH":"琝1","GPLSH":"淺","GDLSH":"淺","JGBH":"昞","CJSJ":"淺")"
        R"(,"array":[{"HYH":"王昞"}]})" +
        std::string("\0\r\n\0", 4);
    for (const std::string& body : {refusal, success}) {
        // Content-Length counts the trailing NULs too, so they arrive as part of the body the
        // sender must read.
        scripted_server server(answer("HTTP/1.1 200 OK\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body),
                               server_cert());
        use_trade_server(server.port());
        Json::Value reply;
        // A money operation returns true for both bodies. check_reply then tells the refusal,
        // false with its message, from the success.
        ASSERT_TRUE(get_core_txn_sender().instant_open("EURUSD", "O", "1.1", "5", "1", reply))
            << body;
        std::string message = "untouched";
        if (body == refusal) {
            EXPECT_FALSE(check_reply(reply, message));
            EXPECT_EQ(message, "余额不足，王昞");
        } else {
            EXPECT_TRUE(check_reply(reply, message));
            EXPECT_EQ(reply["HYH"].asString(), "琝1");
            EXPECT_EQ(reply["CJSJ"].asString(), "淺");
        }
        reply = Json::Value();
        ASSERT_TRUE(get_core_txn_sender().transfer_funds("", "CNY", "C", "1.00", "F0", "1", reply))
            << body;
        reply = Json::Value();
        ASSERT_TRUE(get_core_txn_sender().query_positions(reply)) << body;
        if (body == success) {
            EXPECT_EQ(reply["array"][0]["HYH"].asString(), "王昞");
        }
    }
}

// A non-success status is still a parsed answer, so the call returns true and the caller sees
// jsontype as sent.
TEST_F(CoreTxnSender, ARefusalStillParsesAndReturnsTrue) {
    scripted_server server(
        answer("HTTP/1.1 200 OK\r\n\r\n{\"jsontype\":\"9999\",\"jsoninfo\":\"bye\"}"),
        server_cert());
    use_trade_server(server.port());
    Json::Value reply;
    ASSERT_TRUE(get_core_txn_sender().query_system_notice(reply));
    EXPECT_EQ(reply["jsontype"].asString(), "9999");
}

TEST(MakeServerUrl, JoinsTheTradeServerAndThePath) {
    use_trade_server("8443");
    EXPECT_EQ(make_server_url("/kpaapp/uploadErrorMsg.do"),
              "https://127.0.0.1:8443/kpaapp/uploadErrorMsg.do");
}

TEST(FormatInt, WritesThroughAStream) {
    EXPECT_EQ(format_int(300), "300");
    EXPECT_EQ(format_int(-7), "-7");
    // With a width of 5 and fill '0', 42 is padded on the left to 00042.
    EXPECT_EQ(format_int(42, 5, '0'), "00042");
}

}  // namespace
