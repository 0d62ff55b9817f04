// Every receipt over the reply the test server gives its operation through the sender: the
// value of each field by control id.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/receipt_test_support.h"

namespace {

using texts = std::vector<std::string>;

// Fixture over a logged-in integration session; each test reads its replies through `sender()`,
// the client's transaction sender.
class ReceiptsOverServerReplies : public qrx::integration::integration_session {
protected:
    // The reply of an operation the server accepted.
    Json::Value accepted(bool sent, const Json::Value& reply, const char* what) {
        // Non-fatal, so every operation still runs; on a failed send the message carries the
        // sender's last transaction error text.
        EXPECT_TRUE(sent) << what << ": " << sender().get_last_txn_error().text;
        // A reply can arrive yet be refused; `judge` gives the server's verdict apart from the
        // transport result.
        EXPECT_TRUE(qrx::integration::judge(reply).accepted) << what;
        // Returned by value: every call below reuses `r`, so each named reply is a copy taken
        // before the next operation overwrites it.
        return reply;
    }
    // Text of one reply member, such as the contract number "HYH" or an order number "GPLSH".
    static std::string t(const Json::Value& reply, const char* key) {
        return qrx::integration::text_of(reply, key);
    }
};

// The customer buys EURUSD at once, closes one of the two lots, sells XAGCNY with a pending
// order, places a combined GBPUSD order and a take-profit / stop-loss on the position,
// modifies the three orders and cancels the combined one.
TEST_F(ReceiptsOverServerReplies, EveryReceiptShowsItsReplysValuesByControlId) {
    log_in();
    const std::string customer = get_session_account_info().customer_no;
    // Every receipt but the cancel shows the customer number, so a wrong login stops here before
    // any dialog runs.
    ASSERT_EQ(customer, "8880001");
    core_txn_sender& s = sender();
    Json::Value r;

    const Json::Value open =
        accepted(s.instant_open("EURUSD", "O", "1.0925", "5", "2", r), r, "instant open");
    // The opened contract is what both the instant close and the take-profit / stop-loss order act
    // on.
    const std::string contract = t(open, "HYH");
    const Json::Value close = accepted(
        s.instant_close("EURUSD", "B", contract, "1", "5", "1.092", r), r, "instant close");
    const Json::Value pending =
        accepted(s.place_open_order("XAGCNY", "B", "1", "6.1000", "0", r), r, "open order");
    const Json::Value combo =
        accepted(s.place_combo_order("GBPUSD", "O", "1.2500", "1.3000", "1.2000", "3", "0", r), r,
                 "combo order");
    const Json::Value tpsl = accepted(
        s.place_close_order("EURUSD", "B", contract, "1.0000", "1.2000", r), r, "close order");
    const Json::Value tpsl_changed =
        accepted(s.modify_order(t(tpsl, "GPLSH"), "1.0100", "1.1900", "EURUSD", "B", "1", "1", r),
                 r, "modify close order");
    // Only the stop slot is set: the open rate shown is the stop trigger.
    const Json::Value pending_changed =
        accepted(s.modify_order(t(pending, "GPLSH"), "5.9000", "0", "XAGCNY", "B", "2", "0", r), r,
                 "modify open order");
    const Json::Value combo_changed =
        accepted(s.modify_combo_order(t(combo, "GPLSH"), "0", "1.2600", "1.2100", "1.3100",
                                      "GBPUSD", "O", "3", r),
                 r, "modify combo order");
    const Json::Value cancelled = accepted(s.cancel_order(t(combo, "GPLSH"), r), r, "cancel order");
    // Stops before the dialogs when any operation failed, since their expected texts are built
    // from those replies.
    ASSERT_FALSE(HasFailure());

    // Built apart because `set_product` must be called on the concrete type before it is moved
    // into the list as a `COrderReceiptDlg`.
    auto instant_close = std::make_unique<CInstantCloseRetDlg>(nullptr);
    instant_close->set_product("EURUSD");
    struct receipt_case {
        std::unique_ptr<COrderReceiptDlg> dlg;
        // A reference: the replies are locals of this test and outlive every case.
        const Json::Value& reply;
        // The expected text of each value control in order; index i is read from `value_id(i)`.
        texts shown;
    };
    std::vector<receipt_case> cases;
    cases.push_back(
        {std::make_unique<dlg_instant_open_ret>(nullptr),
         open,
         {contract, customer, "即时交易", "EUR", "USD", "2", t(open, "KPHL"), t(open, "CJSJ")}});
    cases.push_back({std::move(instant_close),
                     close,
                     {contract, customer, t(close, "CJSJ"), "EURUSD", "1.0920", t(open, "KPHL"),
                      t(close, "PPHL"), "5", t(close, "YHDC")}});
    cases.push_back({std::make_unique<dlg_open_order_ret>(nullptr),
                     pending,
                     {t(pending, "GPLSH"), customer, "挂单交易", "CNY", "XAG", "1", "6.1000"}});
    cases.push_back({std::make_unique<dlg_combo_order_ret>(nullptr),
                     combo,
                     {t(combo, "GPLSH"), customer, "组合挂单", "GBP", "USD", "3", "1.2500",
                      "1.3000", "1.2000", t(combo, "GPSJ")}});
    cases.push_back(
        {std::make_unique<CCloseOrderRetDlg>(nullptr),
         tpsl,
         {t(tpsl, "GPLSH"), customer, "平仓挂单", "USD", "EUR", "1", "1.2000", "1.0000"}});
    // Order number and time come from the first close-order reply, while the two rates are the
    // modified ones, shown in reverse of the order they were passed (1.0100, 1.1900 shows 1.1900
    // then 1.0100).
    cases.push_back({std::make_unique<CUpdateCloseOrderRetDlg>(nullptr),
                     tpsl_changed,
                     {t(tpsl, "GPLSH"), customer, "平仓挂单", "USD", "EUR", "1", "1.1900", "1.0100",
                      t(tpsl, "GPSJ")}});
    cases.push_back({std::make_unique<CUpdateOpenOrderRetDlg>(nullptr),
                     pending_changed,
                     {t(pending, "GPLSH"), customer, "开仓挂单", "CNY", "XAG", "2", "5.9000",
                      t(pending, "GPSJ")}});
    cases.push_back({std::make_unique<CComboOrderUpdateRetDlg>(nullptr),
                     combo_changed,
                     {t(combo, "GPLSH"), customer, "组合挂单", "GBP", "USD", "3", "1.2600",
                      "1.3100", "1.2100", t(combo, "GPSJ")}});
    // A cancel receipt shows only the order number and the cancel time.
    cases.push_back({std::make_unique<COrderCancleRetDlg>(nullptr),
                     cancelled,
                     {t(combo, "GPLSH"), t(cancelled, "CXSJ")}});

    for (receipt_case& c : cases) {
        // Tags every failure with the dialog's id, since the loop runs nine cases.
        const unsigned id = c.dlg->spec().dialog_id;
        // The reply is handed over before DoModal starts on the worker.
        c.dlg->set_reply(&c.reply);
        texts shown;
        const ui::INT_PTR result = orders_test::run_from_worker(*c.dlg, [&] {
            // Reads exactly as many controls as there are expected texts, so an extra filled
            // control is not checked.
            for (int i = 0; i < static_cast<int>(c.shown.size()); ++i) {
                std::string value;
                c.dlg->GetDlgItemText(COrderReceiptDlg::value_id(i), value);
                shown.push_back(value);
            }
            // Cancel ends the modal loop, which lets `run_from_worker` return the dialog's result.
            orders_test::click(*c.dlg, ui::IDCANCEL);
        });
        EXPECT_EQ(result, ui::IDCANCEL) << id;
        EXPECT_EQ(shown, c.shown) << id;
        // An empty reply member makes `t` return "", which an empty control would match, so each
        // expected value must also be non-empty.
        for (const std::string& value : c.shown) {
            EXPECT_FALSE(value.empty()) << id;
        }
    }
}

}  // namespace
