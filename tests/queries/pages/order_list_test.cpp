// The pending-order page against the test server: the first 100 orders under their roots with
// the cells and buttons of their kind, the rates of a product the table lacks, the modify
// dialogs a rate cell opens with their presets and the reload after their OK, the gate and the
// busy page, the cancel with its question, log lines, receipt and reload, its refusals and
// transport failure, sorting, and the export of both sections.

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/text_convert.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/orders/close_order_update_dlg.h"
#include "qrx_client/orders/combo_order_update_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/trade_dlg.h"
#include "qrx_client/orders/update_open_order_dlg.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/server_page_test.h"
#include "tests/queries/tree_click.h"

namespace {

std::string as_question(const std::string& number) {
    return wrap_message_text("挂单号：" + number + "确定要撤销？");
}

// One order record as the server lists it.
Json::Value order_record(const std::string& number, const std::string& kind,
                         const std::string& stop_trigger, const std::string& limit_trigger,
                         const std::string& stop_loss, const std::string& take_profit,
                         const std::string& lots = "1", const std::string& first = "EUR",
                         const std::string& second = "USD") {
    Json::Value r(Json::objectValue);
    r["GPLSH"] = number;
    r["GPSJ"] = "2026-12-14 10:00:00";
    r["GPFS"] = kind;
    r["DYHB"] = first;
    r["DEHB"] = second;
    r["MMFX"] = "买";
    r["JYSL"] = lots;
    r["KPZSHL"] = stop_trigger;
    r["KPYLHL"] = limit_trigger;
    r["ZSHL"] = stop_loss;
    r["YLHL"] = take_profit;
    return r;
}

// A page whose load answers fixed records instead of the server's, and may be held inside its
// query until released.
class canned_page : public COrderListDlg {
public:
    std::vector<Json::Value> records;
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};
    std::atomic<int> loads{0};

protected:
    bool query(int, Json::Value& reply) override {
        ++loads;
        inside = true;
        while (hold) {
            QThread::msleep(2);
        }
        inside = false;
        reply = Json::Value(Json::objectValue);
        reply["jsontype"] = "0000";
        reply["jsoninfo"] = "ok";
        reply["array"] = Json::Value(Json::arrayValue);
        for (const Json::Value& r : records) {
            reply["array"].append(r);
        }
        return true;
    }
};

class OrderPage : public queries_test::server_page_test<COrderListDlg> {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        frame.set_gate(std::string());
        frame.set_quote("EURUSD", {true, 1.0921, 1.0919, 4});
        frame.set_quote("GBPUSD", {true, 1.2701, 1.2699, 4});
        frame.set_quote("XAUCNY", {true, 452.3, 451.7, 2});
        // XAGCNY has no record in the product table.
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [] { return true; };
        state->check_trade_ready = [](std::string&) { return true; };
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        make_parent(1100);
        make_page(std::make_unique<COrderListDlg>());
    }
    canned_page& canned(std::vector<Json::Value> records) {
        auto made = std::make_unique<canned_page>();
        made->records = std::move(records);
        canned_page& c = *made;
        make_page(std::move(made));
        return c;
    }

    void seed_orders(int count) {
        const server_address address = get_server_address();
        std::string text;
        ASSERT_TRUE(get_simple_txn_adapter().get_text(
            SERVER_SCHEME, address.trade_host, address.trade_port,
            "/testctl/seed?customer=8880001&kind=orders&count=" + std::to_string(count), text));
        EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
    }
    void spoil(const char* operation, qrx::testserver::fault_kind kind,
               const std::string& text = "") {
        qrx::testserver::fault f;
        f.kind = kind;
        f.text = text;
        f.count = 1;
        server().faults().set(operation, f);
    }
    // Reloads the page and waits for the load; the boxes shown.
    std::vector<frame_test::shown_box> reload() {
        return frame_test::run_answering_here([&] {
            frame_test::click(*page, COrderListDlg::IDC_REFRESH);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
            QTest::qWait(5);
        });
    }
    std::vector<std::string> targets(const char* operation) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find(operation) != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    std::vector<ui::HTREEITEM> rows(int root) {
        std::vector<ui::HTREEITEM> out;
        CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetChildItem(page->root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            out.push_back(item);
        }
        return out;
    }
    std::string cell(ui::HTREEITEM row, int column) {
        return page->tree().GetItemText(row, column);
    }
    // The order numbers of a root's rows, top to bottom.
    std::vector<std::string> numbers(int root) {
        std::vector<std::string> out;
        for (ui::HTREEITEM row : rows(root)) {
            out.push_back(cell(row, 0));
        }
        return out;
    }
    // The button cells of a row among the columns 6 to 9, as "6789" with "-" for a plain cell.
    std::string buttons(ui::HTREEITEM row) {
        std::string out;
        for (int column = 6; column <= 9; ++column) {
            out += page->tree().IsButtonCell(row, column) ? static_cast<char>('0' + column) : '-';
        }
        return out;
    }
    ui::HTREEITEM find_row(const std::string& number) {
        for (int root = 0; root < 2; ++root) {
            for (ui::HTREEITEM item : rows(root)) {
                if (cell(item, 0) == number) {
                    return item;
                }
            }
        }
        return nullptr;
    }
    // A click on cell `column` of `row`, scrolled into view first.
    void click_cell(ui::HTREEITEM row, int column) {
        page->tree().GetTreeCtrl().EnsureVisible(row);
        queries_test::click_tree_cell(page->tree(), row, column);
    }
    // Clicks 撤销 of `row`, answers the question with `answer` and waits for the cancel and the
    // reload after it; the boxes shown.
    std::vector<frame_test::shown_box> cancel(ui::HTREEITEM row, int answer) {
        return frame_test::run_answering_here(
            [&] {
                click_cell(row, COrderListDlg::cancel_column);
                QTest::qWait(20);
                EXPECT_TRUE(ui_test::serve_until(
                    [&] { return !page->is_cancelling() && !page->is_loading(); }, 20000));
                QTest::qWait(5);
            },
            answer);
    }
    std::string exported(const std::string& name, std::vector<frame_test::shown_box>& boxes) {
        ui::CFileDialog::set_answer_hook([this, name](const ui::file_dialog_request&,
                                                      std::string& path) {
            path =
                platform::convert_text((folder.path() / name).string(),
                                       platform::text_charset::utf8, platform::text_charset::gbk);
            return true;
        });
        boxes = frame_test::run_answering_here([&] {
            frame_test::click(*page, COrderListDlg::IDC_EXPORT);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_exporting(); }, 20000));
        });
        std::ifstream in(folder.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    orders_test::scripted_frame frame;
    std::vector<std::string> session_errors;
    test_folder folder;
};

