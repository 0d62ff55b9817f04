// Orders of every kind, their queries, the fund transfer with its flow query, physical delivery
// and the log-out, driven through the client's sender against the test server's book.
#include "tests/integration/client_fixture.h"

#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/session_account_info.h"

namespace qrx::integration {
namespace {

// The reply was parsed and the server accepted it.
::testing::AssertionResult accepted(bool sent, const Json::Value& reply) {
    if (!sent)
        return ::testing::AssertionFailure()
               << "not sent: " << get_core_txn_sender().get_last_txn_error().text;
    const verdict v = judge(reply);
    if (!v.accepted)
        return ::testing::AssertionFailure() << "refused: " << v.message;
    return ::testing::AssertionSuccess();
}

class integration_trading : public integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
    }

    Json::Value positions() {
        Json::Value reply;
        EXPECT_TRUE(accepted(sender().query_positions(reply), reply));
        return reply;
    }
    Json::Value orders() {
        Json::Value reply;
        EXPECT_TRUE(accepted(sender().query_orders("", "", "", "", 0, 100, reply), reply));
        return reply;
    }
};

TEST_F(integration_trading, OrdersOfEveryKindAreListedClosedAndFoundInTheHistory) {
    // The server carries out pending orders when its walking price crosses them; the orders
    // below must stay pending until cancelled, whatever the walk does meanwhile.
    pin_prices("GBPUSD", 1.2650, 1.2653);
    pin_prices("XAGCNY", 5.8200, 5.8300);
    Json::Value open;
    ASSERT_TRUE(accepted(sender().instant_open("EURUSD", "O", "1.0925", "5", "2", open), open));
    // The contract number from the open reply is the key used to find this position in every later
    // positions query.
    const std::string contract = text_of(open, "HYH");
    EXPECT_EQ(text_of(open, "MMFX"), std::string("\xc2\xf2") /* 买 */);
    EXPECT_EQ(text_of(open, "DYHB") + text_of(open, "DEHB"), "EURUSD");
    EXPECT_EQ(text_of(open, "JYSL"), "2");
    std::optional<Json::Value> held = find_row(positions(), "HYH", contract);
    ASSERT_TRUE(held);
    EXPECT_EQ(text_of(*held, "JYSS"), "2");
    // A GDLSH of "null" means no take-profit/stop-loss order is attached yet; it becomes the
    // order's serial at 184 and returns to "null" after the cancel at 219.
    EXPECT_EQ(text_of(*held, "GDLSH"), "null");

    // One lot closed at once; the other stays.
    Json::Value closed;
    // One lot is closed at 1.092, and the reply carries that price at four places, as 1.0920. The
    // "B" direction matches a position opened with "O", whose MMFX reads the buy text.
    ASSERT_TRUE(accepted(sender().instant_close("EURUSD", "B", contract, "1", "5", "1.092", closed),
                         closed));
    EXPECT_EQ(text_of(closed, "ZDHL"), "1.0920");
    EXPECT_EQ(text_of(closed, "RRDC"), "5");
    held = find_row(positions(), "HYH", contract);
    ASSERT_TRUE(held);
    // Two lots were open and one was closed, so one remains on the same contract.
    EXPECT_EQ(text_of(*held, "JYSS"), "1");

    // A pending open, a combined order and a take-profit/stop-loss order on the position.
    Json::Value pending, combo, tpsl;
    // This is a pending open at 6.1000 against the pinned XAGCNY prices of 5.8200/5.8300. It must
    // stay pending until it is modified at 196.
    ASSERT_TRUE(
        accepted(sender().place_open_order("XAGCNY", "B", "1", "6.1000", "0", pending), pending));
    ASSERT_TRUE(accepted(
        sender().place_combo_order("GBPUSD", "O", "1.2500", "1.3000", "1.2000", "3", "0", combo),
        combo));
    EXPECT_EQ(text_of(combo, "KPHL"), "1.2500");
    ASSERT_TRUE(accepted(
        sender().place_close_order("EURUSD", "B", contract, "1.0000", "1.2000", tpsl), tpsl));
    // Each order's GPLSH serial is what rows in the orders list, the position's GDLSH and the
    // modify and cancel calls all refer to.
    const std::string pending_no = text_of(pending, "GPLSH");
    const std::string combo_no = text_of(combo, "GPLSH");
    const std::string tpsl_no = text_of(tpsl, "GPLSH");

    Json::Value list = orders();
    // ZTS counts the three pending orders just placed: the open, the combined order and the
    // take-profit/stop-loss order.
    EXPECT_EQ(text_of(list, "ZTS"), "3");
    const struct {
        std::string serial;
        std::string kind;
    } kinds[] = {{pending_no, "\xbf\xaa\xb2\xd6\xb9\xd2\xb5\xa5" /* 开仓挂单 */},
                 {combo_no, "\xd7\xe9\xba\xcf\xb9\xd2\xb5\xa5" /* 组合挂单 */},
                 {tpsl_no, "\xc6\xbd\xb2\xd6\xb9\xd2\xb5\xa5" /* 平仓挂单 */}};
    // Every serial must appear in the list, with its GPFS kind text telling the three order kinds
    // apart.
    for (const auto& k : kinds) {
        std::optional<Json::Value> row = find_row(list, "GPLSH", k.serial);
        ASSERT_TRUE(row) << k.serial;
        EXPECT_EQ(text_of(*row, "GPFS"), k.kind);
    }
    held = find_row(positions(), "HYH", contract);
    ASSERT_TRUE(held);
    EXPECT_EQ(text_of(*held, "GDLSH"), tpsl_no);
    EXPECT_EQ(text_of(*held, "PPZSJG"), "1.0000");

    // Modifications of each kind of order.
    Json::Value changed;
    // Changing the take-profit/stop-loss order to 1.0100/1.1900 shows up on the position itself as
    // PPZSJG and PPYLJG, not only in the orders list.
    ASSERT_TRUE(accepted(
        sender().modify_order(tpsl_no, "1.0100", "1.1900", "EURUSD", "B", "1", "1", changed),
        changed));
    held = find_row(positions(), "HYH", contract);
    ASSERT_TRUE(held);
    EXPECT_EQ(text_of(*held, "PPZSJG"), "1.0100");
    EXPECT_EQ(text_of(*held, "PPYLJG"), "1.1900");
    // The pending open's price moves to 6.2000 and its quantity to "2". The reply echoes the new
    // quantity, and the list later shows the price as KPYLHL.
    ASSERT_TRUE(
        accepted(sender().modify_order(pending_no, "0", "6.2000", "XAGCNY", "B", "2", "0", changed),
                 changed));
    EXPECT_EQ(text_of(changed, "JYSL"), "2");
    ASSERT_TRUE(accepted(sender().modify_combo_order(combo_no, "0", "1.2600", "1.2100", "1.3100",
                                                     "GBPUSD", "O", "3", changed),
                         changed));
    EXPECT_EQ(text_of(changed, "DEYLHL"), "1.3100");
    // The list is fetched again so the modifications are checked as stored by the server, not just
    // as echoed in the replies.
    list = orders();
    std::optional<Json::Value> row = find_row(list, "GPLSH", pending_no);
    ASSERT_TRUE(row);
    EXPECT_EQ(text_of(*row, "KPYLHL"), "6.2000");
    row = find_row(list, "GPLSH", combo_no);
    ASSERT_TRUE(row);
    EXPECT_EQ(text_of(*row, "ZSHL"), "1.2100");

    // Cancelling the take-profit/stop-loss order frees the position again.
    Json::Value cancelled;
    // After the cancel, the order count drops from 3 to 2 and the position's GDLSH goes back to
    // "null".
    ASSERT_TRUE(accepted(sender().cancel_order(tpsl_no, cancelled), cancelled));
    EXPECT_EQ(text_of(cancelled, "GDLSH"), tpsl_no);
    EXPECT_EQ(text_of(orders(), "ZTS"), "2");
    held = find_row(positions(), "HYH", contract);
    ASSERT_TRUE(held);
    EXPECT_EQ(text_of(*held, "GDLSH"), "null");

    // Close all: one request per contract.
    Json::Value second;
    ASSERT_TRUE(accepted(sender().instant_open("USDJPY", "B", "148.5", "5", "1", second), second));
    // Both contracts are closed with one close_all_contract request each. A buy position gets "B"
    // and any other gets "O", the same pairing the instant close used.
    for (const std::string& c : {contract, text_of(second, "HYH")}) {
        std::optional<Json::Value> p = find_row(positions(), "HYH", c);
        ASSERT_TRUE(p) << c;
        const std::string direct =
            text_of(*p, "MMFX") == std::string("\xc2\xf2") /* 买 */ ? "B" : "O";
        Json::Value all;
        ASSERT_TRUE(accepted(sender().close_all_contract(direct, c, all), all));
        EXPECT_FALSE(text_of(all, "YHDC").empty());
    }
    // Both contracts were closed in full, so the position list is empty.
    EXPECT_EQ(positions()["array"].size(), 0u);

    Json::Value history;
    // The day's history holds three closes, newest first. The USDJPY close-all came last, then the
    // EURUSD close-all, then the earlier one-lot instant close.
    ASSERT_TRUE(accepted(sender().query_close_history("ALL", today(), today(), 0, 20, "Y", history),
                         history));
    EXPECT_EQ(text_of(history, "ZTS"), "3");
    std::vector<std::string> ways;
    for (const auto& r : history["array"])
        ways.push_back(text_of(r, "HYH") + text_of(r, "CJFS"));
    EXPECT_EQ(
        ways,
        (std::vector<std::string>{
            text_of(second, "HYH") + std::string("\xc8\xab\xb2\xbf\xc6\xbd\xb2\xd6") /* 全部平仓 */,
            contract + std::string("\xc8\xab\xb2\xbf\xc6\xbd\xb2\xd6") /* 全部平仓 */,
            contract + std::string("\xbc\xb4\xca\xb1\xc6\xbd\xb2\xd6") /* 即时平仓 */}));
    // None of the three closed rows matches the "CNY" filter, so the count is 0.
    Json::Value cny_only;
    ASSERT_TRUE(accepted(
        sender().query_close_history("CNY", today(), today(), 0, 20, "Y", cny_only), cny_only));
    EXPECT_EQ(text_of(cny_only, "ZTS"), "0");
}

