#pragma once

// The roads that read a server's list and record replies, each run once as the user runs it
// against the test server and giving what it showed: the login, the list pages (holdings,
// pending orders, closed history, delivery records), the delivery detail and application with
// its product picker, and the fund-flow query. Tables of server faults drive them.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/queries/delivery/pdp_dlg.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/integration/client_fixture.h"
#include "tests/login/login_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/server_page_test.h"
#include "tests/queries/tree_click.h"
#include "tools/testserver/faults.h"

namespace roads {

// What a road shows: its cells, figures, receipt values and the boxes it raised, in order.
using view = std::vector<std::string>;

inline std::vector<std::string> box_texts(const std::vector<frame_test::shown_box>& boxes) {
    std::vector<std::string> out;
    for (const frame_test::shown_box& b : boxes) {
        out.push_back("box " + b.text);
    }
    return out;
}

// Whether a text is a time as the server writes it, "YYYY-MM-DD hh:mm:ss".
inline bool is_time(const std::string& text) {
    return text.size() == 19 && text[4] == '-' && text[10] == ' ' && text[13] == ':';
}

inline void append(view& to, const view& more) { to.insert(to.end(), more.begin(), more.end()); }

// Seeds `count` records of `kind` for the customer, as the test server's control does.
inline void seed(const std::string& kind, int count) {
    const server_address address = get_server_address();
    std::string text;
    ASSERT_TRUE(get_simple_txn_adapter().get_text(
        SERVER_SCHEME, address.trade_host, address.trade_port,
        "/testctl/seed?customer=8880001&kind=" + kind + "&count=" + std::to_string(count), text));
    EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
}

// A main window whose trade connection is up, its session ends kept in `errors`.
inline void install_trade_state(std::vector<std::string>& errors) {
    auto state = std::make_shared<frame_trade_state>();
    state->is_trade_online = [] { return true; };
    state->check_trade_ready = [](std::string& text) {
        text.clear();
        return true;
    };
    state->post_session_error = [&errors](const std::string& text) { errors.push_back(text); };
    set_frame_trade_state(state);
}

// Runs a road once by `run`, its reply to `op` given fault `f` (none: plain), and gives what it
// showed. The road must have asked for that reply: its fault is used up. Every fault is cleared
// after.
inline view run_with(qrx::testserver::test_server& server,
                     const std::optional<qrx::testserver::fault>& f, const std::string& op,
                     const std::function<view()>& run) {
    if (f) {
        server.faults().set(op, *f);
    }
    view shown = run();
    if (f) {
        EXPECT_FALSE(server.faults().take(op).has_value()) << op << " was not asked for";
    }
    server.faults().clear();
    return shown;
}

// --- The login -----------------------------------------------------------------------------

class login_road : public frame_test::LoginDialog {
protected:
    // One login as the user makes it; the boxes it showed, whether it let the dialog end, and
    // what it left in the session record and the funds the account panels show.
    view log_in() {
        if (!open()) {
            return {"no picture"};
        }
        fill("8880001", "11112222", "135790", frame_test::picture_code, 1);
        const frame_test::attempt_outcome outcome = attempt();
        view shown = box_texts(outcome.boxes);
        // A login that ends well posts its end to the dialog; one that failed said why.
        ui_test::serve_until([this] { return !dlg_->posted.empty(); },
                             outcome.boxes.empty() ? 5000 : 1000);
        shown.push_back(dlg_->posted.empty() ? "not logged in" : "logged in");
        const session_account_info& s = get_session_account_info();
        // The server gives the time of the customer's previous login, a new one every time.
        append(shown, {s.customer_no, s.login_no,
                       is_time(s.last_login_time) ? "a time" : s.last_login_time, s.customer_type});
        for (const auto& [currency, f] : s.funds.snapshot()) {
            append(shown, {currency, s.funds.is_unknown(currency) ? "unknown" : "known",
                           string_format("%.2f", f.cash_balance),
                           string_format("%.2f", f.cash_transferable),
                           string_format("%.2f", f.exchange_balance),
                           string_format("%.2f", f.exchange_transferable),
                           string_format("%.2f", f.unposted_interest),
                           string_format("%.2f", f.debt_amount), f.cash_status, f.exchange_status,
                           f.customer_level, f.previous_points, std::to_string(f.leverage)});
        }
        return shown;
    }
};

// --- The list pages ------------------------------------------------------------------------

// A list page against the test server, over a main window whose quotes stand still.
template <class Page>
class page_road : public queries_test::server_page_test<Page> {
protected:
    void SetUp() override {
        qrx::integration::integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(this->log_in());
        ASSERT_NO_FATAL_FAILURE(this->check_session());
        frame.set_gate(std::string());
        frame.set_quote("XAUCNY", {true, 452.50, 452.00, 2});
        frame.set_quote("EURUSD", {true, 1.0923, 1.0920, 4});
        frame.set_quote("GBPUSD", {true, 1.2653, 1.2650, 4});
        frame.set_quote("USDJPY", {true, 148.53, 148.50, 2});
        install_trade_state(session_errors);
        this->make_parent(1420, 420);
        this->make_page(std::make_unique<Page>());
    }

