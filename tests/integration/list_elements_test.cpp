// A list reply whose "array" holds an element that is no record (a text, a number, a list,
// true, null), in one table driven through every road that reads a list reply: the holdings,
// pending-order, closed-history, delivery-record and fund-flow pages, the delivery detail, the
// delivery application's lists (its contracts, its outlets and the products of its picker) and
// the account information the login reads. The server puts the element first in the list.
//
// Each road reads it as it reads a record it cannot read: it shows its refusal, or it leaves
// the record out (it shows what the reply without that record shows). Either way its wait
// indicator has closed, and the road then reads the plain reply as it did before: the client
// still answers.

#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "tests/integration/roads.h"
#include "tests/orders/dialog_runner.h"
#include "tools/testserver/faults.h"

namespace {

namespace ts = qrx::testserver;

using roads::append;
using roads::seed;
using roads::view;

// An element of a list that is no record, as the JSON carries it.
struct element_kind {
    const char* name;
    const char* json;
};

const element_kind element_kinds[] = {
    {"a text", "\"P010\""}, {"a number", "7"}, {"a list", "[\"P010\"]"},
    {"true", "true"},       {"null", "null"},
};

// How a road reads a record it cannot read.
enum class unreadable_record { refused, left_out };

// A list reply a road reads.
struct list_at {
    std::string op;
    unreadable_record reading;
};

const std::string indicator_open = "the wait indicator is open";

// The reply to an operation with the first record of its "array" replaced by `element`, or
// without that record.
ts::fault first_record(std::optional<std::string> element) {
    ts::fault f;
    f.kind = ts::fault_kind::replaced_element;
    f.count = 1;
    f.value = std::move(element);
    return f;
}

// What a road showed, in UTF-8 for the failure's message.
std::string listed(const view& v) {
    std::string out;
    for (const std::string& s : v) {
        out += "[" + gbk_to_utf8(s) + "]";
    }
    return out;
}

// Whether an item the road showed, a box's text without the line breaks the box put in, holds
// `text`.
bool shows(const view& v, const std::string& text) {
    for (const std::string& s : v) {
        if (frame_test::unwrapped(s).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Runs the road plain, then with each kind of element first in each of its lists, each time
// followed by a plain run. `run` runs the road once and gives what it showed; `refusal` is what
// a refusal of the road shows.
void drive(ts::test_server& server, const std::vector<list_at>& lists, const std::string& refusal,
           const std::function<view()>& run) {
    const auto run_with = [&](const std::optional<ts::fault>& f, const std::string& op) {
        return roads::run_with(server, f, op, [&] {
            view shown = run();
            if (orders_test::wait_indicator_shown()) {
                shown.push_back(indicator_open);
            }
            return shown;
        });
    };
    const view plain = run_with(std::nullopt, "");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(shows(plain, refusal)) << listed(plain);
    for (const list_at& list : lists) {
        const view without_record = list.reading == unreadable_record::left_out
                                        ? run_with(first_record(std::nullopt), list.op)
                                        : view{};
        for (const element_kind& kind : element_kinds) {
            SCOPED_TRACE(std::string(kind.name) + " first in the list of " + list.op);
            const view shown = run_with(first_record(std::string(kind.json)), list.op);
            EXPECT_FALSE(shows(shown, indicator_open)) << listed(shown);
            if (list.reading == unreadable_record::refused) {
                EXPECT_TRUE(shows(shown, refusal)) << "no refusal: " << listed(shown);
            } else {
                EXPECT_EQ(shown, without_record)
                    << "shown: " << listed(shown)
                    << "\nwithout the record: " << listed(without_record);
            }
            const view again = run_with(std::nullopt, "");
            EXPECT_EQ(again, plain)
                << "then shown: " << listed(again) << "\nat first: " << listed(plain);
        }
    }
}

// --- The account information of the login -------------------------------------------------

using LoginElements = roads::login_road;

// The login reads accounts it cannot read as unknown, and the customer logs in.
TEST_F(LoginElements, TheLoginReadsAnElementThatIsNoRecord) {
    const std::string unknown = "the accounts are unknown";
    drive(server(), {{"queryAccountInfo.do", unreadable_record::refused}}, unknown, [&] {
        view shown = log_in();
        if (get_session_account_info().funds.is_unknown("CNY")) {
            shown.push_back(unknown);
        }
        return shown;
    });
}

// --- The list pages ------------------------------------------------------------------------

using HoldingsElements = roads::page_road<CHoldListDlg>;
using PendingOrderElements = roads::page_road<COrderListDlg>;
using HistoryElements = roads::page_road<CHistoryListDlg>;
using DeliveryElements = roads::delivery_road;
using FundFlowElements = roads::fund_flow_road;

TEST_F(HoldingsElements, TheHoldingsPageRefusesAnElementThatIsNoRecord) {
    seed("positions", 3);
    drive(server(), {{"unQuery.do", unreadable_record::refused}}, REPLY_UNREADABLE_TEXT,
          [this] { return load([this] { page->refresh(); }); });
}

TEST_F(PendingOrderElements, ThePendingOrderPageRefusesAnElementThatIsNoRecord) {
    seed("orders", 3);
    drive(server(), {{"orQuery.do", unreadable_record::refused}}, REPLY_UNREADABLE_TEXT,
          [this] { return load([this] { page->refresh(); }); });
}

TEST_F(HistoryElements, TheClosedHistoryPageRefusesAnElementThatIsNoRecord) {
    seed("closed_today", 3);
    drive(server(), {{"conQuery.do", unreadable_record::refused}}, REPLY_UNREADABLE_TEXT, [this] {
        return load([this] { frame_test::click(*page, CHistoryListDlg::IDC_QUERY); },
                    {CHistoryListDlg::IDC_PAGE_COUNT});
    });
}

TEST_F(DeliveryElements, TheDeliveryRecordsRefuseAnElementThatIsNoRecord) {
    seed("deliveries", 3);
    drive(server(), {{"pdtrQuery.do", unreadable_record::refused}}, REPLY_UNREADABLE_TEXT, [this] {
        return load([this] { frame_test::click(*page, CBarterListDlg::IDC_QUERY); },
                    {CBarterListDlg::IDC_PAGE_COUNT});
    });
}

TEST_F(FundFlowElements, TheFundFlowQueryRefusesAnElementThatIsNoRecord) {
    seed("flows", 5);
    drive(server(), {{"fundTransQuery.do", unreadable_record::refused}}, REPLY_UNREADABLE_TEXT,
          [this] { return query(); });
}

// --- The delivery page's dialogs -----------------------------------------------------------

TEST_F(DeliveryElements, TheDeliveryDetailLeavesOutAnElementThatIsNoRecord) {
    seed("deliveries", 3);
    load([this] { frame_test::click(*page, CBarterListDlg::IDC_QUERY); });
    const ui::HTREEITEM first = page->tree().GetTreeCtrl().GetRootItem();
    ASSERT_NE(first, nullptr);
    drive(
        server(),
        {{"ctrInfo.do", unreadable_record::left_out}, {"prdInfo.do", unreadable_record::left_out}},
        REPLY_UNREADABLE_TEXT, [&] { return open_detail(first); });
}

// The contracts are refused whole, as a contract the application cannot read; an outlet or a
// product that is no record is never offered, as a product whose code could not travel back.
TEST_F(DeliveryElements, TheDeliveryApplicationReadsAnElementThatIsNoRecordInEachList) {
    ui::CWnd host;
    ASSERT_NE(page_doubles::make_bottom_view(host), nullptr);
    ASSERT_NO_FATAL_FAILURE(buy_gold(2));
    seed("products", 3);
    drive(server(),
          {{"ctrQuery.do", unreadable_record::refused},
           {"pdadrQuery.do", unreadable_record::left_out},
           {"pdpQuery.do", unreadable_record::left_out}},
          REPLY_UNREADABLE_TEXT, [this] {
              return open_application([](CBarterApplyDlg& dlg, view& shown) {
                  auto& outlets =
                      *static_cast<ui::CComboBox*>(dlg.GetDlgItem(CBarterApplyDlg::IDC_OUTLET));
                  shown.push_back("outlets " + std::to_string(outlets.GetCount()));
                  for (int i = 0; i < outlets.GetCount(); ++i) {
                      std::string outlet;
                      outlets.GetLBText(i, outlet);
                      shown.push_back(outlet);
                  }
                  shown.push_back(dlg.GetDlgItem(CBarterApplyDlg::IDC_ADDRESS)->GetWindowText());
                  append(shown, pick_products(dlg));
              });
          });
    page.reset();
    host.DestroyWindow();
    page_doubles::clear();
}

}  // namespace
