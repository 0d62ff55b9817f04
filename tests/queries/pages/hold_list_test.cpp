// The holdings page against the test server with seeded positions, and the product records
// of a scripted main window: the rows' cells under their account roots and what the account
// panels make of them, the replies that keep or clear the rows, the clicks on a row's cells,
// quotes reaching the rows and an open dialog, the close-all of one account, sorting, the
// export, and the page going while all of that runs.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_pages.h"
#include "qrx_client/frame/bottom_page_factory.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/orders/close_all_dlg.h"
#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/queries/common/floating_pl.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/session/account_funds_refresh.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"
#include "tests/prices/pushed_quotes.h"
#include "tests/queries/server_page_test.h"
#include "tests/queries/tree_click.h"

namespace {

using cells = std::vector<std::string>;

const std::string bought = "买";
const std::string sold = "卖";

account_fund_record funds(double cash) {
    account_fund_record r;
    r.cash_balance = cash;
    r.customer_level = "普通";
    r.previous_points = "0";
    r.leverage = 100;
    return r;
}

std::string two_decimals(double value) {
    std::string text;
    return format_price(text, value, 2);
}

// The profit or loss of a shown row at the records' prices, from its own cells.
std::string profit_of(const cells& row) {
    return two_decimals(CHoldListDlg::calc_floating_pl(row[2], std::atof(row[4].c_str()),
                                                       std::atoi(row[9].c_str()), row[3]));
}

// One position as the server lists it.
Json::Value position(const std::string& contract, const std::string& time, const std::string& pair,
                     const std::string& side, const std::string& open, const std::string& lots,
                     const std::string& stop_loss = "0", const std::string& take_profit = "0",
                     const std::string& order = "null") {
    Json::Value r(Json::objectValue);
    r["HYH"] = contract;
    r["CJSJ"] = time;
    r["DYHB"] = pair.substr(0, 3);
    r["DEHB"] = pair.substr(3);
    r["MMFX"] = side;
    r["HYJG"] = open;
    r["PPZSJG"] = stop_loss;
    r["PPYLJG"] = take_profit;
    r["JYSS"] = lots;
    r["ZYBZJ"] = "100.00";
    r["ZQLX"] = "0.00";
    r["GDLSH"] = order;
    return r;
}

// A holdings page whose query answers fixed records instead of the server's.
class canned_hold_page : public CHoldListDlg {
public:
    explicit canned_hold_page(std::vector<Json::Value> listed) : records(std::move(listed)) {}

protected:
    bool query(int, Json::Value& reply) override {
        reply = Json::Value(Json::objectValue);
        reply["jsontype"] = "1";
        reply["array"] = Json::Value(Json::arrayValue);
        for (const Json::Value& r : records) {
            reply["array"].append(r);
        }
        return true;
    }

private:
    std::vector<Json::Value> records;
};

class HoldPage : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // The products' records as the quote parser left them; AUDUSD has none.
        quote("XAUCNY", 452.00, 452.50, 2);
        quote("XAGCNY", 5.8200, 5.8300, 4);
        quote("EURUSD", 1.0920, 1.0923, 4);
        quote("GBPUSD", 1.2650, 1.2653, 4);
        quote("USDJPY", 148.50, 148.53, 2);
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [] { return true; };
        state->check_trade_ready = [](std::string& text) {
            text.clear();
            return true;
        };
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);

        get_session_account_info().funds.replace({{"CNY", funds(100000)}, {"USD", funds(50000)}});
        ASSERT_TRUE(accounts.CreateEx(0, "accounts", ui::WS_POPUP | ui::WS_VISIBLE,
                                      ui::CRect(0, 400, 385, 768), nullptr, 0));
        view = new CAccountView;
        ASSERT_TRUE(view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 385, 368),
                                 &accounts, 1));
        accounts.SendMessageToDescendants(ui::WM_INITIALUPDATE);
        view->rebuild_panels(skin_picture_path("title.png").c_str());

        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, 1400, 330), nullptr, 0));
        make_page();
    }
    void TearDown() override {
        ui::CFileDialog::set_answer_hook(nullptr);
        page.reset();
        parent.DestroyWindow();
        accounts.DestroyWindow();
        ui_test::flush_deferred();
        get_session_account_info().funds.replace({});
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }
    void make_page(std::unique_ptr<CHoldListDlg> made = std::make_unique<CHoldListDlg>()) {
        page.reset();
        page = std::move(made);
        ASSERT_TRUE(page->create_page(parent));
        page->MoveWindow(0, 0, 1400, 330);
        page->ShowWindow(ui::SW_SHOW);
    }

    void quote(const std::string& code, double sell, double buy, int decimals) {
        frame.set_quote(code, {true, buy, sell, decimals});
    }
    void control(const std::string& target) {
        const server_address address = get_server_address();
        std::string text;
        ASSERT_TRUE(get_simple_txn_adapter().get_text(SERVER_SCHEME, address.trade_host,
                                                      address.trade_port, target, text));
        EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << target << ": " << text;
    }
    // Seeds positions: of one product and side ("O" bought, "B" sold) when given.
    void seed(int count, const std::string& product = "", const std::string& side = "") {
        std::string target =
            "/testctl/seed?customer=8880001&kind=positions&count=" + std::to_string(count);
        if (!product.empty()) {
            target += "&product=" + product;
        }
        if (!side.empty()) {
            target += "&side=" + side;
        }
        control(target);
    }
    void spoil(const std::string& op, qrx::testserver::fault_kind kind, int after = 0,
               std::chrono::milliseconds delay = {}) {
        qrx::testserver::fault f;
        f.kind = kind;
        f.count = 1;
        f.after = after;
        f.delay = delay;
        server().faults().set(op, f);
    }
    // Refreshes and waits for the refill; the boxes it showed.
    std::vector<frame_test::shown_box> refresh() {
        return frame_test::run_answering_here([&] {
            page->refresh();
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
            QTest::qWait(5);
        });
    }
    // The rows of a root in tree order: 0 人民币账户, 1 美元账户; of the test's page unless
    // another is named.
    std::vector<ui::HTREEITEM> items(int root, CHoldListDlg* of = nullptr) {
        CHoldListDlg& held = of != nullptr ? *of : *page;
        std::vector<ui::HTREEITEM> out;
        CCustomTreeChildCtrl& tree = held.tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetChildItem(held.root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            out.push_back(item);
        }
        return out;
    }
    cells cells_of(ui::HTREEITEM item, CHoldListDlg* of = nullptr) {
        CHoldListDlg& held = of != nullptr ? *of : *page;
        cells out;
        for (int column = 0; column < CHoldListDlg::column_count; ++column) {
            out.push_back(held.tree().GetItemText(item, column));
        }
        return out;
    }
    std::vector<cells> shown(int root, CHoldListDlg* of = nullptr) {
        std::vector<cells> out;
        for (const ui::HTREEITEM item : items(root, of)) {
            out.push_back(cells_of(item, of));
        }
        return out;
    }
    // The records of the positions as the server lists them.
    std::vector<Json::Value> positions() {
        Json::Value reply;
        EXPECT_TRUE(sender().query_positions(reply));
        std::vector<Json::Value> out;
        for (const Json::Value& record : reply["array"]) {
            out.push_back(record);
        }
        return out;
    }
    std::string panel_figure(const std::string& key, int id) {
        ui_test::serve_for(20);
        std::string text;
        view->find_panel(key)->GetDlgItemText(id, text);
        return text;
    }
    std::string title(int column) { return page->tree().GetHeaderCtrl().GetColumnTitle(column); }
    void click_title(int column) {
        ui::NMHEADER header{};
        header.iItem = column;
        page->SendMessage(WM_COLUMNTREE_HEADERCLICK, 0, reinterpret_cast<ui::LPARAM>(&header));
        ASSERT_TRUE(ui_test::serve_until([&] { return !page->is_sorting(); }, 20000));
    }
    std::vector<std::string> requests_of(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find(path) != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    // A quote of EURUSD, in its record and to the page, once dollar row `row` shows it.
    void tick_eurusd(double sell, double buy, std::size_t row) {
        quote("EURUSD", sell, buy, 4);
        page->update_price("EURUSD", sell, buy, 4);
        wait_for(
            [&] { return shown(1).size() > row && shown(1)[row][5] == fixed_point_text(sell, 4); });
        QTest::qWait(20);
    }
    // Waits until `done` holds, serving the user-interface thread.
    void wait_for(const std::function<bool()>& done) {
        ASSERT_TRUE(ui_test::serve_until(done, 20000));
    }
    // Runs the close-all of the dollar account and closes its result list; the list's rows.
    std::vector<std::pair<std::string, std::string>> close_all_dollars() {
        std::vector<std::pair<std::string, std::string>> results;
        frame_test::dialog_script script;
        script.on_next<CCloseAllDlg>([&](CCloseAllDlg& dlg) {
            results = dlg.results;
            dlg.EndDialog(ui::IDCANCEL);
        });
        page->start_close_all_usd();
        wait_for([&] { return !page->is_closing_all(); });
        EXPECT_TRUE(script.done());
        return results;
    }

    orders_test::scripted_frame frame;
    std::vector<std::string> session_errors;
    ui::CWnd accounts;
    CAccountView* view = nullptr;
    ui::CWnd parent;
    std::unique_ptr<CHoldListDlg> page;
};

TEST_F(HoldPage, SeededPositionsShowTheirCellsUnderTheirAccountsAndFeedThePanels) {
    seed(6);
    EXPECT_TRUE(refresh().empty());
    const std::vector<Json::Value> records = positions();
    ASSERT_EQ(records.size(), 6u);

    std::map<std::string, cells> by_contract;
    for (int root = 0; root < 2; ++root) {
        for (const cells& row : shown(root)) {
            EXPECT_EQ(row[2] == "XAUCNY" || row[2] == "XAGCNY", root == 0) << row[2];
            by_contract[row[0]] = row;
        }
    }
    ASSERT_EQ(by_contract.size(), 6u);
    double usd_profit = 0;
    for (const Json::Value& r : records) {
        const std::string pair = r["DYHB"].asString() + r["DEHB"].asString();
        const cells& row = by_contract[r["HYH"].asString()];
        ASSERT_EQ(row.size(), 13u);
        EXPECT_EQ(row[1], r["CJSJ"].asString());
        EXPECT_EQ(row[2], pair);
        EXPECT_EQ(row[3], r["MMFX"].asString());
        const std::optional<product_quote> q = frame.quote_of(pair);
        if (q) {
            EXPECT_EQ(row[4], fixed_point_text(std::atof(r["HYJG"].asCString()), q->decimals));
            ASSERT_TRUE(q->prices) << pair;
            EXPECT_EQ(row[5], fixed_point_text(row[3] == bought ? q->prices->sell : q->prices->buy,
                                               q->decimals));
            EXPECT_EQ(row[6], fixed_point_text(std::atof(r["PPZSJG"].asCString()), q->decimals));
            EXPECT_EQ(row[7], fixed_point_text(std::atof(r["PPYLJG"].asCString()), q->decimals));
        } else {
            // No record: the rates in the decimals a new record takes, and no price.
            EXPECT_EQ(pair, "AUDUSD");
            EXPECT_EQ(row[4], fixed_point_text(std::atof(r["HYJG"].asCString()), 4));
            EXPECT_EQ(row[5], no_figure_text);
            EXPECT_EQ(row[6], fixed_point_text(std::atof(r["PPZSJG"].asCString()), 4));
            EXPECT_EQ(row[7], fixed_point_text(std::atof(r["PPYLJG"].asCString()), 4));
        }
        const double profit = CHoldListDlg::calc_floating_pl(
            pair, std::atof(r["HYJG"].asCString()), std::atoi(r["JYSS"].asCString()), row[3]);
        EXPECT_EQ(row[8], two_decimals(profit)) << pair;
        EXPECT_EQ(row[8] == no_figure_text, !q) << pair;
        if (pair != "XAUCNY" && pair != "XAGCNY") {
            usd_profit += figure_value(row[8]);
        }
        EXPECT_EQ(row[9], r["JYSS"].asString());
        EXPECT_EQ(row[10], r["ZYBZJ"].asString());
        EXPECT_EQ(row[11], r["ZQLX"].asString());
        const std::string order = r["GDLSH"].asString();
        EXPECT_EQ(row[12], order == "null" ? "" : order);
    }
    // Every third seeded position has its close order: its number and its rates.
    EXPECT_EQ(std::count_if(by_contract.begin(), by_contract.end(),
                            [](const auto& entry) { return !entry.second[12].empty(); }),
              2);
    const ui::HTREEITEM first = items(1).front();
    for (int column = 0; column < CHoldListDlg::column_count; ++column) {
        EXPECT_EQ(page->tree().IsButtonCell(first, column), column >= 5 && column <= 7) << column;
    }
    EXPECT_EQ(page->count_usd_rows(), 4);
    EXPECT_EQ(page->count_cny_rows(), 2);
    EXPECT_TRUE(page->has_pair(" eurusd "));
    EXPECT_TRUE(page->has_pair("XAGCNY"));
    EXPECT_FALSE(page->has_pair("USDCHF"));
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_FLOATING_PROFIT), two_decimals(usd_profit));
    frame_test::save_picture(*page, "hold_list_page");
}