TEST_F(integration_trading, FundTransferWithItsPasswordAndTheFundFlow) {
    std::string pwd;
    // The settlement password is encrypted with the server's RSA modulus before it is sent; the
    // server checks it on the transfer.
    ASSERT_TRUE(crypt_helper().encrypt_single(get_server_rsa_modulus(), settle_password, pwd));
    Json::Value out;
    ASSERT_TRUE(accepted(sender().transfer_funds("", "USD", "K", "100.00", pwd, "2", out), out));

    std::string wrong;
    ASSERT_TRUE(crypt_helper().encrypt_single(get_server_rsa_modulus(), "246811", wrong));
    Json::Value refused;
    // The wrong password is sent and parsed, hence ASSERT_TRUE on the send. The refusal comes only
    // from the server's reply message.
    ASSERT_TRUE(sender().transfer_funds("", "USD", "K", "100.00", wrong, "2", refused));
    EXPECT_EQ(judge(refused).message, std::string("\xbd\xe1\xcb\xe3\xd5\xcb\xbb\xa7\xc3\xdc\xc2\xeb"
                                                  "\xb4\xed\xce\xf3") /* 结算账户密码错误 */);

    // The funds as the main window reloads them.
    Json::Value account;
    ASSERT_TRUE(accepted(sender().query_account_info(account), account));
    fund_record_map funds;
    unknown_accounts unknown;
    // The account reply must parse into fund records with no unknown accounts before it replaces
    // the session's funds, as the main window's reload does.
    ASSERT_EQ(fund_records_from_reply(account, funds, unknown), fund_reply::records);
    ASSERT_TRUE(unknown.empty());
    get_session_account_info().funds.replace(funds);
    // The USD exchange balance of 49900.00 reflects only the accepted 100.00 transfer out.
    EXPECT_DOUBLE_EQ(get_session_account_info().funds.find("USD")->exchange_balance, 49900.00);

    Json::Value flows;
    ASSERT_TRUE(
        accepted(sender().query_transfer_history(today(), today(), "0", "20", "Y", flows), flows));
    // Only one flow row exists, so the refused transfer left no trace in the fund flow.
    ASSERT_EQ(flows["array"].size(), 1u);
    const Json::Value& flow = flows["array"][0];
    EXPECT_EQ(text_of(flow, "BZ"), "USD");
    EXPECT_EQ(text_of(flow, "CHBZ"), std::string("\xbb\xe3") /* 汇 */);
    EXPECT_EQ(text_of(flow, "JYZL"), std::string("\xd7\xaa\xb3\xf6") /* 转出 */);
    EXPECT_EQ(text_of(flow, "JYJE"), "100.00");
}

