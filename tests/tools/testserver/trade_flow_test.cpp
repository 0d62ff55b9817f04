// The trade server driven in the client's order: picture, public key, login, account, session
// check, notice, one order of each kind with its queries, transfer, delivery, log-out.
#include "tests/tools/testserver/server_fixture.h"

namespace qrx::testserver::testing {
namespace {

// Direction labels come back as GBK bytes, so the tests compare raw bytes rather than UTF-8 text.
const std::string buy_label = "\xC2\xF2";   // 买 in GBK
const std::string sell_label = "\xC2\xF4";  // 卖

// Linear scan of list for the first item whose key field equals value as a string; returns a
// pointer into list, valid only while list lives, or nullptr if nothing matches.
const Json::Value* find_in(const Json::Value& list, const char* key, const std::string& value) {
    for (const auto& item : list)
        if (item[key].asString() == value)
            return &item;
    return nullptr;
}

TEST_F(server_test, PictureIsAPngAndStartsASession) {
    // Fetching the picture is what opens a session: the reply sets the QRXSID cookie, and the
    // spaces in imageId are sent escaped as %20.
    const raw_reply picture = client_->get("/kpaapp/AddInYard/AddInImage?imageId=2024%201%205");
    ASSERT_EQ(picture.status, 200);
    // The first 8 bytes must be the PNG signature.
    EXPECT_EQ(picture.body.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    // set_cookie starts with a space before QRXSID, and the string is passed back unchanged as the
    // cookie of the calls below.
    EXPECT_EQ(picture.set_cookie.find(" QRXSID="), 0u) << picture.set_cookie;
    EXPECT_NE(picture.set_cookie.find("; Path=/kpaapp"), std::string::npos);
    // The test control endpoint returns the session's picture code, 4 characters long.
    const raw_reply code = client_->get("/testctl/code", {}, picture.set_cookie);
    EXPECT_EQ(code.text("code").size(), 4u);
    const raw_reply key = client_->get("/kpaapp/getPvk.do", {}, picture.set_cookie);
    EXPECT_EQ(key.text("pvk"), server_->server().trade().key().modulus_hex());
    // 256 hex digits at 4 bits each make a 1024-bit modulus.
    EXPECT_EQ(key.text("pvk").size(), 256u);
}

TEST_F(server_test, LoginOrderOrdersQueriesAndLogOut) {
    // log_in from the fixture returns the cookie of a logged-in session, passed to every call
    // below.
    const std::string cookie = log_in();

    const raw_reply account = call("queryAccountInfo.do", {{"accountId", customer_no}}, cookie);
    // Two account rows: the first in CNY with 2000000.00; the transfer test reads the second row's
    // HYE.
    ASSERT_EQ(account.json["array"].size(), 2u) << account.body;
    EXPECT_EQ(account.json["array"][0]["BZ"].asString(), "CNY");
    EXPECT_EQ(account.json["array"][0]["CYE"].asString(), "2000000.00");
    EXPECT_EQ(call("brchCrm.do", {{"accountId", customer_no}}, cookie).text("FHKY"), "1");

    const raw_reply session = call("getSession.do", {{"accountId", customer_no}}, cookie);
    // The product list is separated by '|', and the per-product values in sessionPoint use the
    // same separator.
    EXPECT_EQ(session.text("sessioncplb"), "XAUCNY|XAGCNY|EURUSD|GBPUSD|AUDUSD|USDJPY");
    EXPECT_EQ(session.json["sessionPoint"]["XAUCNY"].asString(), "0.50|1000");
    EXPECT_EQ(session.json["sessionParameter"]["DBZDSS"].asString(), "50");
    // sys.do answers with a non-empty XTGG while the session lives; after logOut the same call
    // returns jsontype 9999.
    EXPECT_FALSE(call("sys.do", {}, cookie).text("XTGG").empty());

    // Instant open: listed as a position.
    const raw_reply open = call("insOpen.do",
                                {{"accountId", customer_no},
                                 {"currency", "EURUSD"},
                                 {"direct", "O"},
                                 {"openRate", "1.0925"},
                                 {"point", "5"},
                                 {"tradeAmount", "2"}},
                                cookie);
    ASSERT_EQ(open.text("jsontype"), "1") << open.body;
    // Direction "O" comes back labelled buy, and the pair is split over DYHB and DEHB.
    EXPECT_EQ(open.text("MMFX"), buy_label);
    EXPECT_EQ(open.text("DYHB") + open.text("DEHB"), "EURUSD");
    EXPECT_EQ(open.text("JYSL"), "2");
    // The contract number ties together the close order, the instant closes, the history and the
    // position listing below.
    const std::string contract = open.text("HYH");

    // Pending open, combined and take-profit/stop-loss orders.
    const raw_reply pending = call("orOpen.do",
                                   {{"accountId", customer_no},
                                    {"currency", "XAGCNY"},
                                    {"direct", "B"},
                                    {"loseRate", "0"},
                                    {"payOffRate", "6.1000"},
                                    {"tradeAmount", "1"}},
                                   cookie);
    // A pending open of one lot of XAGCNY in direction B, with loseRate 0 and its payOffRate
    // echoed back as YLHL.
    ASSERT_EQ(pending.text("jsontype"), "1") << pending.body;
    EXPECT_EQ(pending.text("YLHL"), "6.1000");
    const raw_reply combo = call("orcOpen.do",
                                 {{"accountId", customer_no},
                                  {"currency", "GBPUSD"},
                                  {"direct", "O"},
                                  {"kind", "0"},
                                  {"loseRate", "1.2000"},
                                  {"openRate", "1.2500"},
                                  {"payOffRate", "1.3000"},
                                  {"tradeAmount", "3"}},
                                 cookie);
    // The combined order (kind 0) carries an open rate between its two limits, 1.2000 below and
    // 1.3000 above; KPHL echoes the open rate.
    ASSERT_EQ(combo.text("jsontype"), "1") << combo.body;
    EXPECT_EQ(combo.text("KPHL"), "1.2500");
    // The take-profit/stop-loss order is tied to the EURUSD contract and goes in direction B, the
    // opposite side, so it is labelled sell.
    const raw_reply close_order = call("orClose.do",
                                       {{"accountId", customer_no},
                                        {"contractId", contract},
                                        {"currency", "EURUSD"},
                                        {"direct", "B"},
                                        {"loseRate", "1.0000"},
                                        {"payOffRate", "1.2000"}},
                                       cookie);
    ASSERT_EQ(close_order.text("jsontype"), "1") << close_order.body;
    EXPECT_EQ(close_order.text("MMFX"), sell_label);

    const raw_reply held =
        call("unQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie);
    // The position row points at its close order: GDLSH equals the order's GPLSH, and PPYLJG
    // carries the order's payOffRate; JYSS is still the 2 lots.
    const Json::Value* row = find_in(held.json["array"], "HYH", contract);
    ASSERT_NE(row, nullptr) << held.body;
    EXPECT_EQ((*row)["GDLSH"].asString(), close_order.text("GPLSH"));
    EXPECT_EQ((*row)["PPYLJG"].asString(), "1.2000");
    EXPECT_EQ((*row)["JYSS"].asString(), "2");

    const raw_reply orders =
        call("orQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie);
    // Three live orders: the pending open, the combined order and the close order.
    EXPECT_EQ(orders.text("ZTS"), "3") << orders.body;
    ASSERT_NE(find_in(orders.json["array"], "GPLSH", pending.text("GPLSH")), nullptr);
    EXPECT_EQ((*find_in(orders.json["array"], "GPLSH", combo.text("GPLSH")))["GPFS"].asString(),
              "\xD7\xE9\xBA\xCF\xB9\xD2\xB5\xA5");  // 组合挂单

    // Modify the take-profit/stop-loss order, cancel the pending open.
    const raw_reply modified = client_->get("/kpaapp/updateOr.do",
                                            {{"amount", "2"},
                                             {"currency", "EURUSD"},
                                             {"direct", "B"},
                                             {"loseRate1", "1.0500"},
                                             {"loseRate2", "0"},
                                             {"orderType", "1"},
                                             {"payOffRate1", "1.1500"},
                                             {"payOffRate2", "0"},
                                             {"sequence", close_order.text("GPLSH")},
                                             {"timeLimit", "20090501"},
                                             {"type", "1"}},
                                            cookie);
    // updateOr.do type 1 rewrites the close order found by sequence, its GPLSH; the new
    // payOffRate1 of 1.1500 comes back as DYYLHL.
    ASSERT_EQ(modified.text("jsontype"), "1") << modified.body;
    EXPECT_EQ(modified.text("DYYLHL"), "1.1500");
    // Type 0 cancels the order named by sequence, and the reply names it in GDLSH; the order count
    // then drops from 3 to 2.
    const raw_reply cancelled = client_->get(
        "/kpaapp/updateOr.do", {{"sequence", pending.text("GPLSH")}, {"type", "0"}}, cookie);
    EXPECT_EQ(cancelled.text("GDLSH"), pending.text("GPLSH"));
    EXPECT_EQ(
        call("orQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie)
            .text("ZTS"),
        "2");

    // Instant close of one lot, then close-all of the rest: both in today's history.
    const raw_reply closed = call("insClose.do",
                                  {{"accountId", customer_no},
                                   {"closeAllFlag", "1"},
                                   {"contractId", contract},
                                   {"currency", "EURUSD"},
                                   {"direct", "B"},
                                   {"point", "5"},
                                   {"rate", "1.0915"},
                                   {"tradeAmount", "1"}},
                                  cookie);
    // closeAllFlag "1" went with the close of one of the 2 lots at rate 1.0915, echoed as ZDHL;
    // YHDC must be filled.
    ASSERT_EQ(closed.text("jsontype"), "1") << closed.body;
    EXPECT_EQ(closed.text("ZDHL"), "1.0915");
    EXPECT_FALSE(closed.text("YHDC").empty());
    // closeAllFlag "0" closes what remains of the contract, here without amount, rate or currency.
    const raw_reply all_closed = call("insClose.do",
                                      {{"accountId", customer_no},
                                       {"closeAllFlag", "0"},
                                       {"contractId", contract},
                                       {"direct", "B"}},
                                      cookie);
    ASSERT_EQ(all_closed.text("jsontype"), "1") << all_closed.body;
    EXPECT_EQ(all_closed.text("HYH"), contract);
    // With both lots closed, no position is left.
    EXPECT_EQ(
        call("unQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie)
            .json["array"]
            .size(),
        0u);
    // The query spans 2000 to 2099 with isToday Y, wide enough to take in today's closes.
    const raw_reply history = call("conQuery.do",
                                   {{"accountId", customer_no},
                                    {"amount", "50"},
                                    {"beginDate", "20000101"},
                                    {"currency", "USD"},
                                    {"endDate", "20991231"},
                                    {"isToday", "Y"},
                                    {"start", "0"}},
                                   cookie);
    // Two rows in today's history, one per close, with the contract first.
    EXPECT_EQ(history.text("ZTS"), "2") << history.body;
    EXPECT_EQ(history.json["array"][0]["HYH"].asString(), contract);
    // The close order went with the position.
    EXPECT_EQ(
        call("orQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie)
            .text("ZTS"),
        "1");

    // After logOut the cookie no longer names a session, so sys.do answers jsontype 9999.
    EXPECT_EQ(call("logOut.do", {}, cookie).text("jsontype"), "1");
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "9999");
}

TEST_F(server_test, TransferChecksTheSettlementPasswordAndIsListed) {
    const std::string cookie = log_in();
    const std::string modulus = server_->server().trade().key().modulus_hex();
    // PWD is the settlement password encrypted with encrypt_single; accountIdE stays empty for
    // this customer, unlike the second customer's signed transfers.
    auto transfer = [&](const std::string& password, const std::string& amount,
                        const std::string& type) {
        return call("fundTransform.do",
                    {{"PWD", encrypt_single(modulus, password)},
                     {"accountId", customer_no},
                     {"accountIdE", ""},
                     {"amount", amount},
                     {"currency", "USD"},
                     {"flag", "K"},
                     {"type", type}},
                    cookie);
    };
    // A wrong settlement password is refused; the right one moves 12.30 with type "1"; type "2"
    // for more than is held is refused.
    EXPECT_EQ(transfer("000000", "10.00", "1").text("jsontype"), "0");
    EXPECT_EQ(transfer("246810", "12.30", "1").text("jsontype"), "1");
    EXPECT_EQ(transfer("246810", "99999999.00", "2").text("jsontype"), "0");  // more than held
    const raw_reply flows = call("fundTransQuery.do",
                                 {{"accountId", customer_no},
                                  {"amount", "50"},
                                  {"beginDate", "20240101"},
                                  {"endDate", "20240101"},
                                  {"isToday", "Y"},
                                  {"start", "0"}},
                                 cookie);
    // Only the one accepted transfer is listed; the two refused ones leave no flow.
    ASSERT_EQ(flows.json["array"].size(), 1u) << flows.body;
    EXPECT_EQ(flows.json["array"][0]["JYJE"].asString(), "12.30");
    const raw_reply account = call("queryAccountInfo.do", {{"accountId", customer_no}}, cookie);
    // The accepted type "1" transfer of 12.30 shows in the second account row, whose HYE reads
    // 50012.30.
    EXPECT_EQ(account.json["array"][1]["HYE"].asString(), "50012.30");
}

TEST_F(server_test, DeliveryOfAGoldPosition) {
    const std::string cookie = log_in();
    // Opens one lot of XAUCNY in direction O so there is a position to deliver.
    const raw_reply open = call("insOpen.do",
                                {{"accountId", customer_no},
                                 {"currency", "XAUCNY"},
                                 {"direct", "O"},
                                 {"openRate", "452.3000"},
                                 {"point", "0"},
                                 {"tradeAmount", "1"}},
                                cookie);
    ASSERT_EQ(open.text("jsontype"), "1") << open.body;
    const raw_reply deliverable = call("ctrQuery.do",
                                       {{"accountId", customer_no},
                                        {"amount", "50"},
                                        {"currency", "XAUCNY"},
                                        {"direct", "O"},
                                        {"start", "0"}},
                                       cookie);
    ASSERT_EQ(deliverable.json["array"].size(), 1u);
    // One lot is listed as deliverable, with HYZL 1000.
    EXPECT_EQ(deliverable.json["array"][0]["HYZL"].asString(), "1000");
    const raw_reply products =
        call("pdpQuery.do", {{"accountId", customer_no}, {"amount", "20"}, {"start", "0"}}, cookie);
    EXPECT_EQ(products.text("ZTS"), "4");
    // Only the first outlet from this list is used, for addressNo and again to check devInfo.do.
    const raw_reply outlets = call(
        "pdadrQuery.do", {{"accountId", customer_no}, {"amount", "50"}, {"start", "0"}}, cookie);
    const raw_reply base = call("baseInfoQue.do", {{"accountId", customer_no}}, cookie);
    EXPECT_FALSE(base.text("ZJH").empty());

    // The application combines the first outlet's DZBH, the base price from pdpQuery.do, the new
    // contract and the picker named in baseInfoQue.do; both totals, JGHJZL and HYHJZL, must come
    // to the contract's 1000.
    const raw_reply applied = call("phyDev.do",
                                   {{"accountId", customer_no},
                                    {"addressNo", outlets.json["array"][0]["DZBH"].asString()},
                                    {"basePrice", products.text("JCJJ")},
                                    {"conList", open.text("HYH")},
                                    {"contact", "13800000001"},
                                    {"invoiceName", ""},
                                    {"pickerName", base.text("THRXM")},
                                    {"prodList", "P100,5#P500,1"},
                                    {"provideInvoice", "0"}},
                                   cookie);
    ASSERT_EQ(applied.text("jsontype"), "1") << applied.body;
    EXPECT_EQ(applied.text("JGHJZL"), "1000");
    EXPECT_EQ(applied.text("HYHJZL"), "1000");
    // JGBH is the delivery number that the record, contract, product and outlet queries below look
    // up.
    const std::string number = applied.text("JGBH");

    const raw_reply records = call("pdtrQuery.do",
                                   {{"accountId", customer_no},
                                    {"amount", "20"},
                                    {"beginDate", "20000101"},
                                    {"endDate", "20991231"},
                                    {"start", "0"}},
                                   cookie);
    ASSERT_EQ(records.text("ZTS"), "1");
    EXPECT_EQ(records.json["array"][0]["JGBH"].asString(), number);
    // One set of parameters serves both ctrInfo.do and prdInfo.do.
    const std::map<std::string, std::string> detail{
        {"accountId", customer_no}, {"amount", "50"}, {"deliveryNo", number}, {"start", "0"}};
    EXPECT_EQ(call("ctrInfo.do", detail, cookie).json["array"][0]["HYH"].asString(),
              open.text("HYH"));
    EXPECT_EQ(call("prdInfo.do", detail, cookie).text("HJZL"), "1000");
    // The outlet named in the delivery is the same first outlet whose DZBH was sent as addressNo.
    EXPECT_EQ(call("devInfo.do", {{"accountId", customer_no}, {"deliveryNo", number}}, cookie)
                  .text("THJG"),
              outlets.json["array"][0]["THJGMC"].asString());
    // The delivered contract has left the book.
    EXPECT_EQ(
        call("unQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie)
            .json["array"]
            .size(),
        0u);
}

TEST_F(server_test, DemandedPasswordChangeThenLoginWithTheNewPassword) {
    // The second customer's licence is its own signature over its number; its first login must be
    // followed by a password change.
    const std::string licence =
        sign_licence(server_->server().pki().customer_cert_files.at("8880002"),
                     server_->endpoints().customer_cert_passphrase, "8880002");
    auto s = client_->open_session();
    const raw_reply first = client_->get("/kpaapp/login.do",
                                         {{"accountId", "8880002"},
                                          {"addtionCode", s.code},
                                          {"certLicence", licence},
                                          {"checkType", "1"},
                                          {"pwd", encrypt_pair(s.modulus, "33334444")},
                                          {"type", "I"}},
                                         s.cookie);
    ASSERT_EQ(first.text("jsontype"), "1") << first.body;
    // MMXG present in the login reply marks the demanded change; until the change is done,
    // getSession.do answers 9999.
    EXPECT_FALSE(first.text("MMXG").empty());
    EXPECT_EQ(call("getSession.do", {{"accountId", "8880002"}}, s.cookie).text("jsontype"), "9999");
    // The change names the login by DLHM from the reply and leaves accountId empty; both passwords
    // are encrypted with the session's modulus.
    const raw_reply changed = call("changePasssword.do",
                                   {{"accountId", ""},
                                    {"loginId", first.text("DLHM")},
                                    {"newPWD", encrypt_pair(s.modulus, "55556666")},
                                    {"oldPWD", encrypt_pair(s.modulus, "33334444")}},
                                   s.cookie);
    ASSERT_EQ(changed.text("jsontype"), "1") << changed.body;

    // A fresh session brings a fresh picture code, which the second login needs.
    s = client_->open_session();
    const raw_reply second = client_->get("/kpaapp/login.do",
                                          {{"accountId", "8880002"},
                                           {"addtionCode", s.code},
                                           {"certLicence", licence},
                                           {"checkType", "1"},
                                           {"pwd", encrypt_pair(s.modulus, "55556666")},
                                           {"type", "I"}},
                                          s.cookie);
    ASSERT_EQ(second.text("jsontype"), "1") << second.body;
    // With the password changed, the reply carries no MMXG at all.
    EXPECT_FALSE(second.json.isMember("MMXG"));
}

}  // namespace
}  // namespace qrx::testserver::testing