    // Starts a load with `start`, waits for it; the boxes it showed, then every row's cells
    // in tree order, then the texts of the controls `labels`.
    view load(const std::function<void()>& start, std::initializer_list<int> labels = {}) {
        view shown = box_texts(frame_test::run_answering_here([&] {
            start();
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !this->page->is_loading(); }, 20000));
            QTest::qWait(5);
        }));
        CCustomTreeChildCtrl& tree = this->page->tree().GetTreeCtrl();
        const std::function<void(ui::HTREEITEM)> walk = [&](ui::HTREEITEM first) {
            for (ui::HTREEITEM item = first; item != nullptr;
                 item = tree.GetNextSiblingItem(item)) {
                for (int column = 0; column < CColumnTreeCtrl::kMaxColumns; ++column) {
                    shown.push_back(this->page->tree().GetItemText(item, column));
                }
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        for (int id : labels) {
            shown.push_back(this->page->GetDlgItem(id)->GetWindowText());
        }
        append(shown, session_errors);
        return shown;
    }

    orders_test::scripted_frame frame;
    std::vector<std::string> session_errors;
};

// --- The delivery page's dialogs -----------------------------------------------------------

class delivery_road : public page_road<CBarterListDlg> {
protected:
    // Opens `lots` gold positions of one lot: contracts the application may deliver.
    void buy_gold(int lots) {
        for (int i = 0; i < lots; ++i) {
            Json::Value r;
            ASSERT_TRUE(sender().instant_open("XAUCNY", "O", "452.30", "500", "1", r));
        }
    }

    // What the detail of `row` shows from its 查看明细: the dialog opens over the delivery's
    // contracts, its products and its pick-up details; its lists and totals, the boxes shown.
    view open_detail(ui::HTREEITEM row) {
        view shown;
        frame_test::dialog_script script;
        script.on_next<CBarterDetailDlg>([&](CBarterDetailDlg& dlg) {
            for (CSortListCtrl* list : {&dlg.contract_list(), &dlg.product_list()}) {
                shown.push_back("rows " + std::to_string(list->GetItemCount()));
                for (int item = 0; item < list->GetItemCount(); ++item) {
                    for (int column = 0; column < 12; ++column) {
                        shown.push_back(list->GetItemText(item, column));
                    }
                }
            }
            for (int id = CBarterDetailDlg::IDC_CONTRACT_WEIGHT;
                 id <= CBarterDetailDlg::IDC_TOTAL_AMOUNT; ++id) {
                if (ui::CWnd* item = dlg.GetDlgItem(id); item != nullptr && id != dlg.IDC_PRINT) {
                    shown.push_back(item->GetWindowText());
                }
            }
            dlg.EndDialog(ui::IDCANCEL);
        });
        append(shown, box_texts(frame_test::run_answering_here([&] {
                   queries_test::click_tree_cell(page->tree(), row, CBarterListDlg::detail_column);
                   QTest::qWait(5);
                   EXPECT_TRUE(
                       ui_test::serve_until([&] { return !page->is_showing_detail(); }, 20000));
               })));
        append(shown, session_errors);
        return shown;
    }