TEST_F(OrderPage, ALoadAsksForTheFirstHundredAndShowsThemUnderTheirRoots) {
    seed_orders(101);
    EXPECT_TRUE(reload().empty());
    const std::vector<std::string> sent = targets("orQuery.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("start=0"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("amount=100"), std::string::npos) << sent[0];
    EXPECT_EQ(sent[0].find("Date"), std::string::npos) << sent[0];
    EXPECT_EQ(rows(0).size() + rows(1).size(), 100u);
    for (ui::HTREEITEM row : rows(0)) {
        EXPECT_TRUE(cell(row, 3) == "XAUCNY" || cell(row, 3) == "XAGCNY") << cell(row, 3);
    }
    for (ui::HTREEITEM row : rows(1)) {
        EXPECT_TRUE(cell(row, 3) == "EURUSD" || cell(row, 3) == "GBPUSD") << cell(row, 3);
    }
    // The page controls never show.
    for (int id : {COrderListDlg::IDC_FIRST, COrderListDlg::IDC_PREVIOUS, COrderListDlg::IDC_NEXT,
                   COrderListDlg::IDC_LAST}) {
        EXPECT_FALSE(page->GetDlgItem(id)->IsWindowVisible());
    }
    frame_test::save_picture(*page, "order_page");
}

TEST_F(OrderPage, EachKindShowsItsRatesAndButtons) {
    seed_orders(24);
    reload();
    // The seed's first twelve orders buy: EURUSD open (limit), close (take-profit only),
    // combined (limit), then XAUCNY open (stop), close (both), combined (stop), and so on.
    struct kind_case {
        int index;  // the seeded order's place
        std::string kind, open_rate, stop_loss, take_profit, buttons;
    } cases[] = {
        {0, "开仓挂单", "0.5460", "", "", "6--9"},
        {1, "平仓挂单", "", "0.0000", "0.5460", "-789"},
        {2, "组合挂单", "0.5460", "0.3276", "1.8564", "6789"},
        {3, "开仓挂单", "678.00", "", "", "6--9"},
        {4, "平仓挂单", "", "678.00", "226.00", "-789"},
        {5, "组合挂单", "678.00", "135.60", "768.40", "6789"},
    };
    std::vector<ui::HTREEITEM> all = rows(0);
    for (ui::HTREEITEM row : rows(1)) {
        all.push_back(row);
    }
    std::sort(all.begin(), all.end(), [&](ui::HTREEITEM a, ui::HTREEITEM b) {
        return std::stoll(cell(a, 0)) < std::stoll(cell(b, 0));
    });
    ASSERT_EQ(all.size(), 24u);
    for (const kind_case& c : cases) {
        const ui::HTREEITEM row = all[static_cast<std::size_t>(c.index)];
        EXPECT_EQ(cell(row, 2), c.kind) << c.index;
        EXPECT_EQ(cell(row, 6), c.open_rate) << c.index;
        EXPECT_EQ(cell(row, 7), c.stop_loss) << c.index;
        EXPECT_EQ(cell(row, 8), c.take_profit) << c.index;
        EXPECT_EQ(cell(row, 9), "撤销") << c.index;
        EXPECT_EQ(buttons(row), c.buttons) << c.index;
    }
    // XAGCNY has no product record: its rate cells are empty, its buttons stay.
    for (ui::HTREEITEM row : all) {
        if (cell(row, 3) == "XAGCNY") {
            EXPECT_EQ(cell(row, 6) + cell(row, 7) + cell(row, 8), "");
            EXPECT_EQ(buttons(row).back(), '9');
        }
    }
}

TEST_F(OrderPage, AnOpenOrderWithoutAStopShowsItsLimit) {
    canned({order_record("A1", "开仓挂单", "0", "1.23456", "1.1", "1.3"),
            order_record("A2", "开仓挂单", "1.5", "1.2", "0", "0"),
            order_record("A3", "其他", "1.5", "0", "1.1", "1.3")});
    reload();
    const std::vector<ui::HTREEITEM> usd = rows(1);
    ASSERT_EQ(usd.size(), 3u);
    EXPECT_EQ(cell(usd[0], 6), "1.2346");
    EXPECT_EQ(cell(usd[1], 6), "1.5000");
    // Another kind keeps its cells as received and only 撤销 is a button.
    EXPECT_EQ(cell(usd[2], 7), "1.1000");
    EXPECT_EQ(buttons(usd[2]), "---9");
}

TEST_F(OrderPage, ARateCellOfACloseOrderOpensItsDialogWithTheConditionsTicked) {
    canned({order_record("C1", "平仓挂单", "0", "0", "0", "1.2345", "3")});
    reload();
    const ui::HTREEITEM row = rows(1).at(0);
    struct click_case {
        int column;
        bool sl, tp;
    } cases[] = {{COrderListDlg::take_profit_column, false, true},
                 {COrderListDlg::stop_loss_column, true, true}};
    for (const click_case& c : cases) {
        bool opened = false;
        frame_test::dialog_script script;
        script.on_next<CCloseOrederUpdateDlg>([&](CCloseOrederUpdateDlg& dlg) {
            opened = true;
            EXPECT_EQ(dlg.sl_enabled.load(), c.sl) << c.column;
            EXPECT_EQ(dlg.tp_enabled.load(), c.tp) << c.column;
            EXPECT_EQ(dlg.order_no, "C1");
            EXPECT_EQ(dlg.pair, "EURUSD");
            EXPECT_EQ(dlg.lots, "3");
            EXPECT_EQ(dlg.direction, "买");
            EXPECT_EQ(dlg.stop_loss, "0.0000");
            EXPECT_EQ(dlg.take_profit, "1.2345");
            // Prices pushed while it is open reach it.
            page->update_price("EURUSD", 1.1, 1.1002, 4);
            dlg.EndDialog(ui::IDCANCEL);
        });
        const auto boxes = frame_test::run_answering_here([&] {
            click_cell(row, c.column);
            QTest::qWait(5);
        });
        EXPECT_TRUE(opened) << c.column;
        EXPECT_TRUE(boxes.empty());
    }
    // No dialog is open for prices any more.
    page->update_price("EURUSD", 1.1, 1.1002, 4);
}

TEST_F(OrderPage, OpenAndCombinedOrdersOpenTheirDialogsWithTheFocusOfTheClickedCell) {
    canned({order_record("O1", "开仓挂单", "0", "1.2", "0", "0", "2"),
            order_record("M1", "组合挂单", "1.3", "0", "1.1", "1.5", "4")});
    reload();
    const std::vector<ui::HTREEITEM> usd = rows(1);
    ASSERT_EQ(usd.size(), 2u);
    bool opened = false;
    {
        frame_test::dialog_script script;
        script.on_next<CUpdateOpenOrderDlg>([&](CUpdateOpenOrderDlg& dlg) {
            opened = true;
            EXPECT_EQ(dlg.order_no, "O1");
            EXPECT_EQ(dlg.pair, "EURUSD");
            EXPECT_EQ(dlg.direction, "买");
            EXPECT_EQ(dlg.lots, "2");
            EXPECT_EQ(dlg.open_rate, "1.2000");
            dlg.EndDialog(ui::IDCANCEL);
        });
        frame_test::run_answering_here([&] {
            click_cell(usd[0], COrderListDlg::open_rate_column);
            QTest::qWait(5);
        });
        EXPECT_TRUE(opened);
    }
    struct focus_case {
        int column, focus;
    } cases[] = {{COrderListDlg::open_rate_column, 0},
                 {COrderListDlg::stop_loss_column, 2},
                 {COrderListDlg::take_profit_column, 1}};
    for (const focus_case& c : cases) {
        opened = false;
        frame_test::dialog_script script;
        script.on_next<CComboOrderUpdateDlg>([&](CComboOrderUpdateDlg& dlg) {
            opened = true;
            EXPECT_EQ(dlg.focus_field, c.focus) << c.column;
            EXPECT_EQ(dlg.order_no, "M1");
            EXPECT_EQ(dlg.lots, "4");
            EXPECT_EQ(dlg.open_rate, "1.3000");
            EXPECT_EQ(dlg.stop_loss, "1.1000");
            EXPECT_EQ(dlg.take_profit, "1.5000");
            dlg.EndDialog(ui::IDCANCEL);
        });
        frame_test::run_answering_here([&] {
            click_cell(usd[1], c.column);
            QTest::qWait(5);
        });
        EXPECT_TRUE(opened) << c.column;
    }
}

// Lots a bank writes with a fraction of zeros are listed as the whole number, and the modify
// dialog changes the order with that number.
TEST_F(OrderPage, LotsWithAFractionOfZerosAreListedAndModifiedAsTheirWholeNumber) {
    canned({order_record("O1", "开仓挂单", "0", "1.2", "0", "0", "2.00")});
    reload();
    const std::vector<ui::HTREEITEM> usd = rows(1);
    ASSERT_EQ(usd.size(), 1u);
    EXPECT_EQ(page->tree().GetItemText(usd[0], 5), "2");
    bool opened = false;
    frame_test::dialog_script script;
    script.on_next<CUpdateOpenOrderDlg>([&](CUpdateOpenOrderDlg& dlg) {
        opened = true;
        EXPECT_EQ(dlg.lots, "2");
        dlg.EndDialog(ui::IDCANCEL);
    });
    frame_test::run_answering_here([&] {
        click_cell(usd[0], COrderListDlg::open_rate_column);
        QTest::qWait(5);
    });
    EXPECT_TRUE(opened);
}

// The rates an order was not given: a close or combined order lists the stop-loss or
// take-profit it leaves blank, or sends as "0", as none. The rate an opening or combined order
// opens at is listed and modified with, and must be above 0: a stop trigger left blank does
// not fall back to a limit trigger of 0.
TEST_F(OrderPage, RatesAnOrderWasNotGivenAreNoneButItsOpenRateIsAboveZero) {
    struct rate_case {
        const char* name;
        Json::Value record;
        std::string cells;  // cells 6, 7 and 8, "|"-joined; empty when the reply is unreadable
    };
    const rate_case cases[] = {
        {"close without stop-loss", order_record("C1", "平仓挂单", "0", "0", "", "1.2345"),
         "||1.2345"},
        {"close without take-profit", order_record("C2", "平仓挂单", "0", "0", "1.1", ""),
         "|1.1000|"},
        {"close with slots of 0", order_record("C3", "平仓挂单", "", "", "0", "1.2"),
         "|0.0000|1.2000"},
        {"combined without stop-loss", order_record("M1", "组合挂单", "1.3", "0", "", "1.5"),
         "1.3000||1.5000"},
        {"combined without take-profit", order_record("M2", "组合挂单", "", "1.3", "1.1", ""),
         "1.3000|1.1000|"},
        {"open at a blank stop and a limit of 0",
         order_record("O1", "开仓挂单", "", "0.00", "", ""), ""},
        {"open at triggers of 0", order_record("O2", "开仓挂单", "0", "0", "0", "0"), ""},
        {"combined at a blank stop and a limit of 0",
         order_record("M3", "组合挂单", "", "0", "1.1", "1.5"), ""},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(c.name);
        canned({c.record});
        const std::vector<frame_test::shown_box> boxes = reload();
        if (c.cells.empty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text,
                      wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
            EXPECT_TRUE(rows(1).empty());
            continue;
        }
        EXPECT_TRUE(boxes.empty());
        ASSERT_EQ(rows(1).size(), 1u);
        const ui::HTREEITEM row = rows(1)[0];
        EXPECT_EQ(cell(row, 6) + "|" + cell(row, 7) + "|" + cell(row, 8), c.cells);
    }
}

// A pair the product table lacks shows empty rate cells, whose buttons still open the modify
// dialogs with those empty texts.
TEST_F(OrderPage, RateButtonsOfAPairWithoutAProductRecordStillOpenTheDialogs) {
    canned({order_record("X1", "开仓挂单", "0", "5.5", "0", "0", "1", "XAG", "CNY"),
            order_record("X2", "平仓挂单", "0", "0", "5.1", "5.9", "1", "XAG", "CNY"),
            order_record("X3", "组合挂单", "5.5", "0", "5.1", "5.9", "1", "XAG", "CNY")});
    reload();
    ASSERT_EQ(rows(0).size(), 3u);
    struct empty_case {
        const char* number;
        int column;
        std::string opened;  // the dialog and its rate presets, "|"-joined
    } cases[] = {
        {"X1", COrderListDlg::open_rate_column, "open|"},
        {"X2", COrderListDlg::take_profit_column, "close|||tp"},
        {"X3", COrderListDlg::stop_loss_column, "combined|||"},
    };
    for (const empty_case& c : cases) {
        SCOPED_TRACE(c.number);
        const ui::HTREEITEM row = find_row(c.number);
        EXPECT_EQ(cell(row, 6) + cell(row, 7) + cell(row, 8), "");
        std::string opened;
        frame_test::dialog_script script;
        script.on_next<CTradeDlg>([&](CTradeDlg& dlg) {
            if (auto* open = dynamic_cast<CUpdateOpenOrderDlg*>(&dlg)) {
                opened = "open|" + open->open_rate;
            } else if (auto* close = dynamic_cast<CCloseOrederUpdateDlg*>(&dlg)) {
                opened = "close|" + close->stop_loss + "|" + close->take_profit + "|" +
                         (close->sl_enabled ? "sl" : "") + (close->tp_enabled ? "tp" : "");
            } else if (auto* combined = dynamic_cast<CComboOrderUpdateDlg*>(&dlg)) {
                opened = "combined|" + combined->open_rate + "|" + combined->stop_loss + "|" +
                         combined->take_profit;
            }
            dlg.EndDialog(ui::IDCANCEL);
        });
        EXPECT_TRUE(frame_test::run_answering_here([&] {
                        click_cell(row, c.column);
                        EXPECT_TRUE(ui_test::serve_until([&] { return script.done(); }, 20000));
                    }).empty());
        EXPECT_EQ(opened, c.opened);
    }
}

// Prices pushed on the quote parser's thread while close-order dialogs open and end one after
// another reach only a dialog that is still open.
TEST_F(OrderPage, PricesStreamingWhileCloseOrderDialogsOpenAndEnd) {
    canned({order_record("C1", "平仓挂单", "0", "0", "0", "1.2345")});
    reload();
    std::atomic<bool> stop{false};
    std::thread parser([&] {
        for (int i = 0; !stop; ++i) {
            const double sell = 1.09 + (i % 100) / 10000.0;
            page->update_price("EURUSD", sell, sell + 0.0002, 4);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (int round = 0; round < 5; ++round) {
        bool priced = false;
        frame_test::dialog_script script;
        script.on_next<CCloseOrederUpdateDlg>([&](CCloseOrederUpdateDlg& dlg) {
            const std::string first = dlg.tp_range();
            priced = ui_test::serve_until([&] { return dlg.tp_range() != first; }, 5000);
            dlg.EndDialog(ui::IDCANCEL);
        });
        frame_test::run_answering_here([&] {
            click_cell(rows(1).at(0), COrderListDlg::take_profit_column);
            EXPECT_TRUE(ui_test::serve_until([&] { return script.done(); }, 20000));
        });
        EXPECT_TRUE(priced) << round;
    }
    stop = true;
    parser.join();
}

// Whichever modify dialog a rate cell opened, its OK queries the page again and its Cancel
// does not.
TEST_F(OrderPage, AModifyDialogEndedWithOkReloadsThePageAndOneCancelledDoesNot) {
    canned_page& c = canned({order_record("O1", "开仓挂单", "0", "1.2", "0", "0"),
                             order_record("C1", "平仓挂单", "0", "0", "0", "1.2345"),
                             order_record("M1", "组合挂单", "1.3", "0", "1.1", "1.5")});
    reload();
    struct modify_case {
        const char* number;
        int column;
        std::function<bool(ui::CWnd&)> is_its_dialog;
    } cases[] = {
        {"O1", COrderListDlg::open_rate_column,
         [](ui::CWnd& w) { return dynamic_cast<CUpdateOpenOrderDlg*>(&w) != nullptr; }},
        {"C1", COrderListDlg::take_profit_column,
         [](ui::CWnd& w) { return dynamic_cast<CCloseOrederUpdateDlg*>(&w) != nullptr; }},
        {"M1", COrderListDlg::stop_loss_column,
         [](ui::CWnd& w) { return dynamic_cast<CComboOrderUpdateDlg*>(&w) != nullptr; }},
    };
    for (const modify_case& m : cases) {
        for (const int ending : {ui::IDCANCEL, ui::IDOK}) {
            SCOPED_TRACE(std::string(m.number) + (ending == ui::IDOK ? " OK" : " Cancel"));
            const int before = c.loads;
            bool opened = false;
            frame_test::dialog_script script;
            script.on_next<CTradeDlg>([&](CTradeDlg& dlg) {
                opened = m.is_its_dialog(dlg);
                dlg.EndDialog(ending);
            });
            EXPECT_TRUE(frame_test::run_answering_here([&] {
                            click_cell(find_row(m.number), m.column);
                            QTest::qWait(5);
                            // A reload would have started by the time the click returned.
                            EXPECT_TRUE(
                                ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
                        }).empty());
            EXPECT_TRUE(opened);
            EXPECT_EQ(c.loads, before + (ending == ui::IDOK ? 1 : 0));
        }
    }
    // The reloads showed the orders again.
    EXPECT_EQ(rows(1).size(), 3u);
}

TEST_F(OrderPage, ARefusedGateShowsItsTextAndOpensNothing) {
    canned({order_record("C1", "平仓挂单", "0", "0", "0", "1.2345")});
    reload();
    frame.set_gate(std::string("KPA.0202:交易服务网络异常！"));
    bool opened = false;
    frame_test::dialog_script script;
    script.on_next<CCloseOrederUpdateDlg>([&](CCloseOrederUpdateDlg& dlg) {
        opened = true;
        dlg.EndDialog(ui::IDCANCEL);
    });
    for (int column : {COrderListDlg::take_profit_column, COrderListDlg::cancel_column}) {
        const auto boxes = frame_test::run_answering_here([&] {
            click_cell(rows(1).at(0), column);
            QTest::qWait(5);
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, frame_test::message_text("0202"));
    }
    EXPECT_FALSE(opened);
    EXPECT_TRUE(targets("updateOr.do").empty());
}

TEST_F(OrderPage, NothingOpensWhileALoadRuns) {
    canned_page& c = canned({order_record("C1", "平仓挂单", "0", "0", "0", "1.2345")});
    reload();
    c.hold = true;
    ASSERT_TRUE(frame_test::run_answering_here([&] {
                    page->refresh();
                    EXPECT_TRUE(ui_test::serve_until([&] { return c.inside.load(); }, 20000));
                    EXPECT_TRUE(page->is_busy());
                    click_cell(rows(1).at(0), COrderListDlg::take_profit_column);
                    click_cell(rows(1).at(0), COrderListDlg::cancel_column);
                    QTest::qWait(50);
                    c.hold = false;
                    EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
                }).empty());
    EXPECT_TRUE(targets("updateOr.do").empty());
}

TEST_F(OrderPage, CancelAsksThenSendsLogsShowsTheReceiptAndReloads) {
    seed_orders(3);
    reload();
    const ui::HTREEITEM row = rows(1).at(0);
    const std::string number = cell(row, 0);
    // Cancel in the question sends nothing.
    auto boxes = cancel(row, ui::IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_question(number));
    EXPECT_TRUE(targets("updateOr.do").empty());

    bool receipt = false;
    frame_test::dialog_script script;
    script.on_next<COrderCancleRetDlg>([&](COrderCancleRetDlg& dlg) {
        receipt = true;
        // The log line comes first, the reload after the receipt.
        EXPECT_EQ(frame.logs(),
                  (std::vector<std::pair<int, std::string>>{{1, "挂单撤销（" + number + "）"}}));
        EXPECT_EQ(targets("orQuery.do").size(), 1u);
        dlg.EndDialog(ui::IDOK);
    });
    boxes = cancel(rows(1).at(0), ui::IDOK);
    EXPECT_EQ(boxes.size(), 1u) << "the question only";
    EXPECT_TRUE(receipt);
    const std::vector<std::string> sent = targets("updateOr.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("sequence=" + number), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("type=0"), std::string::npos) << sent[0];
    EXPECT_EQ(targets("orQuery.do").size(), 2u);
    EXPECT_EQ(find_row(number), nullptr);
}

// While the frame refuses to let a road send (the session ends or the client closes), a
// confirmed 撤销 sends nothing, shows nothing after its question, logs no outcome and leaves
// the order listed; the client's log says why. Once the frame lets roads send again, the same
// cancel goes.
TEST_F(OrderPage, ACancelTheFrameRefusesSendsNothingUntilSendingIsLetAgain) {
    seed_orders(3);
    reload();
    const std::string number = cell(rows(1).at(0), 0);
    frame_test::send_switch sending(false);
    auto boxes = cancel(rows(1).at(0), ui::IDOK);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_question(number));
    EXPECT_TRUE(targets("updateOr.do").empty());
    EXPECT_TRUE(frame.logs().empty());
    EXPECT_EQ(sending.refusals("挂单撤销"), 1u);
    EXPECT_NE(find_row(number), nullptr);

    sending.allowed = true;
    frame_test::dialog_script script;
    script.on_next<COrderCancleRetDlg>([](COrderCancleRetDlg& dlg) { dlg.EndDialog(ui::IDOK); });
    boxes = cancel(find_row(number), ui::IDOK);
    EXPECT_EQ(boxes.size(), 1u) << "the question only";
    const std::vector<std::string> sent = targets("updateOr.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("sequence=" + number), std::string::npos) << sent[0];
    EXPECT_EQ(find_row(number), nullptr);
    EXPECT_EQ(sending.refusals("挂单撤销"), 1u);
}

TEST_F(OrderPage, CancelFailuresAreLoggedAndShown) {
    seed_orders(3);
    reload();
    struct failure_case {
        qrx::testserver::fault_kind kind;
        std::string text;
        bool session_end;
    } cases[] = {{qrx::testserver::fault_kind::refuse, "撤销<失败>", false},
                 {qrx::testserver::fault_kind::session_9999, "会话超时", true},
                 {qrx::testserver::fault_kind::reset, "", false}};
    for (const failure_case& c : cases) {
        const std::size_t logs_before = frame.logs().size();
        const std::size_t sessions_before = session_errors.size();
        spoil("updateOr.do", c.kind, c.text);
        const auto boxes = cancel(rows(1).at(0), ui::IDOK);
        const auto logs = frame.logs();
        ASSERT_EQ(logs.size(), logs_before + 1);
        EXPECT_EQ(logs.back().first, 0);
        EXPECT_EQ(logs.back().second.rfind("挂单撤销（", 0), 0u) << logs.back().second;
        EXPECT_EQ(session_errors.size(), sessions_before + (c.session_end ? 1 : 0));
        // The question, then the failure's message unless the session ends.
        ASSERT_EQ(boxes.size(), c.session_end ? 1u : 2u);
        if (c.kind != qrx::testserver::fault_kind::reset) {
            EXPECT_EQ(logs.back().second, "挂单撤销（" + c.text + "）");
        }
        if (c.session_end) {
            EXPECT_EQ(session_errors.back(), c.text);
        } else if (c.kind == qrx::testserver::fault_kind::refuse) {
            EXPECT_EQ(boxes[1].text, wrap_message_text("撤销&lt;失败&gt;")) << "escaped";
        }
        if (c.kind == qrx::testserver::fault_kind::reset) {
            EXPECT_NE(logs.back().second.find("，请稍后查询！）"), std::string::npos);
            EXPECT_NE(boxes[1].text.find("KPA.1302:挂单撤销"), std::string::npos) << boxes[1].text;
            EXPECT_NE(boxes[1].text.find("，请稍后查询！"), std::string::npos) << boxes[1].text;
            EXPECT_EQ(boxes[1].text.find("%s"), std::string::npos) << boxes[1].text;
        }
    }
    // Nothing was cancelled. Only the reset, after which the cancel may have been carried out,
    // reloaded the page.
    EXPECT_EQ(targets("orQuery.do").size(), 2u);
    EXPECT_EQ(rows(0).size() + rows(1).size(), 3u);
}

// A cancel whose reply was lost after the server carried it out: 撤销 pressed again and again
// (and Enter) through the loss asks once and sends once; the transport message and its log
// line come, and the page reloads, so the cancelled order is no longer offered.
TEST_F(OrderPage, ALostCancelReplyIsSentOnceAndReloadsThePage) {
    const std::vector<orders_test::lost_reply> losses = orders_test::lost_replies();
    seed_orders(static_cast<int>(losses.size()));
    reload();
    const orders_test::short_client_deadline deadline;
    for (const orders_test::lost_reply& c : losses) {
        const std::string number = cell(rows(1).empty() ? rows(0).at(0) : rows(1).at(0), 0);
        const std::size_t loads_before = targets("orQuery.do").size();
        const std::size_t logs_before = frame.logs().size();
        server().faults().set("updateOr.do", c.fault);
        const auto boxes = frame_test::run_answering_here([&] {
            for (int round = 0; round < 1000; ++round) {
                const ui::HTREEITEM row = find_row(number);
                if (row == nullptr && !page->is_cancelling() && !page->is_loading()) {
                    break;
                }
                if (row != nullptr) {
                    click_cell(row, COrderListDlg::cancel_column);
                    QTest::keyClick(page->tree().GetQWidget(), Qt::Key_Return);
                }
                ui_test::serve_for(10);
            }
        });
        std::vector<std::string> texts;
        for (const frame_test::shown_box& box : boxes) {
            texts.push_back(box.text);
        }
        EXPECT_EQ(texts, (std::vector<std::string>{
                             as_question(number),
                             wrap_message_text("KPA.1302:挂单撤销" + c.error + "，请稍后查询！")}))
            << c.name;
        const auto logs = frame.logs();
        ASSERT_EQ(logs.size(), logs_before + 1) << c.name;
        EXPECT_EQ(logs.back(), std::make_pair(0, "挂单撤销（" + c.error + "，请稍后查询！）"))
            << c.name;
        std::size_t cancels = 0;
        for (const std::string& target : targets("updateOr.do")) {
            cancels += target.find("sequence=" + number) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(cancels, 1u) << c.name;
        EXPECT_EQ(targets("orQuery.do").size(), loads_before + 1) << c.name << ": the page asked";
        EXPECT_EQ(find_row(number), nullptr) << c.name;
    }
    EXPECT_EQ(rows(0).size() + rows(1).size(), 0u);
}

TEST_F(OrderPage, HeaderClicksSortTheSortableColumns) {
    frame.set_quote("USDJPY", {true, 148.53, 148.50, 2});
    const auto placed_at = [](Json::Value record, const std::string& time) {
        record["GPSJ"] = time;
        return record;
    };
    canned({placed_at(order_record("B", "开仓挂单", "0", "1.3", "0", "0", "20", "USD", "JPY"),
                      "2026-12-14 10:00:03"),
            placed_at(order_record("A", "开仓挂单", "0", "1.25", "0", "0", "3", "GBP", "USD"),
                      "2026-12-14 10:00:01"),
            placed_at(order_record("C", "开仓挂单", "0", "1.4", "0", "0", "100"),
                      "2026-12-14 10:00:02")});
    reload();
    const auto order = [&] {
        std::string out;
        for (ui::HTREEITEM row : rows(1)) {
            out += cell(row, 0);
        }
        return out;
    };
    const auto click_header = [&](int column) {
        ui::NMHEADER header{};
        header.iItem = column;
        page->SendMessage(WM_COLUMNTREE_HEADERCLICK, 0, reinterpret_cast<ui::LPARAM>(&header));
        EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_sorting(); }, 20000));
        QTest::qWait(5);
    };
    struct sort_case {
        int column;
        std::string order;
    } cases[] = {
        {0, "CBA"},  // text, first click descending
        {0, "ABC"},  // then ascending
        {5, "CBA"},  // whole numbers: 100 > 20 > 3
        {6, "CBA"},  // decimals: 1.4 > 1.3 > 1.25
        {1, "BCA"},  // the times as text
        {3, "BAC"},  // the pairs as text: USDJPY > GBPUSD > EURUSD
        {2, "BAC"},  // not sortable: nothing changes
        {9, "BAC"},
    };
    for (const sort_case& c : cases) {
        click_header(c.column);
        EXPECT_EQ(order(), c.order) << c.column;
        // Rebuilt rows keep the buttons of their kind.
        EXPECT_EQ(buttons(rows(1).at(0)), "6--9");
    }
    EXPECT_EQ(page->tree().GetHeaderCtrl().GetColumnTitle(3), "货币对▼");
    EXPECT_EQ(page->tree().GetHeaderCtrl().GetColumnTitle(6), "开仓汇率");
}

TEST_F(OrderPage, ExportWritesBothSectionsEvenWhenOneIsEmpty) {
    std::vector<frame_test::shown_box> boxes;
    // Nothing to export: the message, no save dialog.
    bool asked = false;
    ui::CFileDialog::set_answer_hook([&](const ui::file_dialog_request&, std::string&) {
        asked = true;
        return false;
    });
    boxes = frame_test::run_answering_here(
        [&] { frame_test::click(*page, COrderListDlg::IDC_EXPORT); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1702"));
    EXPECT_FALSE(asked);

    canned({order_record("A1", "开仓挂单", "0", "1.2", "1.1", "1.3"),
            order_record("P1", "平仓挂单", "0", "0", "0", "1.2345")});
    reload();
    const std::string bytes = exported("orders.csv", boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1704"));
    const std::string expected =
        ",挂单流水号,挂单时间,挂单方式,货币对,买卖方向,交易数量,开仓汇率,平仓止损汇率,平仓止盈"
        "汇率\r\n"
        "人民币账户\r\n"
        "美元账户\r\n"
        ",A1,2026-12-14 10:00:00,开仓挂单,EURUSD,买,1,1.2000,,\r\n"
        ",P1,2026-12-14 10:00:00,平仓挂单,EURUSD,买,1,,0.0000,1.2345\r\n"
        "\r\n," +
        std::string(CSV_FOOTER);
    EXPECT_EQ(bytes, expected);
}

// The first order the server lists (an opening order waiting as a limit): a record whose
// member the page only shows, or a rate the order's kind does not have, is blank, out, or in
// bytes GBK has no character for: the order is listed, the cell as received or emptied.
TEST_F(OrderPage, AnOrderIsListedWithWhatThePageOnlyShowsLeftBlank) {
    seed_orders(2);
    Json::Value listed;
    ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, listed));
    const std::string number = listed["array"][0]["GPLSH"].asString();
    ASSERT_EQ(listed["array"][0]["GPFS"].asString(), "开仓挂单");
    // The cell a member shows in; -1 for the stop trigger, which an order waiting as a limit
    // shows none of.
    const std::map<std::string, int> columns{
        {"GPSJ", 1}, {"GPFS", 2}, {"KPZSHL", -1}, {"ZSHL", 7}, {"YLHL", 8}};
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"GPSJ", "GPFS", "KPZSHL", "ZSHL", "YLHL"});
    cases.insert(cases.end(), {queries_test::not_gbk("GPSJ"),
                               queries_test::not_gbk("ZSHL"),
                               {"400 digits", "YLHL", std::string(400, '9')}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "orQuery.do", c);
        EXPECT_TRUE(reload().empty());
        EXPECT_EQ(numbers(0).size() + numbers(1).size(), 2u);
        const ui::HTREEITEM row = find_row(number);
        ASSERT_NE(row, nullptr);
        const int column = columns.at(c.member);
        if (column == 7 || column == 8) {
            EXPECT_EQ(cell(row, column), "") << "an opening order has none";
        } else if (column >= 0) {
            EXPECT_EQ(cell(row, column), queries_test::shown_as(c.value));
        }
        EXPECT_NE(cell(row, COrderListDlg::open_rate_column), "");
    }
}

// A record whose key, lots or a rate of its kind is blank, out or malformed makes the reply
// unreadable: the page says so and keeps the rows it showed.
TEST_F(OrderPage, AnOrderBlankOrMalformedWhereThePageNeedsItMakesTheReplyUnreadable) {
    seed_orders(3);
    EXPECT_TRUE(reload().empty());
    const std::vector<std::string> cny = numbers(0);
    const std::vector<std::string> usd = numbers(1);
    ASSERT_EQ(cny.size() + usd.size(), 3u);
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"GPLSH", "DYHB", "DEHB", "MMFX", "JYSL", "KPYLHL"});
    for (const queries_test::spoiled_member_case& c :
         queries_test::malformed_records("GPLSH", "KPYLHL", "JYSL", "KPYLHL")) {
        cases.push_back(c);
    }
    cases.insert(cases.end(), {queries_test::not_gbk("MMFX"),
                               {"stop trigger not a number", "KPZSHL", std::string("abc")},
                               {"neither direction", "MMFX", std::string("X")},
                               {"limit trigger 0", "KPYLHL", std::string("0.0000")},
                               {"lots with a fraction", "JYSL", std::string("1.50")},
                               {"a number with a control byte", "GPLSH", std::string("O1\x01")}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "orQuery.do", c);
        const std::vector<frame_test::shown_box> boxes = reload();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
        EXPECT_EQ(numbers(0), cny);
        EXPECT_EQ(numbers(1), usd);
    }
}

}  // namespace