TEST_F(HoldPage, TheTreeTakesThePageAboveTheButtonRowOnTheGreyBackground) {
    page->MoveWindow(0, 0, 900, 300);
    const auto place = [&](ui::CWnd& wnd) { return wnd.GetQWidget()->geometry(); };
    EXPECT_EQ(place(page->tree()), QRect(0, 0, 900, 270));
    EXPECT_EQ(place(*page->GetDlgItem(CHoldListDlg::IDC_EXPORT)), QRect(6, 275, 73, 20));
    EXPECT_EQ(place(*page->GetDlgItem(CHoldListDlg::IDC_REFRESH)), QRect(89, 275, 73, 20));
    EXPECT_EQ(page->GetDlgItem(CHoldListDlg::IDC_EXPORT)->GetWindowText(), "导出");
    EXPECT_EQ(page->GetDlgItem(CHoldListDlg::IDC_REFRESH)->GetWindowText(), "刷新");
    const QImage picture = frame_test::picture_of(*page);
    EXPECT_EQ(picture.pixel(300, 285), qRgb(242, 242, 242));
    std::vector<std::string> titles;
    for (int column = 0; column < CHoldListDlg::column_count; ++column) {
        titles.push_back(title(column));
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{"合约号", "成交时间", "货币对", "买卖方向", "成交汇率",
                                        "当前平仓汇率", "止损汇率", "止盈汇率", "浮动盈亏",
                                        "交易数量", "占用交易账户资金", "展期利息", "挂单流水号"}));
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "人民币账户");
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetRootItem())), "美元账户");
}

TEST_F(HoldPage, AnEmptyReplyClearsRowsPanelsAndMarkerWhileOneWithoutArrayKeepsThem) {
    seed(3, "EURUSD", "O");
    refresh();
    ASSERT_EQ(items(1).size(), 3u);
    EXPECT_NE(panel_figure("USD", CAccountDlg::IDC_MARGIN), "0.00");
    click_title(9);
    EXPECT_EQ(title(9), "交易数量▼");

    spoil("unQuery.do", qrx::testserver::fault_kind::no_array);
    EXPECT_TRUE(refresh().empty());
    EXPECT_EQ(items(1).size(), 3u) << "no array: the rows stay";

    for (const Json::Value& r : positions()) {
        Json::Value reply;
        ASSERT_TRUE(sender().close_all_contract("B", r["HYH"].asString(), reply));
    }
    EXPECT_TRUE(refresh().empty());
    EXPECT_TRUE(items(0).empty());
    EXPECT_TRUE(items(1).empty());
    EXPECT_EQ(title(9), "交易数量");
    EXPECT_EQ(page->count_usd_rows(), 0);
    EXPECT_FALSE(page->has_pair("EURUSD"));
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_FLOATING_PROFIT), "0.00");
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_MARGIN), "0.00");
}

TEST_F(HoldPage, FailedRefreshesKeepTheRowsAndShowTheirText) {
    seed(2, "GBPUSD", "B");
    refresh();
    const std::vector<cells> before = shown(1);
    ASSERT_EQ(before.size(), 2u);

    spoil("unQuery.do", qrx::testserver::fault_kind::reset);
    std::vector<frame_test::shown_box> boxes = refresh();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("KPA.1601:持仓管理刷新", 0), 0u) << boxes[0].text;
    EXPECT_EQ(shown(1), before);
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_FLOATING_PROFIT),
              two_decimals(std::atof(before[0][8].c_str()) + std::atof(before[1][8].c_str())));

    qrx::testserver::fault refused;
    refused.kind = qrx::testserver::fault_kind::refuse;
    refused.text = "<b>查询失败</b>";
    refused.count = 1;
    server().faults().set("unQuery.do", refused);
    boxes = refresh();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wrap_message_text("&lt;b&gt;查询失败&lt;/b&gt;"));
    EXPECT_TRUE(session_errors.empty());

    // A session end: the frame is told, and the page shows the text as well.
    refused.kind = qrx::testserver::fault_kind::session_9999;
    refused.text = "会话超时";
    server().faults().set("unQuery.do", refused);
    boxes = refresh();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wrap_message_text("会话超时"));
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
    EXPECT_EQ(shown(1), before);
}

// Every panel is recomputed from the figures it holds before a failed refresh's message waits
// for the customer; the rows stay, and a refill spoiled by a record leaves the tree drawing.
// After a reply that could not be read the panels hold no positions to compute with: no lamp.
TEST_F(HoldPage, AFailedRefreshRecomputesThePanelsBeforeItsMessage) {
    seed(2, "GBPUSD", "B");
    refresh();
    const std::vector<cells> before = shown(1);
    ASSERT_EQ(before.size(), 2u);
    CAccountDlg* usd = view->find_panel("USD");
    ASSERT_NE(usd, nullptr);
    struct failure_case {
        qrx::testserver::fault_kind kind;
        std::string text;  // the message as shown, or its start for a transport failure
    } cases[] = {
        {qrx::testserver::fault_kind::reset, "KPA.1601:"},
        {qrx::testserver::fault_kind::refuse, wrap_message_text("查询失败")},
        {qrx::testserver::fault_kind::non_text,
         wrap_message_text("KPA.1601:持仓管理刷新数据解析异常！。")},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.text);
        frame_test::set_risk_thresholds(0, 0, 0);
        refresh();
        ASSERT_EQ(usd->reported_risk_level(), 0);
        // Thresholds no ratio clears: only a recalculation shows them.
        frame_test::set_risk_thresholds(1e12, 2e12, 3e12);
        qrx::testserver::fault f;
        f.kind = c.kind;
        f.text = "查询失败";
        f.count = 1;
        server().faults().set("unQuery.do", f);
        int level_at_message = -1;
        account_panel_texts texts_at_message;
        std::string message;
        frame_test::dialog_script script;
        script.on_next<CMsgDlg>([&](CMsgDlg& box) {
            level_at_message = usd->reported_risk_level();
            texts_at_message = usd->current_texts();
            message = box.GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText();
            box.EndDialog(ui::IDOK);
        });
        page->refresh();
        wait_for([&] { return script.done() && !page->is_loading(); });
        if (c.kind == qrx::testserver::fault_kind::non_text) {
            EXPECT_EQ(texts_at_message.lamp, 4);
            EXPECT_EQ(texts_at_message.ratio, no_figure_text);
        } else {
            EXPECT_EQ(level_at_message, 3);
            EXPECT_EQ(texts_at_message.lamp, 3);
        }
        if (c.kind == qrx::testserver::fault_kind::reset) {
            EXPECT_EQ(message.rfind(c.text, 0), 0u) << message;
        } else {
            EXPECT_EQ(message, c.text);
        }
        EXPECT_EQ(shown(1), before);
        EXPECT_TRUE(page->tree().GetTreeCtrl().GetQWidget()->updatesEnabled());
    }
}

// A refill reloads the fund records and shows them on the panels: the balances the server
// reports replace what the panels showed.
TEST_F(HoldPage, ARefillShowsTheServersBalancesOnThePanels) {
    get_session_account_info().funds.replace({{"CNY", funds(1)}, {"USD", funds(2)}});
    view->refresh_panels();
    ASSERT_EQ(panel_figure("CNY", CAccountDlg::IDC_BALANCE), "1.00");
    seed(1, "XAUCNY", "O");
    EXPECT_TRUE(refresh().empty());
    fund_book reported;
    ASSERT_TRUE(refresh_account_funds(
        [this](Json::Value& reply) { return sender().query_account_info(reply); }, reported));
    for (const char* key : {"CNY", "USD"}) {
        SCOPED_TRACE(key);
        const std::optional<account_fund_record> record = reported.find(key);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(panel_figure(key, CAccountDlg::IDC_BALANCE),
                  string_format("%.2lf", record->cash_balance + record->exchange_balance));
    }
}

// The figures of a panel that depend on the positions.
std::vector<std::string> position_figures(const CAccountDlg& panel) {
    const account_panel_texts t = panel.current_texts();
    return {t.net_value, t.ratio, t.margin, t.available, t.floating_profit, t.rollover};
}

// A record whose member the page only shows is blank, out, or in bytes GBK has no character
// for: the record is listed with the cell as received, or empty. A stop or an order number
// given as "null", spaces, a tab or a line end is none, and an interest left blank, which a new
// position has not run up yet, counts as 0 on the panel.
TEST_F(HoldPage, ARecordIsListedWithWhatThePageOnlyShowsLeftBlank) {
    seed(1, "XAUCNY", "O");
    seed(1, "GBPUSD", "B");
    const std::string contract = positions()[0]["HYH"].asString();
    const std::map<std::string, int> columns{
        {"CJSJ", 1}, {"PPZSJG", 6}, {"PPYLJG", 7}, {"ZQLX", 11}, {"GDLSH", 12}};
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"CJSJ", "PPZSJG", "PPYLJG", "GDLSH", "ZQLX"});
    cases.insert(cases.end(), {queries_test::not_gbk("CJSJ"),
                               {"null", "PPZSJG", std::string("null")},
                               {"null", "PPYLJG", std::string("null")},
                               {"spaces", "PPYLJG", std::string("  ")},
                               {"spaces", "GDLSH", std::string(" ")},
                               {"a tab", "GDLSH", std::string("\t")},
                               {"a line end", "GDLSH", std::string("\r\n")}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "unQuery.do", c);
        EXPECT_TRUE(refresh().empty());
        std::vector<cells> rows = shown(0);
        const std::vector<cells> usd = shown(1);
        rows.insert(rows.end(), usd.begin(), usd.end());
        ASSERT_EQ(rows.size(), 2u);
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const cells& r) { return r[0] == contract; });
        ASSERT_NE(row, rows.end());
        const bool none = c.value && (trimmed(*c.value).empty() || *c.value == "null");
        EXPECT_EQ((*row)[columns.at(c.member)],
                  none ? std::string() : queries_test::shown_as(c.value));
        const std::string account = is_cny_pair((*row)[2]) ? "CNY" : "USD";
        EXPECT_NE(panel_figure(account, CAccountDlg::IDC_RATIO), no_figure_text);
        EXPECT_EQ(view->find_panel(account)->current_texts().rollover, "0.00");
    }
}