TEST_F(integration_trading, PhysicalDeliveryOfAGoldContract) {
    Json::Value gold;
    ASSERT_TRUE(accepted(sender().instant_open("XAUCNY", "O", "452.3", "5", "1", gold), gold));
    const std::string contract = text_of(gold, "HYH");

    Json::Value deliverable, outlets, products, base;
    ASSERT_TRUE(accepted(sender().query_deliverable_contracts("XAUCNY", "O", 0, 50, deliverable),
                         deliverable));
    // The freshly opened gold contract must be listed as deliverable before the application can
    // name it.
    ASSERT_TRUE(find_row(deliverable, "HYH", contract));
    ASSERT_TRUE(accepted(sender().query_base_info(base), base));
    ASSERT_TRUE(accepted(sender().query_pickup_outlets(0, 20, outlets), outlets));
    ASSERT_TRUE(accepted(sender().query_physical_products(0, 20, products), products));
    ASSERT_TRUE(find_row(products, "CPBH", "P100"));
    // The first pickup outlet's DZBH address number goes into the application. Its THJGMC name is
    // later compared with the delivery detail.
    const std::string address_no = text_of(outlets["array"][0], "DZBH");

    // The base price and picker name are taken from server replies, so the application carries
    // values the server already holds.
    const std::string base_price = text_of(products, "JCJJ");
    const std::string picker = text_of(base, "THRXM");
    Json::Value applied;
    ASSERT_TRUE(accepted(sender().apply_delivery(contract, "P100,2", base_price, "0", "", picker,
                                                 "13800000001", address_no, applied),
                         applied));
    const std::string delivery_no = text_of(applied, "JGBH");
    // An application naming more contracts than one request can carry is never sent.
    std::string many = contract;
    // The contract is repeated with "#" separators until the string reaches at least 8000
    // characters.
    while (many.size() < 8000)
        many += "#" + contract;
    const std::size_t requests = request_targets().size();
    Json::Value too_long;
    EXPECT_FALSE(sender().apply_delivery(many, "P100,2", base_price, "0", "", picker, "13800000001",
                                         address_no, too_long));
    // The sender refuses the oversized request itself, with error code 0 and its own text. The
    // unchanged request count proves nothing reached the server.
    EXPECT_EQ(sender().get_last_txn_error().code, 0);
    EXPECT_EQ(sender().get_last_txn_error().text,
              std::string("\xc7\xeb\xc7\xf3\xb9\xfd\xb3\xa4") /* 请求过长 */);
    EXPECT_EQ(request_targets().size(), requests);
    // The delivered contract has left the book.
    Json::Value again;
    // Delivering the same contract again is sent and parsed but refused, and the message names the
    // contract.
    ASSERT_TRUE(sender().apply_delivery(contract, "P100,2", base_price, "0", "", picker,
                                        "13800000001", address_no, again));
    EXPECT_EQ(
        judge(again).message,
        std::string("\xba\xcf\xd4\xbc\xb2\xbb\xbf\xc9\xbd\xbb\xb8\xee\xa3\xba") /* 合约不可交割： */
            + contract);

    Json::Value records, detail, contracts, pieces;
    ASSERT_TRUE(
        accepted(sender().query_delivery_records(today(), today(), 0, 20, records), records));
    // The application's JGBH number is the key for the records, detail, contract and product
    // queries that follow.
    std::optional<Json::Value> row = find_row(records, "JGBH", delivery_no);
    ASSERT_TRUE(row);
    EXPECT_EQ(text_of(*row, "THRXM"), picker);
    EXPECT_EQ(text_of(*row, "JGHJZL"), "200");
    ASSERT_TRUE(accepted(sender().query_delivery_detail(delivery_no, detail), detail));
    EXPECT_EQ(text_of(detail, "THJG"), text_of(outlets["array"][0], "THJGMC"));
    ASSERT_TRUE(
        accepted(sender().query_delivery_contracts(delivery_no, 0, 50, contracts), contracts));
    EXPECT_EQ(text_of(contracts, "HYHJZL"), "1000");
    ASSERT_TRUE(find_row(contracts, "HYH", contract));
    ASSERT_TRUE(accepted(sender().query_delivery_products(delivery_no, 0, 50, pieces), pieces));
    EXPECT_EQ(text_of(pieces, "HJZL"), "200");
}

}  // namespace
}  // namespace qrx::integration