    // What the delivery application shows from the page's 实物交割: the dialog opens over the
    // deliverable contracts, the customer's details and the outlets; its contract rows and the
    // picker's name, then what `more` adds while the dialog is open (it may open dialogs of its
    // own: it runs from a timer of its own, and the application ends after it), then the boxes.
    view open_application(const std::function<void(CBarterApplyDlg&, view&)>& more = {}) {
        view shown;
        frame_test::dialog_script script;
        script.on_next<CBarterApplyDlg>([&](CBarterApplyDlg& dlg) {
            CSortListCtrl& list = dlg.contract_list();
            shown.push_back("rows " + std::to_string(list.GetItemCount()));
            for (int row = 0; row < list.GetItemCount(); ++row) {
                for (int column = 0; column < 12; ++column) {
                    shown.push_back(list.GetItemText(row, column));
                }
            }
            shown.push_back(dlg.GetDlgItem(CBarterApplyDlg::IDC_PICKER_NAME)->GetWindowText());
            if (!more) {
                dlg.EndDialog(ui::IDCANCEL);
                return;
            }
            // Modal loops opened from inside the script's step would not serve the workers.
            QTimer::singleShot(1, [&more, &dlg, &shown] {
                more(dlg, shown);
                dlg.EndDialog(ui::IDCANCEL);
            });
        });
        append(shown, box_texts(frame_test::run_answering_here([&] {
                   page->OnDeliveryApply();
                   EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_applying(); }, 30000));
               })));
        append(shown, session_errors);
        return shown;
    }

    // The product picker from the application's 增加, once its first page is in: the rows'
    // names and codes, and whether the wait indicator is still open then. The picker ends
    // after.
    static view pick_products(CBarterApplyDlg& application) {
        view shown;
        frame_test::dialog_script script;
        script.on_next<CPdpDlg>([&shown](CPdpDlg& picker) {
            // Polled from a timer of its own: the picker's page comes in on a worker.
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, &picker, &shown] {
                if (picker.is_loading()) {
                    return;
                }
                poll->stop();
                poll->deleteLater();
                CSortListCtrl& list = picker.product_list();
                shown.push_back("products " + std::to_string(list.GetItemCount()));
                for (int row = 0; row < list.GetItemCount(); ++row) {
                    append(shown, {list.GetItemText(row, 1), list.GetItemText(row, 10)});
                }
                if (orders_test::wait_indicator_shown()) {
                    shown.push_back("the picker's wait indicator stays open");
                }
                picker.EndDialog(ui::IDCANCEL);
            });
            poll->start(5);
        });
        frame_test::click(application, CBarterApplyDlg::IDC_ADD);
        return shown;
    }
};

// --- The fund-flow query -------------------------------------------------------------------

class fund_flow_road : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(log_in());
        install_trade_state(session_errors);
        dialog = std::make_unique<dlg_account_query>(nullptr);
        ASSERT_TRUE(dialog->Create(dlg_account_query::IDD, nullptr));
        dialog->ShowWindow(ui::SW_SHOW);
    }
    void TearDown() override {
        dialog.reset();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }

    // One query of 查询: the boxes it showed, the number of rows listed and their cells.
    view query() {
        view shown = box_texts(frame_test::run_answering_here([&] {
            frame_test::click(*dialog, dlg_account_query::IDC_QUERY);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !dialog->is_working(); }, 20000));
            QTest::qWait(5);
        }));
        auto& list = dialog->movement_list();
        shown.push_back("rows " + std::to_string(list.GetItemCount()));
        for (int row = 0; row < list.GetItemCount(); ++row) {
            for (int column = 0; column < 5; ++column) {
                shown.push_back(list.GetItemText(row, column));
            }
        }
        append(shown, session_errors);
        return shown;
    }

    std::vector<std::string> session_errors;
    std::unique_ptr<dlg_account_query> dialog;
};

}  // namespace roads