// Lots a bank writes with a fraction of zeros are the whole number: the row shows it, and the
// panels compute with it.
TEST_F(HoldPage, LotsWithAFractionOfZerosAreListedAsTheirWholeNumber) {
    seed(1, "GBPUSD", "O");
    for (const char* lots : {"1.00", " +1.0 "}) {
        SCOPED_TRACE(lots);
        queries_test::spoil_member(server(), "unQuery.do", {"zeros", "JYSS", std::string(lots)});
        EXPECT_TRUE(refresh().empty());
        const std::vector<cells> usd = shown(1);
        ASSERT_EQ(usd.size(), 1u);
        EXPECT_EQ(usd[0][9], "1");
        EXPECT_NE(usd[0][8], std::string());
        EXPECT_NE(panel_figure("USD", CAccountDlg::IDC_RATIO), no_figure_text);
    }
}

// A record whose key or computed figure is blank, out or malformed makes the reply unreadable:
// the page says so and keeps the rows it showed, and the panels show no figure that depends on
// the positions, which the server no longer lists as the rows do, until a load succeeds. So
// do two positions under one contract number, in one account or across both: the panels,
// which keep each number's figures once, would count fewer positions than the page lists.
TEST_F(HoldPage, ARecordBlankOrMalformedWhereThePageNeedsItMakesTheReplyUnreadable) {
    seed(2, "XAUCNY", "O");
    seed(1, "GBPUSD", "B");
    refresh();
    const std::vector<cells> cny = shown(0);
    const std::vector<cells> usd = shown(1);
    ASSERT_EQ(cny.size(), 2u);
    ASSERT_EQ(usd.size(), 1u);
    const std::vector<Json::Value> listed = positions();
    ASSERT_EQ(listed.size(), 3u);
    ASSERT_EQ(listed[0]["DYHB"].asString() + listed[1]["DYHB"].asString(), "XAUXAU");
    const std::vector<std::string> cny_figures = position_figures(*view->find_panel("CNY"));
    const std::string cny_balance = view->find_panel("CNY")->current_texts().balance;
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"HYH", "DYHB", "DEHB", "MMFX", "HYJG", "JYSS", "ZYBZJ"});
    for (const queries_test::spoiled_member_case& c :
         queries_test::malformed_records("HYH", "HYJG", "JYSS", "ZYBZJ")) {
        cases.push_back(c);
    }
    cases.insert(cases.end(), {queries_test::not_gbk("MMFX"),
                               queries_test::not_gbk("GDLSH"),
                               {"negative margin", "ZYBZJ", std::string("-5.00")},
                               {"lots beyond an int", "JYSS", std::string("99999999999")},
                               {"lots with a fraction", "JYSS", std::string("1.50")},
                               {"lots in hex", "JYSS", std::string("0x1")},
                               {"a control byte", "GDLSH", std::string("G1\x02")},
                               {"stop loss not a number", "PPZSJG", std::string("inf")},
                               {"unknown pair", "DYHB", std::string("AB")},
                               {"interest not a number", "ZQLX", std::string("abc")},
                               {"neither side", "MMFX", std::string("X")},
                               {"a direction code for a side", "MMFX", std::string("B")},
                               {"open rate 0", "HYJG", std::string("0")},
                               {"open rate 0 in decimals", "HYJG", std::string("0.0000")},
                               {"twice in one account", "HYH", listed[1]["HYH"].asString()},
                               {"twice across accounts", "HYH", listed[2]["HYH"].asString()}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "unQuery.do", c);
        const std::vector<frame_test::shown_box> boxes = refresh();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1601:持仓管理刷新数据解析异常！。"));
        EXPECT_EQ(shown(0), cny);
        EXPECT_EQ(shown(1), usd);
        for (const char* key : {"CNY", "USD"}) {
            EXPECT_EQ(position_figures(*view->find_panel(key)),
                      std::vector<std::string>(6, no_figure_text))
                << key;
            EXPECT_EQ(view->find_panel(key)->current_texts().lamp, 4) << key;
        }
        EXPECT_EQ(view->find_panel("CNY")->current_texts().balance, cny_balance);
    }
    EXPECT_TRUE(refresh().empty());
    EXPECT_EQ(position_figures(*view->find_panel("CNY")), cny_figures);
    EXPECT_EQ(view->find_panel("CNY")->current_texts().lamp, 0);
}

// The account panels as a person sees them after an account reply that cannot be read (a
// negative leverage, one beyond a double) and after a holdings reply that cannot be read (a
// record with no figure where one is computed with, or a reply that is no answer): no
// figure they could not compute, no lamp, least of all a green 正常; a negative balance is the
// bank's and is kept. A readable reply brings the figures back.
TEST_F(HoldPage, PanelsShowNoFigureNorLampFromWhatCouldNotBeRead) {
    seed(1, "XAUCNY", "O");
    refresh();
    ASSERT_EQ(shown(0).size(), 1u);
    const std::string balance = panel_figure("CNY", CAccountDlg::IDC_BALANCE);
    struct panel_case {
        const char* name;
        const char* op;
        queries_test::spoiled_member_case spoil;
        bool box;             // the holdings page says the reply is unreadable
        const char* balance;  // null: the balance as before
        int lamp;
        const char* body = nullptr;  // when given, the whole reply instead of a spoiled member
    };
    const panel_case cases[] = {
        {"negative leverage",
         "queryAccountInfo.do",
         {"", "BL", std::string("-20")},
         false,
         "--",
         4},
        {"leverage beyond a double",
         "queryAccountInfo.do",
         {"", "BL", std::string("1e309")},
         false,
         "--",
         4},
        {"unreadable holdings", "unQuery.do", {"", "HYJG", std::string("1e309")}, true, nullptr, 4},
        {"holdings reply that is no answer", "unQuery.do", {}, true, nullptr, 4, "[]"},
        {"overdrawn",
         "queryAccountInfo.do",
         {"", "CYE", std::string("-5000.00")},
         false,
         "-5000.00",
         3},
    };
    const auto lamp_pixels = [&] {
        ui_test::serve_for(50);
        const QImage image = frame_test::picture_of(accounts);
        CAccountDlg* panel = view->find_panel("CNY");
        const QRect lamp = panel->GetDlgItem(CAccountDlg::IDC_RISK)
                               ->GetQWidget()
                               ->geometry()
                               .translated(panel->GetQWidget()->geometry().topLeft());
        std::vector<QColor> out;
        for (int y = lamp.top(); y <= lamp.bottom(); ++y) {
            for (int x = lamp.left(); x <= lamp.right(); ++x) {
                out.emplace_back(image.pixel(x, y));
            }
        }
        return out;
    };
    const auto count = [](const std::vector<QColor>& pixels, const QColor& colour) {
        return std::count(pixels.begin(), pixels.end(), colour);
    };
    const QColor green(0, 255, 0), grey(242, 242, 242), black(0, 0, 0);
    ASSERT_GT(count(lamp_pixels(), green), 0) << "正常 before";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const panel_case& c = cases[i];
        SCOPED_TRACE(c.name);
        if (c.body != nullptr) {
            server().faults().set(
                c.op, {qrx::testserver::fault_kind::replaced_body, c.body, {}, {}, 1});
        } else {
            queries_test::spoil_member(server(), c.op, c.spoil);
        }
        EXPECT_EQ(refresh().size(), c.box ? 1u : 0u);
        EXPECT_EQ(panel_figure("CNY", CAccountDlg::IDC_BALANCE),
                  c.balance != nullptr ? c.balance : balance);
        const std::vector<QColor> pixels = lamp_pixels();
        frame_test::save_picture(accounts, "account_panels_unread_" + std::to_string(i));
        EXPECT_EQ(count(pixels, green), 0) << "no 正常";
        if (c.lamp == 4) {
            for (const int id : {CAccountDlg::IDC_NET_VALUE, CAccountDlg::IDC_RATIO,
                                 CAccountDlg::IDC_MARGIN, CAccountDlg::IDC_AVAILABLE}) {
                EXPECT_EQ(panel_figure("CNY", id), no_figure_text) << id;
            }
            EXPECT_EQ(count(pixels, black), 0) << "no 强制平仓";
            EXPECT_GT(count(pixels, grey), static_cast<long>(pixels.size() / 2)) << "no lamp";
        } else {
            EXPECT_EQ(panel_figure("CNY", CAccountDlg::IDC_RATIO).rfind('-', 0), 0u);
            EXPECT_GT(count(pixels, black), static_cast<long>(pixels.size() / 2)) << "强制平仓";
        }
        EXPECT_TRUE(refresh().empty());
        EXPECT_EQ(panel_figure("CNY", CAccountDlg::IDC_BALANCE), balance);
        EXPECT_GT(count(lamp_pixels(), green), 0) << "正常 again";
    }
}

// A well-formed record of a pair the client has no product of is listed under 美元账户, even a
// renminbi one, with its rates in the decimals a new record takes and no close rate or profit;
// a tab inside a server text becomes a space.
TEST_F(HoldPage, AWellFormedRecordOfAnUnknownPairIsListedWithoutAPrice) {
    seed(1, "XAUCNY", "O");
    queries_test::spoil_member(server(), "unQuery.do",
                               {"unknown pair", "DYHB", std::string("ABC")});
    EXPECT_TRUE(refresh().empty());
    EXPECT_TRUE(shown(0).empty());
    ASSERT_EQ(shown(1).size(), 1u);
    const cells row = shown(1)[0];
    EXPECT_EQ(row[2], "ABCCNY");
    // The rates in the decimals a new record takes; no close rate and no profit without one.
    for (const int column : {4, 6, 7}) {
        EXPECT_EQ(row[column].size() - row[column].find('.'), 5u) << row[column];
    }
    EXPECT_EQ(row[5], no_figure_text);
    EXPECT_EQ(row[8], no_figure_text);

    queries_test::spoil_member(server(), "unQuery.do",
                               {"tab", "CJSJ", std::string("2026-01-01\t10:00:00")});
    EXPECT_TRUE(refresh().empty());
    ASSERT_EQ(shown(0).size(), 1u);
    EXPECT_EQ(shown(0)[0][1], "2026-01-01 10:00:00");
    EXPECT_EQ(shown(0)[0][2], "XAUCNY");
}

// The value of field `name` in a request target.
std::string field_of(const std::string& target, const std::string& name) {
    const std::size_t at = target.find(name + "=");
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t begin = at + name.size() + 1;
    return target.substr(begin, target.find('&', begin) - begin);
}

TEST_F(HoldPage, ClicksOnTheCellsOfARow) {
    get_cfg_mgr().update([](cfg_values& v) {
        v.point = "3";
        v.xau_point = "5";
        v.xag_point = "7";
    });
    seed(3, "EURUSD", "B");  // the third with its close order
    seed(1, "XAUCNY", "O");
    seed(1, "XAGCNY", "B");
    refresh();
    ASSERT_EQ(cells_of(items(0).at(1))[2], "XAGCNY");
    struct click_case {
        const char* state;  // "ready", "busy" or "gate"
        int root;
        std::size_t index;
        int column;
        const char* opens;  // "instant", "order" or ""
        std::string box;
    };
    const std::string busy = wrap_message_text("正在通讯，请稍等...");
    const std::string gate = wrap_message_text("KPA.0202:交易服务网络异常！");
    std::vector<click_case> cases;
    for (int column = 0; column < CHoldListDlg::column_count; ++column) {
        cases.push_back({"ready", 1, 0, column,
                         column == 5                  ? "instant"
                         : column == 6 || column == 7 ? "order"
                                                      : "",
                         ""});
    }
    cases.push_back({"ready", 0, 0, 5, "instant", ""});
    cases.push_back({"ready", 0, 1, 5, "instant", ""});
    cases.push_back({"ready", 1, 2, 7, "order", ""});
    cases.push_back({"ready", 1, 2, 6, "order", ""});
    // A click that was on its way when a load began: the load's wait indicator, which would
    // refuse later clicks, is not shown yet.
    for (const int column : {4, 5, 6, 7, 8}) {
        cases.push_back({"busy", 1, 0, column, "", column >= 5 && column <= 7 ? busy : ""});
    }
    for (const int column : {5, 6, 7}) {
        cases.push_back({"gate", 1, 0, column, "", gate});
    }
    cases.push_back({"gate", 1, 0, 9, "", ""});
    for (const click_case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " row " + std::to_string(c.index) + " column " +
                     std::to_string(c.column));
        const ui::HTREEITEM row = items(c.root).at(c.index);
        const cells shown_cells = cells_of(row);
        frame.set_gate(std::string(c.state) == "gate"
                           ? std::optional<std::string>("KPA.0202:交易服务网络异常！")
                           : std::optional<std::string>(""));
        if (std::string(c.state) == "busy") {
            // The reply is held back, and this thread serves nothing until the click: the
            // indicator the load asked for stays unmade, the page's window takes the click.
            spoil("unQuery.do", qrx::testserver::fault_kind::delay, 0,
                  std::chrono::milliseconds(500));
            page->refresh();
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!page->is_busy() && std::chrono::steady_clock::now() < give_up) {
                std::this_thread::yield();
            }
            ASSERT_TRUE(page->is_busy());
        }
        std::string opened;
        cells presets;
        frame_test::dialog_script instant;
        instant.on_next<CInstantCloseDlg>([&](CInstantCloseDlg& dlg) {
            opened = "instant";
            presets = {dlg.contract_id,   dlg.product_code, dlg.tolerance_points, dlg.lots,
                       dlg.position_side, dlg.close_side,   dlg.open_rate,        dlg.close_rate()};
            dlg.EndDialog(ui::IDCANCEL);
        });
        frame_test::dialog_script order;
        order.on_next<CCloseOrderDlg>([&](CCloseOrderDlg& dlg) {
            opened = "order";
            presets = {dlg.contract_no,
                       dlg.pair,
                       dlg.side,
                       dlg.open_rate,
                       dlg.close_rate,
                       dlg.lots,
                       dlg.stop_loss,
                       dlg.take_profit,
                       dlg.order_no,
                       std::to_string(dlg.focus_take_profit),
                       dlg.sl_enabled ? "sl" : "-",
                       dlg.tp_enabled ? "tp" : "-"};
            dlg.EndDialog(ui::IDCANCEL);
        });
        const std::vector<frame_test::shown_box> boxes = frame_test::run_answering_here([&] {
            queries_test::click_tree_cell(page->tree(), row, c.column);
            QTest::qWait(30);
        });
        wait_for([&] { return !page->is_loading(); });
        EXPECT_EQ(opened, c.opens);
        if (opened == "instant") {
            const std::string points = shown_cells[2] == "XAUCNY"   ? "5"
                                       : shown_cells[2] == "XAGCNY" ? "7"
                                                                    : "3";
            EXPECT_EQ(presets, (cells{shown_cells[0], shown_cells[2], points, shown_cells[9],
                                      shown_cells[3], shown_cells[3] == bought ? sold : bought,
                                      shown_cells[4], shown_cells[5]}));
        } else if (opened == "order") {
            const bool has_order = !shown_cells[12].empty();
            EXPECT_EQ(presets,
                      (cells{shown_cells[0], shown_cells[2], shown_cells[3], shown_cells[4],
                             shown_cells[5], shown_cells[9], shown_cells[6], shown_cells[7],
                             shown_cells[12], c.column == 6 ? "0" : "1",
                             c.column == 6 || has_order ? "sl" : "-",
                             c.column == 7 || has_order ? "tp" : "-"}));
        }
        ASSERT_EQ(boxes.size(), c.box.empty() ? 0u : 1u);
        if (!c.box.empty()) {
            EXPECT_EQ(boxes[0].text, c.box);
        }
        EXPECT_EQ(page->tree().GetCellState(items(c.root).at(c.index), c.column).pressed, 0)
            << "no cell stays pressed";
    }
    EXPECT_EQ(requests_of("unQuery.do").size(), 6u) << "the first and the busy ones only";

    // A close order dialog ending with OK refreshes the page.
    frame.set_gate(std::string());
    frame_test::dialog_script ok;
    ok.on_next<CCloseOrderDlg>([&](CCloseOrderDlg& dlg) { dlg.EndDialog(ui::IDOK); });
    frame_test::run_answering_here([&] {
        queries_test::click_tree_cell(page->tree(), items(1).front(),
                                      CHoldListDlg::take_profit_column);
        wait_for([&] { return ok.done(); });
        QTest::qWait(30);
        wait_for([&] { return !page->is_loading(); });
    });
    EXPECT_EQ(requests_of("unQuery.do").size(), 7u);
}

// A row whose two rates both read zero opens a new take-profit / stop-loss order, without the
// row's order number: the page leaves it out for cells reading exactly "0", the dialog for rates
// of value 0 in the product's decimals. Rates left blank or "null" are none the row could show,
// not zeros: the dialog opens the order the row names, which the server would not take again.
TEST_F(HoldPage, ARowWhoseRatesBothReadZeroOpensANewCloseOrder) {
    quote("USDHKD", 7.0, 8.0, 0);
    make_page(std::make_unique<canned_hold_page>(std::vector<Json::Value>{
        position("Z1", "2026-12-14 09:00:00", "USDHKD", bought, "7", "1", "0", "0", "501"),
        position("Z2", "2026-12-14 09:00:01", "USDHKD", bought, "7", "1", "0", "9", "502"),
        position("Z3", "2026-12-14 09:00:02", "EURUSD", bought, "1.09", "1", "0", "0", "503"),
        position("Z4", "2026-12-14 09:00:03", "EURUSD", bought, "1.09", "1", "", "", "504"),
        position("Z5", "2026-12-14 09:00:04", "EURUSD", sold, "1.09", "1", "null", "null", "505"),
        position("Z6", "2026-12-14 09:00:05", "EURUSD", bought, "1.09", "1", "", "", "null")}));
    refresh();
    struct order_case {
        std::string contract, stop_loss, take_profit, order_no, ok_caption;
    } cases[] = {{"Z1", "0", "0", "", "新增"},           {"Z2", "0", "9", "502", "变更"},
                 {"Z3", "0.0000", "0.0000", "", "新增"}, {"Z4", "", "", "504", "变更"},
                 {"Z5", "", "", "505", "变更"},          {"Z6", "", "", "", "新增"}};
    const std::vector<ui::HTREEITEM> rows = items(1);
    ASSERT_EQ(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const order_case& c = cases[i];
        cells presets;
        frame_test::dialog_script script;
        script.on_next<CCloseOrderDlg>([&](CCloseOrderDlg& dlg) {
            presets = {dlg.contract_no, dlg.stop_loss, dlg.take_profit, dlg.order_no,
                       dlg.GetDlgItem(ui::IDOK)->GetWindowText()};
            dlg.EndDialog(ui::IDCANCEL);
        });
        frame_test::run_answering_here([&] {
            queries_test::click_tree_cell(page->tree(), rows[i], CHoldListDlg::take_profit_column);
            wait_for([&] { return script.done(); });
        });
        EXPECT_EQ(presets,
                  (cells{c.contract, c.stop_loss, c.take_profit, c.order_no, c.ok_caption}));
    }
}

// Only the first 100 positions the server lists are shown, and the close-all closes those.
TEST_F(HoldPage, TheFirstHundredPositionsAreShownAndTheCloseAllClosesThem) {
    seed(101, "EURUSD", "O");
    refresh();
    const std::vector<std::string> asked = requests_of("unQuery.do");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(field_of(asked[0], "start"), "0");
    EXPECT_EQ(field_of(asked[0], "amount"), "100");
    std::set<std::string> shown_contracts;
    for (const cells& row : shown(1)) {
        shown_contracts.insert(row[0]);
    }
    ASSERT_EQ(shown_contracts.size(), 100u);
    EXPECT_EQ(page->count_usd_rows(), 100);

    EXPECT_EQ(close_all_dollars().size(), 100u);
    std::set<std::string> closed;
    for (const std::string& target : requests_of("insClose.do")) {
        closed.insert(field_of(target, "contractId"));
    }
    EXPECT_EQ(closed, shown_contracts);
    // The hundred-and-first stays open: the next refill shows it alone.
    refresh();
    ASSERT_EQ(shown(1).size(), 1u);
    EXPECT_EQ(shown_contracts.count(shown(1)[0][0]), 0u);
}

TEST_F(HoldPage, AQuoteRewritesItsProductsCloseRateAndEveryRowsProfit) {
    seed(2, "EURUSD", "O");
    seed(1, "GBPUSD", "B");
    seed(1, "XAUCNY", "O");
    refresh();
    const std::vector<cells> usd = shown(1);
    const std::vector<cells> cny = shown(0);
    ASSERT_EQ(usd.size(), 3u);
    // The records of the other products move without a quote of theirs reaching the page.
    quote("GBPUSD", 1.2600, 1.2603, 4);
    quote("XAUCNY", 460.00, 460.50, 2);
    quote("EURUSD", 1.1000, 1.1003, 4);
    page->update_price("EURUSD", 1.1000, 1.1003, 4);
    wait_for([&] { return shown(1)[0][5] == "1.1000"; });
    QTest::qWait(20);
    double panel = 0;
    for (const cells& row : shown(1)) {
        EXPECT_EQ(row[5], row[2] == "EURUSD" ? "1.1000" : "1.2653") << row[2];
        EXPECT_EQ(row[8], profit_of(row)) << row[2];
        panel += std::atof(row[2] == "EURUSD" ? row[8].c_str() : usd[2][8].c_str());
    }
    EXPECT_NE(shown(1)[2][8], usd[2][8]) << "the dollar row's profit follows its record";
    EXPECT_EQ(shown(0)[0][5], cny[0][5]);
    EXPECT_EQ(shown(0)[0][8], profit_of(shown(0)[0]));
    EXPECT_NE(shown(0)[0][8], cny[0][8]);
    // The panel takes the quoted product's figures; the others' wait for their own quote.
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_FLOATING_PROFIT), two_decimals(panel));
    // The model the close-all and the export read holds the same texts.
    EXPECT_EQ(page->rows()[1][0].cells, shown(1)[0]);
}

// A quote recomputes each touched account once, after all its rows took the new prices: a
// hedged pair of positions never shows, nor logs, the risk of one leg valued alone.
TEST_F(HoldPage, AQuoteRecomputesTheAccountOnceAfterAllItsRows) {
    ui::CWnd host;
    ASSERT_NE(page_doubles::make_bottom_view(host), nullptr);
    // One lot moves the profit by a dollar for every unit of the fourth decimal.
    get_cfg_mgr().update([](cfg_values& v) { v.product_table["EURUSD"].contract_size = "10000"; });
    seed(1, "EURUSD", "B");  // the short first: valued alone, it loses what the long gains
    seed(1, "EURUSD", "O");
    refresh();
    const std::vector<cells> before = shown(1);
    ASSERT_EQ(before.size(), 2u);
    ASSERT_EQ(before[0][3], sold);
    ASSERT_EQ(before[0][9], "1");
    ASSERT_EQ(before[1][9], "1");
    const account_panel_texts figures = view->find_panel("USD")->current_texts();
    const double net = std::atof(figures.net_value.c_str());
    const double margin = std::atof(figures.margin.c_str());
    ASSERT_GT(margin, 0);
    ASSERT_GT(net, 10000);
    // Adding to the margin is asked below the ratio of a $5,000 loss: one leg's $10,000 alone
    // would reach it, the hedged pair does not.
    frame_test::set_risk_thresholds(0, 0, (net - 5000) * 100 / margin);
    const auto risk_lines = [] {
        std::vector<std::string> out;
        for (const std::string& call : page_doubles::log().calls()) {
            if (call.find("风险级别") != std::string::npos) {
                out.push_back(call);
            }
        }
        return out;
    };
    tick_eurusd(2.0920, 2.0923, 1);
    EXPECT_NEAR(std::atof(shown(1)[0][8].c_str()), std::atof(before[0][8].c_str()) - 10000, 0.005);
    EXPECT_NEAR(std::atof(shown(1)[1][8].c_str()), std::atof(before[1][8].c_str()) + 10000, 0.005);
    EXPECT_TRUE(risk_lines().empty());
    EXPECT_EQ(view->find_panel("USD")->reported_risk_level(), 0);

    // The lines do reach the log when the account itself crosses the threshold.
    frame_test::set_risk_thresholds(0, 0, (net + 5000) * 100 / margin);
    tick_eurusd(1.0920, 1.0923, 1);
    const std::vector<std::string> lines = risk_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("log 1 账户(", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("风险级别升级为加仓！"), std::string::npos) << lines[0];
    page.reset();
    host.DestroyWindow();
    page_doubles::clear();
}

// A row whose profit stops fitting after a later quote shows no figure rather than a number,
// and so does its account's panel (no risk level beside it); the next quote it fits again
// shows figures on both.
TEST_F(HoldPage, AProfitThatNoLongerFitsShowsNoFigureOnItsRowAndPanel) {
    get_cfg_mgr().update([](cfg_values& v) { v.product_table["EURUSD"].contract_size = "10000"; });
    make_page(std::make_unique<canned_hold_page>(std::vector<Json::Value>{
        position("D1", "2026-01-01 10:00:00", "EURUSD", bought, "1.0900", "2147483647")}));
    refresh();
    ASSERT_EQ(shown(1).size(), 1u);
    ASSERT_EQ(shown(1)[0][8], profit_of(shown(1)[0]));
    ASSERT_NE(shown(1)[0][8], no_figure_text);
    // 10^10 units of the fourth decimal, times the contract and the lots, leave 64 bits.
    tick_eurusd(1000000.0, 1000000.0003, 0);
    EXPECT_EQ(shown(1)[0][8], no_figure_text);
    EXPECT_EQ(page->rows()[1][0].cells[8], no_figure_text);
    const account_panel_texts none = view->find_panel("USD")->current_texts();
    for (const std::string& figure :
         {none.floating_profit, none.net_value, none.available, none.ratio}) {
        EXPECT_EQ(figure, no_figure_text);
    }
    EXPECT_EQ(none.lamp, 4);
    EXPECT_EQ(panel_figure("USD", CAccountDlg::IDC_FLOATING_PROFIT), no_figure_text);
    frame_test::save_picture(*page, "holdings_no_figure");

    tick_eurusd(1.0930, 1.0933, 0);
    EXPECT_EQ(shown(1)[0][8], profit_of(shown(1)[0]));
    EXPECT_NE(shown(1)[0][8], no_figure_text);
    const account_panel_texts back = view->find_panel("USD")->current_texts();
    EXPECT_EQ(back.floating_profit, shown(1)[0][8]);
    EXPECT_NE(back.ratio, no_figure_text);
    EXPECT_NE(back.lamp, 4);
}

// The delivery application's contract list of two positions of `pair`, one bought and one
// sold, valued at the client's records; its floating-profit cells after `act`, which may tick.
std::vector<std::string> delivery_profits(const std::string& pair, const std::string& open,
                                          const std::function<void(CBarterApplyDlg&)>& act) {
    Json::Value contracts(Json::objectValue);
    contracts["jsontype"] = "1";
    contracts["array"] = Json::Value(Json::arrayValue);
    for (const std::string& side : {bought, sold}) {
        Json::Value r(Json::objectValue);
        r["CJSJ"] = "2026-12-14 09:00:00";
        r["HYH"] = "DA" + side;
        r["HYZL"] = "1000";
        r["JYSL"] = "1";
        r["HYJG"] = open;
        r["ZYBZJ"] = "100.00";
        r["GYLX"] = "0.00";
        r["DYHB"] = pair.substr(0, 3);
        r["DEHB"] = pair.substr(3);
        r["MMFX"] = side;
        contracts["array"].append(r);
    }
    CBarterApplyDlg dlg;
    dlg.prices = &live_price_source();
    dlg.contracts_reply = contracts;
    dlg.base_info_reply = Json::Value(Json::objectValue);
    dlg.outlets_reply = Json::Value(Json::objectValue);
    Json::Value outlet(Json::objectValue);
    outlet["THJGMC"] = "北京营业部";
    dlg.outlets_reply["array"].append(outlet);
    std::vector<std::string> profits;
    frame_test::dialog_script script;
    script.on_next<CBarterApplyDlg>([&](CBarterApplyDlg& shown) {
        act(shown);
        for (int row = 0; row < shown.contract_list().GetItemCount(); ++row) {
            profits.push_back(shown.contract_list().GetItemText(row, CBarterApplyDlg::PL_COLUMN));
        }
        shown.EndDialog(ui::IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(script.done());
    return profits;
}

// A held product whose quote has not arrived, or whose profit converts through a product whose
// quote has not, is no price: its rows, its account's panel and the delivery application show
// no figure made from the record's 0s, and every figure once the quote arrives (the rows and
// the panel at the product's first tick; a panel that waits on a conversion product at the
// next refill, its rows at that product's tick).
// A product has no price before its first quote, while the bank pushes its bid or its ask not
// above 0 (a feed writing "0.0000" for a side it cannot quote; the spread the parser adds lifts
// an ask at 0 above 0 in the customer buy price), its bid above its ask (the spread may put the
// customer prices back in order) or a side negative (the record keeps the price before), and
// without a record at all (a product the bank no longer lists): neither its rows nor their
// panel nor the delivery application show a figure made from it, nor do the rows whose profit
// converts at it. A quote above 0 brings the figures back, valued at the open rate the server
// gave (XAUCNY's has a third decimal that its cells do not show). A record pushed after a price
// with its bid and high empty is not read at all: the product keeps that price, and its rows
// their figures.
TEST_F(HoldPage, APositionWithoutAPriceShowsNoFigureUntilAQuoteAboveZero) {
    frame_test::load_plugins_once();
    struct held {
        const char* pair;
        const char* conversion;  // the product its profit converts through, if any
        int root;
        const char* open;
        double sell, buy;
        int decimals;
    };
    const held products[] = {
        {"GBPUSD", nullptr, 1, "1.2600", 1.2650, 1.2653, 4},
        {"EURGBP", "GBPUSD", 1, "0.8600", 0.8590, 0.8593, 4},
        {"EURJPY", "USDJPY", 1, "160.00", 160.40, 160.43, 2},
        {"XAUCNY", nullptr, 0, "450.005", 452.00, 452.50, 2},
    };
    struct priced {
        double sell, buy;
        int decimals;
    };
    const std::map<std::string, priced> conversions = {{"GBPUSD", {1.2650, 1.2653, 4}},
                                                       {"USDJPY", {148.50, 148.53, 2}}};
    enum class missing {
        nothing,
        product,
        conversion,
        product_at_0,
        conversion_at_0,
        record,
        product_ask_at_0,
        product_bid_at_0,
        conversion_ask_at_0,
        product_crossed,
        product_ask_negative,
        product_fields_shifted
    };
    const char* const missing_names[] = {"priced",
                                         "unpriced",
                                         "conversion unpriced",
                                         "pushed at 0",
                                         "conversion pushed at 0",
                                         "no record",
                                         "its ask pushed at 0",
                                         "its bid pushed at 0",
                                         "conversion's ask pushed at 0",
                                         "pushed crossed",
                                         "its ask pushed negative",
                                         "its bid and high pushed empty"};
    const auto price_all = [&] {
        for (const held& h : products) {
            quote(h.pair, h.sell, h.buy, h.decimals);
        }
        for (const auto& [code, p] : conversions) {
            quote(code, p.sell, p.buy, p.decimals);
        }
    };
    for (const held& h : products) {
        for (const missing m :
             {missing::nothing, missing::product, missing::conversion, missing::product_at_0,
              missing::conversion_at_0, missing::record, missing::product_ask_at_0,
              missing::product_bid_at_0, missing::conversion_ask_at_0, missing::product_crossed,
              missing::product_ask_negative, missing::product_fields_shifted}) {
            const bool of_conversion = m == missing::conversion ||
                                       m == missing::conversion_at_0 ||
                                       m == missing::conversion_ask_at_0;
            if (of_conversion && h.conversion == nullptr) {
                continue;
            }
            const std::string unpriced = m == missing::nothing ? ""
                                         : of_conversion       ? h.conversion
                                                               : h.pair;
            SCOPED_TRACE(std::string(h.pair) + " " + missing_names[static_cast<int>(m)]);
            const priced price = unpriced.empty() || unpriced == h.pair
                                     ? priced{h.sell, h.buy, h.decimals}
                                     : conversions.at(unpriced);
            // The feed as the parser reads it: a spread of one unit of the last decimal, so that
            // the bank's bid stays below its ask three units above it.
            const double spread = price.decimals == 2 ? 0.01 : 0.0001;
            frame_test::pushed_quotes feed(std::map<std::string, std::string>{
                {unpriced, fixed_point_text(spread, price.decimals)}});
            const auto push = [&](double sell, double buy) {
                const auto handed = feed.push(unpriced, fixed_point_text(sell, price.decimals),
                                              fixed_point_text(buy, price.decimals));
                frame.set_record(unpriced, *feed.record(unpriced));
                return handed;
            };
            price_all();
            if (m == missing::product || m == missing::conversion) {
                // The record the client makes at login: no quote, 0s and 4 decimals.
                frame.set_quote(unpriced, {false, 0, 0, 4});
            } else if (m == missing::product_at_0 || m == missing::conversion_at_0) {
                feed.add_record(unpriced);
                push(0, 0);
                ASSERT_FALSE(feed.record(unpriced)->sell > 0) << "the spread moves 0 below 0";
            } else if (m == missing::product_ask_at_0 || m == missing::conversion_ask_at_0) {
                feed.add_record(unpriced);
                push(price.sell + spread, 0);
                const std::optional<record_prices> record = feed.record(unpriced);
                ASSERT_TRUE(record->sell > 0 && record->buy > 0)
                    << "the spread lifts the ask at 0 above 0";
            } else if (m == missing::product_bid_at_0) {
                feed.add_record(unpriced);
                push(0, price.buy - spread);
            } else if (m == missing::product_crossed) {
                // The bank's bid a unit above its ask: the spread puts the customer prices
                // back in order.
                feed.add_record(unpriced);
                push(price.sell + spread, price.sell);
                const std::optional<record_prices> record = feed.record(unpriced);
                ASSERT_TRUE(record->sell > 0 && record->sell < record->buy)
                    << "the customer prices read as a price";
            } else if (m == missing::product_ask_negative) {
                // After a price, which the record keeps.
                feed.add_record(unpriced);
                push(price.sell + spread, price.buy - spread);
                feed.push(unpriced, fixed_point_text(price.sell + spread, price.decimals),
                          "-" + fixed_point_text(price.buy - spread, price.decimals));
                frame.set_record(unpriced, *feed.record(unpriced));
                ASSERT_DOUBLE_EQ(feed.record(unpriced)->buy, price.buy);
            } else if (m == missing::product_fields_shifted) {
                // After a price, a record whose bid and high are empty: read with each field
                // after them a place early, it would be a price of 1 and 1.27. The record keeps
                // the price before, and the rows their figures.
                feed.add_record(unpriced);
                push(price.sell + spread, price.buy - spread);
                feed.push_record(unpriced + "||" + fixed_point_text(1.0, price.decimals) + "||" +
                                 fixed_point_text(1.27, price.decimals) + "|1|7|8");
                frame.set_record(unpriced, *feed.record(unpriced));
                ASSERT_DOUBLE_EQ(feed.record(unpriced)->sell, price.sell);
                ASSERT_DOUBLE_EQ(feed.record(unpriced)->buy, price.buy);
                ASSERT_TRUE(feed.record(unpriced)->is_price());
            } else if (m == missing::record) {
                frame.remove_quote(unpriced);
            }
            // What the missing price's first quote above 0 hands the bottom view. A product
            // without a record has its record made by its first push, and ticks at the next.
            const auto quote_above_0 = [&]() -> frame_test::pushed_quotes::bottom_quote {
                if (m == missing::nothing) {
                    return {h.pair, h.sell, h.buy, h.decimals};
                }
                if (m == missing::product || m == missing::conversion) {
                    price_all();
                    return {unpriced, price.sell, price.buy, price.decimals};
                }
                if (m == missing::record) {
                    EXPECT_TRUE(push(price.sell + spread, price.buy - spread).empty());
                }
                const auto handed = push(price.sell + spread, price.buy - spread);
                EXPECT_EQ(handed.size(), 1u);
                return handed.empty() ? frame_test::pushed_quotes::bottom_quote{} : handed[0];
            };

            const std::string key = h.root == 0 ? "CNY" : "USD";
            make_page(std::make_unique<canned_hold_page>(std::vector<Json::Value>{
                position("L1", "2026-01-01 10:00:00", h.pair, bought, h.open, "2"),
                position("S1", "2026-01-01 10:00:01", h.pair, sold, h.open, "3")}));
            EXPECT_TRUE(refresh().empty()) << "the page is not refused";
            ASSERT_EQ(shown(h.root).size(), 2u);
            ASSERT_EQ(shown(1 - h.root).size(), 0u);
            // Without a record, or before its first quote, the rates take the decimals a new
            // record has.
            const int shown_decimals =
                m == missing::record || m == missing::product ? 4 : h.decimals;
            for (const cells& row : shown(h.root)) {
                EXPECT_EQ(row[4], fixed_point_text(std::atof(h.open), shown_decimals)) << row[0];
                EXPECT_EQ(row[6], fixed_point_text(0, shown_decimals)) << row[0];
            }

            // The rows and the panel while the price is missing, or with every price there.
            const auto valued = [&](const std::string& side, int lots) {
                return two_decimals(CHoldListDlg::calc_floating_pl(h.pair, std::atof(h.open),
                                                                   lots, side));
            };
            const auto expect_figures = [&](bool rates, bool profits) {
                double total = 0;
                for (const cells& row : shown(h.root)) {
                    const double close = row[3] == bought ? h.sell : h.buy;
                    EXPECT_EQ(row[5], rates ? fixed_point_text(close, h.decimals) : no_figure_text)
                        << row[0];
                    EXPECT_EQ(row[8],
                              profits ? valued(row[3], std::atoi(row[9].c_str())) : no_figure_text)
                        << row[0];
                    if (profits) {
                        EXPECT_NE(row[8], no_figure_text) << row[0];
                    }
                    total += std::atof(row[8].c_str());
                }
                const account_panel_texts figures = view->find_panel(key)->current_texts();
                const std::optional<account_fund_record> record =
                    get_session_account_info().funds.find(key);
                ASSERT_TRUE(record);
                if (profits) {
                    EXPECT_EQ(figures.floating_profit, two_decimals(total));
                    for (const std::string& figure :
                         {figures.net_value, figures.available, figures.ratio}) {
                        EXPECT_NE(figure, no_figure_text);
                    }
                    EXPECT_NE(figures.lamp, 4);
                    EXPECT_TRUE(std::isfinite(record->available_funds));
                } else {
                    for (const std::string& figure : {figures.floating_profit, figures.net_value,
                                                      figures.available, figures.ratio}) {
                        EXPECT_EQ(figure, no_figure_text);
                    }
                    EXPECT_EQ(figures.lamp, 4) << "no risk level";
                    // The delivery application's funds are not known either.
                    EXPECT_TRUE(std::isnan(record->available_funds));
                }
                // The margin and the interest do not wait on a price.
                EXPECT_EQ(figures.margin, "200.00");
            };
            const bool known = m == missing::nothing || m == missing::product_fields_shifted;
            const bool product_priced =
                m != missing::product && m != missing::product_at_0 && m != missing::record &&
                m != missing::product_ask_at_0 && m != missing::product_bid_at_0 &&
                m != missing::product_crossed && m != missing::product_ask_negative;
            expect_figures(product_priced, known);
            if (m == missing::product && std::string(h.pair) == "GBPUSD") {
                frame_test::save_picture(*page, "holdings_unpriced");
                frame_test::save_picture(accounts, "account_panels_unpriced");
            }

            // The delivery application: its contracts listed while the price is missing, then
            // valued at their pair's next tick once a quote above 0 has arrived.
            std::vector<std::string> listed;
            frame_test::pushed_quotes::bottom_quote tick;
            const std::vector<std::string> ticked =
                delivery_profits(h.pair, h.open, [&](CBarterApplyDlg& dlg) {
                    for (int row = 0; row < dlg.contract_list().GetItemCount(); ++row) {
                        listed.push_back(
                            dlg.contract_list().GetItemText(row, CBarterApplyDlg::PL_COLUMN));
                    }
                    tick = quote_above_0();
                    dlg.update_price(h.pair, h.sell, h.buy, h.decimals);
                    ASSERT_TRUE(ui_test::serve_until(
                        [&] {
                            return dlg.contract_list().GetItemText(1, CBarterApplyDlg::PL_COLUMN) !=
                                   no_figure_text;
                        },
                        5000));
                });
            const std::vector<std::string> delivered{valued(bought, 1), valued(sold, 1)};
            EXPECT_EQ(listed, known ? delivered : std::vector<std::string>(2, no_figure_text));
            EXPECT_EQ(ticked, delivered);
            if (known) {
                continue;
            }

            // The holdings page: the quote above 0 ticks; the rows it prices or converts, and
            // their panel, take figures at once.
            expect_figures(product_priced, false);
            page->update_price(tick.code.c_str(), tick.sell, tick.buy, tick.decimals);
            wait_for([&] { return shown(h.root)[1][8] != no_figure_text; });
            QTest::qWait(20);
            expect_figures(true, true);
        }
    }
    frame_test::save_picture(*page, "holdings_priced_again");
}

// A product that no row holds, but that a row's profit converts at: the bottom view hands its
// quotes to the holdings too, and they revalue that row and its panel.
TEST_F(HoldPage, AConversionProductsQuoteReachesTheRowsItConvertsAndTheirPanelThroughTheView) {
    frame.set_quote("GBPUSD", {false, 0, 0, 4});
    quote("EURGBP", 0.8590, 0.8593, 4);
    const std::vector<Json::Value> records{
        position("C1", "2026-01-01 10:00:00", "EURGBP", bought, "0.8600", "2")};
    get_bottom_page_factory().register_hold_list(
        [&] { return std::make_unique<canned_hold_page>(records); });
    bottom_pages pages(false);
    pages.create(parent);
    get_bottom_page_factory().register_hold_list(nullptr);
    auto* held = dynamic_cast<CHoldListDlg*>(pages.window(0));
    ASSERT_NE(held, nullptr);
    pages.refresh(0);
    wait_for([&] { return !held->is_loading() && shown(1, held).size() == 1; });
    EXPECT_EQ(shown(1, held)[0][8], no_figure_text);
    EXPECT_EQ(view->find_panel("USD")->current_texts().floating_profit, no_figure_text);

    quote("GBPUSD", 1.2650, 1.2653, 4);
    pages.update_quote("GBPUSD", 1.2650, 1.2653, 4);
    wait_for([&] { return shown(1, held)[0][8] != no_figure_text; });
    QTest::qWait(20);
    const std::string profit = two_decimals(CHoldListDlg::calc_floating_pl("EURGBP", 0.86, 2, bought));
    EXPECT_EQ(shown(1, held)[0][8], profit);
    EXPECT_EQ(view->find_panel("USD")->current_texts().floating_profit, profit)
        << "the panel takes the figure at the same quote";
    pages.destroy();
}

TEST_F(HoldPage, ABurstOfQuotesEndsWithTheLastPricesOnOnePriceThread) {
    seed(3, "EURUSD", "B");
    refresh();
    page->update_price("EURUSD", 1.0920, 1.0925, 4);
    wait_for([&] { return shown(1)[0][5] == "1.0925"; });
    const pid_t worker = page->price_thread_id();
    ASSERT_NE(worker, 0);
    std::atomic<bool> sent{false};
    std::thread parser([&] {
        for (int i = 1; i <= 1000; ++i) {
            const double buy = (10925 + i) / 10000.0;
            quote("EURUSD", buy - 0.0003, buy, 4);
            page->update_price("EURUSD", buy - 0.0003, buy, 4);
        }
        sent = true;
    });
    wait_for([&] { return sent.load(); });
    parser.join();
    wait_for([&] { return shown(1)[2][5] == "1.1925"; });
    QTest::qWait(50);
    for (const cells& row : shown(1)) {
        EXPECT_EQ(row[5], "1.1925");
        EXPECT_EQ(row[8],
                  two_decimals(CHoldListDlg::calc_floating_pl("EURUSD", std::atof(row[4].c_str()),
                                                              std::atoi(row[9].c_str()), sold)));
    }
    EXPECT_EQ(page->price_thread_id(), worker);
}

TEST_F(HoldPage, AQuoteDuringARefreshReachesOnlyTheOpenDialog) {
    seed(1, "EURUSD", "O");
    refresh();
    const cells before = shown(1)[0];
    cells during;
    std::string dialog_rate;
    frame_test::dialog_script script;
    script.on_next<CInstantCloseDlg>([&](CInstantCloseDlg& dlg) {
        spoil("unQuery.do", qrx::testserver::fault_kind::delay, 0, std::chrono::milliseconds(500));
        page->refresh();
        wait_for([&] { return page->is_busy(); });
        quote("EURUSD", 1.1111, 1.1114, 4);
        page->update_price("EURUSD", 1.1111, 1.1114, 4);
        wait_for([&] { return dlg.close_rate() == "1.1111"; });
        QTest::qWait(30);
        during = page->rows()[1][0].cells;
        dialog_rate = dlg.close_rate();
        dlg.EndDialog(ui::IDCANCEL);
    });
    frame_test::run_answering_here([&] {
        queries_test::click_tree_cell(page->tree(), items(1).front(), CHoldListDlg::rate_column);
        wait_for([&] { return script.done() && !page->is_loading(); });
    });
    EXPECT_EQ(dialog_rate, "1.1111");
    EXPECT_EQ(during, before) << "the rows wait for the refill";
    EXPECT_EQ(shown(1)[0][5], "1.1111") << "the refill reads the records";
}

TEST_F(HoldPage, CloseAllSendsTheBestFirstAndLogsEachOutcome) {
    seed(1, "EURUSD", "B");
    seed(1, "GBPUSD", "O");
    seed(1, "AUDUSD", "O");
    seed(1, "XAUCNY", "O");
    refresh();
    std::vector<std::pair<double, cells>> by_profit;
    for (const cells& row : shown(1)) {
        by_profit.emplace_back(std::atof(row[8].c_str()), row);
    }
    std::sort(by_profit.begin(), by_profit.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    ASSERT_GT(by_profit[0].first, by_profit[2].first);

    std::vector<std::pair<std::string, std::string>> results;
    frame_test::dialog_script script;
    script.on_next<CCloseAllDlg>([&](CCloseAllDlg& dlg) {
        results = dlg.results;
        dlg.EndDialog(ui::IDCANCEL);
    });
    spoil("insClose.do", qrx::testserver::fault_kind::delay, 0, std::chrono::milliseconds(100));
    page->start_close_all_usd();
    page->start_close_all_usd();
    page->start_close_all_cny();
    wait_for([&] { return !page->is_closing_all(); });

    const std::vector<std::string> sent = requests_of("insClose.do");
    ASSERT_EQ(sent.size(), 3u) << "one run at a time";
    const std::vector<std::pair<int, std::string>> logs = frame.logs();
    ASSERT_EQ(logs.size(), 3u);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const cells& row = by_profit[i].second;
        EXPECT_EQ(field_of(sent[i], "contractId"), row[0]);
        EXPECT_EQ(field_of(sent[i], "direct"), row[3] == bought ? "B" : "O");
        EXPECT_EQ(field_of(sent[i], "closeAllFlag"), "0");
        EXPECT_EQ(results[i], std::make_pair(row[0], std::string("平仓成功")));
        EXPECT_EQ(logs[i].first, 1);
        const std::string head =
            "全部平仓（" + row[2] + "，" + (row[3] == bought ? sold : bought) + "，";
        EXPECT_EQ(logs[i].second.rfind(head, 0), 0u) << logs[i].second;
        const std::string end = "，" + row[0] + "）";
        EXPECT_EQ(logs[i].second.substr(logs[i].second.size() - end.size()), end);
    }
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
    EXPECT_EQ(positions().size(), 1u) << "the renminbi position stays";
}

// While the frame refuses to let a road send (the session ends or the client closes), the
// close-all sends nothing, logs no outcome and shows no list; the client's log says why. Once
// the frame lets roads send again, the same close-all closes every position.
TEST_F(HoldPage, ACloseAllTheFrameRefusesSendsNothingUntilSendingIsLetAgain) {
    seed(1, "EURUSD", "B");
    seed(1, "GBPUSD", "O");
    refresh();
    frame_test::send_switch sending(false);
    std::atomic<bool> listed{false};
    page->start_close_all_usd();
    wait_for([&] {
        listed = listed || ui_test::visible_dialog<CCloseAllDlg>({}) != nullptr;
        return !page->is_closing_all();
    });
    EXPECT_FALSE(listed);
    EXPECT_TRUE(requests_of("insClose.do").empty());
    EXPECT_TRUE(frame.logs().empty());
    EXPECT_EQ(sending.refusals("全部平仓"), 1u);

    sending.allowed = true;
    EXPECT_EQ(close_all_dollars().size(), 2u);
    EXPECT_EQ(requests_of("insClose.do").size(), 2u);
    EXPECT_EQ(sending.refusals("全部平仓"), 1u);
}

// A record whose contract number or side the page could not hand on (a number of spaces, a side
// neither 买 nor 卖) is refused: no row offers it, so the close-all of its account sends
// nothing, neither "contractId=%20" nor a direction read from an unknown side.
TEST_F(HoldPage, AContractOrSideThePageCannotHandOnIsRefusedAndNeverSent) {
    seed(1, "GBPUSD", "O");
    const queries_test::spoiled_member_case cases[] = {
        {"a space", "HYH", " "},
        {"spaces", "HYH", "   "},
        {"a tab", "HYH", " \t "},
        {"side X", "MMFX", "X"},
        {"side O", "MMFX", "O"},
        {"a NUL inside", "HYH", std::string("1003\0X", 6)},
        {"a control byte inside", "HYH", "1003\x01X"},
        {"a DEL at the end", "HYH", "1003\x7f"},
    };
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.name);
        queries_test::spoil_member(server(), "unQuery.do", c);
        const std::vector<frame_test::shown_box> boxes = refresh();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1601:持仓管理刷新数据解析异常！。"));
        EXPECT_TRUE(shown(1).empty());
        EXPECT_TRUE(close_all_dollars().empty());
    }
    EXPECT_TRUE(requests_of("insClose.do").empty());
    EXPECT_EQ(positions().size(), 1u);
}

// The success line of a close-all takes the rate and the contract number from the reply: one
// that ends in a lead byte alone keeps it to itself, and the line keeps its "，" and bracket.
TEST_F(HoldPage, ACloseAllSuccessLineKeepsItsBracketAfterALoneLeadByte) {
    seed(1, "GBPUSD", "O");
    refresh();
    qrx::testserver::fault reply_of_lone_bytes;
    reply_of_lone_bytes.kind = qrx::testserver::fault_kind::replaced_body;
    reply_of_lone_bytes.text = "{\"jsontype\":\"1\",\"YHDC\":\"1.5\x81\",\"HYH\":\"C7\xFE\"}";
    reply_of_lone_bytes.count = 1;
    server().faults().set("insClose.do", reply_of_lone_bytes);
    const std::vector<std::pair<std::string, std::string>> results = close_all_dollars();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].second, "平仓成功");
    const std::vector<std::pair<int, std::string>> logs = frame.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0], std::make_pair(1, "全部平仓（GBPUSD，" + sold + "，1.5?，C7?）"));
}

TEST_F(HoldPage, ATransportFailureOnTheSecondContractStillSendsTheThird) {
    seed(3, "GBPUSD", "O");
    refresh();
    spoil("insClose.do", qrx::testserver::fault_kind::reset, 1);
    const std::vector<std::pair<std::string, std::string>> results = close_all_dollars();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].second, "平仓成功");
    EXPECT_EQ(results[1].second.rfind("平仓", 0), 0u);
    const std::string later = "，请稍后查询";
    EXPECT_EQ(results[1].second.substr(results[1].second.size() - later.size()), later);
    EXPECT_EQ(results[2].second, "平仓成功");
    const auto logs = frame.logs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[1],
              std::make_pair(0, "全部平仓（" + results[1].second + "，" + results[1].first + "）"));
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
}

// A close whose reply was lost after the server closed the position: the close-all, started
// again and again through the loss, sends it once; the result list tells the transport's text,
// the page has reloaded while the list shows, so the closed position is no longer there to be
// closed again, and the holdings are asked for once the list is closed.
TEST_F(HoldPage, ALostCloseReplyIsSentOnceAndThePageReloadsWhileTheListShows) {
    const orders_test::short_client_deadline deadline;
    for (const orders_test::lost_reply& c : orders_test::lost_replies()) {
        seed(1, "EURUSD", "O");
        refresh();
        ASSERT_EQ(shown(1).size(), 1u) << c.name;
        const std::string contract = shown(1)[0][0];
        const std::size_t tabs_before = frame.tabs().size();
        server().faults().set("insClose.do", c.fault);
        CCloseAllDlg* list = nullptr;
        frame_test::dialog_script script;
        script.on_next<CCloseAllDlg>([&](CCloseAllDlg& dlg) { list = &dlg; });
        wait_for([&] {
            if (list == nullptr) {
                page->start_close_all_usd();
            }
            return list != nullptr;
        });
        const std::vector<std::pair<std::string, std::string>> results = list->results;
        wait_for([&] { return !page->is_loading(); });
        const std::vector<cells> under_list = shown(1);
        page->start_close_all_usd();
        list->EndDialog(ui::IDCANCEL);
        wait_for([&] { return !page->is_closing_all(); });

        const std::string status = "平仓" + c.error + "，请稍后查询";
        EXPECT_EQ(results, (std::vector<std::pair<std::string, std::string>>{{contract, status}}))
            << c.name;
        EXPECT_EQ(frame.logs().back(),
                  std::make_pair(0, "全部平仓（" + status + "，" + contract + "）"))
            << c.name;
        std::size_t closes = 0;
        for (const std::string& target : requests_of("insClose.do")) {
            closes += field_of(target, "contractId") == contract ? 1 : 0;
        }
        EXPECT_EQ(closes, 1u) << c.name;
        EXPECT_TRUE(under_list.empty()) << c.name << ": the page asked the server";
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "持仓管理") << c.name;
        EXPECT_TRUE(positions().empty()) << c.name;
    }
}

TEST_F(HoldPage, ASessionEndOnTheFirstContractStopsTheRun) {
    seed(2, "EURUSD", "O");
    refresh();
    qrx::testserver::fault f;
    f.kind = qrx::testserver::fault_kind::session_9999;
    f.text = "会话超时";
    f.count = 1;
    f.hold = std::chrono::milliseconds(300);
    server().faults().set("insClose.do", f);
    bool listed = false;
    frame_test::dialog_script script;
    script.on_next<CCloseAllDlg>([&](CCloseAllDlg& dlg) {
        listed = true;
        dlg.EndDialog(ui::IDCANCEL);
    });
    page->start_close_all_usd();
    bool waited = false;
    wait_for([&] {
        waited = waited || orders_test::wait_indicator_shown();
        return !page->is_closing_all();
    });
    QTest::qWait(50);
    EXPECT_TRUE(waited) << "the wait indicator covers the request";
    EXPECT_FALSE(orders_test::wait_indicator_shown()) << "and ends with the run";
    EXPECT_FALSE(listed);
    EXPECT_TRUE(frame.tabs().empty());
    EXPECT_EQ(frame.session_ends(), std::vector<std::string>{"会话超时"});
    const std::vector<std::string> sent = requests_of("insClose.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(frame.logs(),
              (std::vector<std::pair<int, std::string>>{
                  {0, "全部平仓（会话超时，" + field_of(sent[0], "contractId") + "）"}}));
}

TEST_F(HoldPage, ARootWithoutRowsShowsAnEmptyListThenTheTab) {
    seed(1, "EURUSD", "O");
    refresh();
    bool listed = false;
    std::size_t count = 99;
    frame_test::dialog_script script;
    script.on_next<CCloseAllDlg>([&](CCloseAllDlg& dlg) {
        listed = true;
        count = dlg.results.size();
        dlg.EndDialog(ui::IDCANCEL);
    });
    page->start_close_all_cny();
    wait_for([&] { return !page->is_closing_all(); });
    EXPECT_TRUE(listed);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(requests_of("insClose.do").empty());
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
}

TEST_F(HoldPage, SortingKeepsEachRootAndMovesTheMarker) {
    seed(4, "EURUSD", "O");
    seed(2, "XAGCNY", "B");
    refresh();
    const auto column_of = [&](int root, int column) {
        std::vector<std::string> out;
        for (const cells& row : shown(root)) {
            out.push_back(row[static_cast<std::size_t>(column)]);
        }
        return out;
    };
    // A quote before the sort: the rounds know the rows in their first order.
    quote("EURUSD", 1.1500, 1.1503, 4);
    page->update_price("EURUSD", 1.1500, 1.1503, 4);
    wait_for([&] { return column_of(1, 5) == std::vector<std::string>(4, "1.1500"); });
    click_title(8);
    EXPECT_EQ(title(8), "浮动盈亏▼");
    std::vector<std::string> profits = column_of(1, 8);
    EXPECT_TRUE(std::is_sorted(profits.begin(), profits.end(), [](const auto& a, const auto& b) {
        return std::atof(a.c_str()) > std::atof(b.c_str());
    }));
    // A quote after the sort values each row at its own rate and lots where the sort put it.
    quote("EURUSD", 1.1800, 1.1803, 4);
    page->update_price("EURUSD", 1.1800, 1.1803, 4);
    wait_for([&] { return column_of(1, 5) == std::vector<std::string>(4, "1.1800"); });
    for (const cells& row : shown(1)) {
        EXPECT_EQ(row[8], profit_of(row)) << row[0];
    }
    click_title(9);
    EXPECT_EQ(title(8), "浮动盈亏");
    EXPECT_EQ(title(9), "交易数量▼");
    click_title(9);
    EXPECT_EQ(title(9), "交易数量▲");
    for (const int root : {0, 1}) {
        std::vector<std::string> lots = column_of(root, 9);
        EXPECT_TRUE(std::is_sorted(lots.begin(), lots.end(), [](const auto& a, const auto& b) {
            return std::atoi(a.c_str()) < std::atoi(b.c_str());
        }));
    }
    EXPECT_EQ(column_of(0, 2), std::vector<std::string>(2, "XAGCNY"));
    click_title(10);
    EXPECT_EQ(title(10), "占用交易账户资金") << "not sortable";
    // A quote after the sort finds the rows where the sort put them.
    quote("EURUSD", 1.2000, 1.2003, 4);
    page->update_price("EURUSD", 1.2000, 1.2003, 4);
    wait_for([&] { return column_of(1, 5) == std::vector<std::string>(4, "1.2000"); });
    EXPECT_EQ(page->rows()[1][0].cells, shown(1)[0]);
}

// Texts compare byte by byte (成交汇率 among them), 浮动盈亏 by its value, 交易数量 as a whole
// number: each case's cells order differently as text and as numbers.
TEST_F(HoldPage, HeaderClicksOrderTextsByteWiseAndFiguresByValue) {
    // One lot moves the profit by one unit of the fourth decimal.
    get_cfg_mgr().update([](cfg_values& v) {
        v.product_table["EURUSD"].contract_size = "10000";
        v.product_table["GBPUSD"].contract_size = "10000";
    });
    make_page(std::make_unique<canned_hold_page>(std::vector<Json::Value>{
        position("C10", "2026-12-14 09:00:03", "GBPUSD", bought, "1.2645", "1"),
        position("C9", "2026-12-14 09:00:01", "EURUSD", sold, "1.0928", "2"),
        position("C2", "2026-12-14 09:00:02", "EURUSD", bought, "9.5000", "10"),
        position("C100", "2026-12-14 09:00:00", "GBPUSD", sold, "10.0000", "9")}));
    EXPECT_TRUE(refresh().empty());
    const auto column_of = [&](int column) {
        std::vector<std::string> out;
        for (const cells& row : shown(1)) {
            out.push_back(row[static_cast<std::size_t>(column)]);
        }
        return out;
    };
    ASSERT_EQ(column_of(8), (std::vector<std::string>{"5.00", "10.00", "-840800.00", "786123.00"}));
    struct sort_case {
        int column;
        std::vector<std::string> contracts;
        std::string title;
    } cases[] = {
        {8, {"C100", "C9", "C10", "C2"}, "浮动盈亏▼"},
        {8, {"C2", "C10", "C9", "C100"}, "浮动盈亏▲"},
        {4, {"C2", "C100", "C10", "C9"}, "成交汇率▼"},
        {9, {"C2", "C100", "C9", "C10"}, "交易数量▼"},
        {0, {"C9", "C2", "C100", "C10"}, "合约号▼"},
        {1, {"C10", "C2", "C9", "C100"}, "成交时间▼"},
        {1, {"C100", "C9", "C2", "C10"}, "成交时间▲"},
        {10, {"C100", "C9", "C2", "C10"}, "占用交易账户资金"},  // not sortable
    };
    for (const sort_case& c : cases) {
        click_title(c.column);
        EXPECT_EQ(column_of(0), c.contracts) << c.title;
        EXPECT_EQ(title(c.column), c.title);
        for (const ui::HTREEITEM item : items(1)) {
            EXPECT_TRUE(page->tree().IsButtonCell(item, CHoldListDlg::rate_column)) << c.title;
        }
    }
}

TEST_F(HoldPage, TheExportWritesBothSectionsInTheRowsOrder) {
    root_rows rows;
    rows[0].push_back({{"C2", "2024-01-05 10:00:00", "XAUCNY", "买", "450.64", "452.00", "0.00",
                        "0.00", "1360.00", "1", "22532.00", "0.00", ""},
                       {5, 6, 7},
                       {}});
    rows[1].push_back({{"C1", "2024-01-05 09:00:00", "EURUSD", "卖", "1.0887", "1.0923", "1.0996",
                        "1.0778", "-360.00", "1", "1088.70", "0.00", "1005"},
                       {5, 6, 7},
                       {}});
    EXPECT_EQ(
        CHoldListDlg::export_bytes(rows),
        ",合约号,成交时间,货币对,买卖方向,成交汇率,当前平仓汇率,止损汇率,止盈汇率,浮动盈亏,"
        "交易数量,占用账户交易资金,展期利息,挂单流水号\r\n"
        "人民币账户\r\n"
        ",C2,2024-01-05 10:00:00,XAUCNY,买,450.64,452.00,0.00,0.00,1360.00,1,22532.00,0.00,"
        "\r\n"
        "美元账户\r\n"
        ",C1,2024-01-05 09:00:00,EURUSD,卖,1.0887,1.0923,1.0996,1.0778,-360.00,1,1088.70,0.00,"
        "1005\r\n"
        "\r\n,以上信息并不作为澜石银行禾悦宝业务的正式凭证和交易确认单，此记录仅供您参考！");
    EXPECT_EQ(CHoldListDlg::export_bytes(root_rows{}),
              ",合约号,成交时间,货币对,买卖方向,成交汇率,当前平仓汇率,止损汇率,止盈汇率,浮动盈亏,"
              "交易数量,占用账户交易资金,展期利息,挂单流水号\r\n人民币账户\r\n美元账户\r\n"
              "\r\n,以上信息并不作为澜石银行禾悦宝业务的正式凭证和交易确认单，此记录仅供您参考！");

    // Without rows nothing is asked; with rows the file holds them as shown.
    std::vector<frame_test::shown_box> boxes = frame_test::run_answering_here([&] {
        frame_test::click(*page, CHoldListDlg::IDC_EXPORT);
        QTest::qWait(20);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1602"));

    seed(2, "GBPUSD", "B");
    refresh();
    click_title(0);
    const std::filesystem::path file = dir_ / "holdings.csv";
    ui::CFileDialog::set_answer_hook([&](const ui::file_dialog_request&, std::string& chosen) {
        chosen = file.string();
        return true;
    });
    boxes = frame_test::run_answering_here([&] {
        frame_test::click(*page, CHoldListDlg::IDC_EXPORT);
        QTest::qWait(20);
        wait_for([&] { return !page->is_exporting(); });
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1604"));
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), CHoldListDlg::export_bytes(page->rows()));
    EXPECT_NE(bytes.str().find(shown(1)[0][0] + "," + shown(1)[0][1]), std::string::npos);
}

TEST_F(HoldPage, ThePageAndItsDialogGoAmidRefreshSortExportCloseAllAndQuotes) {
    seed(30);
    refresh();
    std::atomic<bool> stop{false};
    std::thread parser([&] {
        for (int i = 0; !stop; ++i) {
            const double sell = 1.09 + (i % 100) / 10000.0;
            quote("EURUSD", sell, sell + 0.0003, 4);
            page->update_price("EURUSD", sell, sell + 0.0003, 4);
            page->update_price("XAUCNY", 452.0, 452.5, 2);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // The instant close goes while quotes and a refresh run.
    frame_test::dialog_script script;
    script.on_next<CInstantCloseDlg>([&](CInstantCloseDlg& dlg) {
        page->refresh();
        QTest::qWait(30);
        dlg.EndDialog(ui::IDCANCEL);
    });
    frame_test::run_answering_here([&] {
        // The first renminbi row: the top of the tree, on screen.
        queries_test::click_tree_cell(page->tree(), items(0).front(), CHoldListDlg::rate_column);
        wait_for([&] { return script.done(); });
    });
    wait_for([&] { return !page->is_loading(); });

    // Then the page goes while everything runs.
    const std::filesystem::path file = dir_ / "going.csv";
    ui::CFileDialog::set_answer_hook([&](const ui::file_dialog_request&, std::string& chosen) {
        chosen = file.string();
        return true;
    });
    spoil("insClose.do", qrx::testserver::fault_kind::delay, 0, std::chrono::milliseconds(50));
    spoil("unQuery.do", qrx::testserver::fault_kind::delay, 0, std::chrono::milliseconds(50));
    frame_test::run_answering_here([&] {
        page->start_close_all_usd();
        page->refresh();
        click_title(8);
        frame_test::click(*page, CHoldListDlg::IDC_EXPORT);
        QTest::qWait(60);
        stop = true;
        parser.join();
        page.reset();
    });
    // The page went with every thread it had: nothing half-done is left. The export's file is
    // whole (its header to its footer) or absent, with no temporary beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "going.csv" || !name.starts_with("going.csv")) << name;
    }
    if (std::filesystem::exists(file)) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string empty = CHoldListDlg::export_bytes({});
        const std::string header_line = empty.substr(0, empty.find("\r\n") + 2);
        const std::string footer_line = empty.substr(empty.rfind("\r\n"));
        EXPECT_TRUE(bytes.str().starts_with(header_line));
        EXPECT_TRUE(bytes.str().ends_with(footer_line));
    }
    // No worker of the page is left to write a price or a row after it.
    const std::size_t requests = request_targets().size();
    ui_test::serve_for(200);
    EXPECT_EQ(request_targets().size(), requests);
}

TEST_F(HoldPage, OpenedPositionsAppearOneClosesFromItsRateThenAllOfTheAccount) {
    for (const char* direct : {"O", "B", "O"}) {
        Json::Value reply;
        ASSERT_TRUE(sender().instant_open("EURUSD", direct, "1.0920", "5", "2", reply));
        ASSERT_EQ(qrx::integration::judge(reply).jsontype, "1") << reply.toStyledString();
    }
    Json::Value gold;
    ASSERT_TRUE(sender().instant_open("XAUCNY", "O", "452.00", "5", "1", gold));
    refresh();
    ASSERT_EQ(items(1).size(), 3u);
    ASSERT_EQ(items(0).size(), 1u);
    const cells closing = shown(1)[1];
    EXPECT_EQ(closing[3], sold);

    // The close rate of the second position: the instant close, its receipt, the tab.
    bool received = false;
    frame_test::dialog_script script;
    script.on_next<CInstantCloseDlg>([&](CInstantCloseDlg& dlg) {
        dlg.GetDlgItem(CInstantCloseDlg::IDC_POINTS)->SetWindowText("5");
        frame_test::click(dlg, ui::IDOK);
    });
    script.on_next<CInstantCloseRetDlg>([&](CInstantCloseRetDlg& receipt) {
        received = true;
        receipt.EndDialog(ui::IDCANCEL);
    });
    const std::vector<frame_test::shown_box> boxes = frame_test::run_answering_here([&] {
        queries_test::click_tree_cell(page->tree(), items(1)[1], CHoldListDlg::rate_column);
        wait_for([&] { return script.done(); });
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(received);
    wait_for([&] { return !frame.tabs().empty(); });
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
    const std::vector<std::string> closes = requests_of("insClose.do");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(field_of(closes[0], "contractId"), closing[0]);
    EXPECT_EQ(field_of(closes[0], "direct"), "O");
    refresh();
    ASSERT_EQ(items(1).size(), 2u);
    for (const cells& row : shown(1)) {
        EXPECT_NE(row[0], closing[0]);
    }

    // Then every dollar position at once; the gold one stays.
    EXPECT_EQ(close_all_dollars().size(), 2u);
    refresh();
    EXPECT_TRUE(items(1).empty());
    EXPECT_EQ(items(0).size(), 1u);
    EXPECT_EQ(page->count_usd_rows(), 0);
    EXPECT_EQ(page->count_cny_rows(), 1);
}

}  // namespace
