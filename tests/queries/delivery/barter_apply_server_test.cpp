// The delivery application against the test server: the delivery page's road to the dialog
// and its failures, the forwarding of prices and recomputations while the dialog runs, the
// request an application sends and its outcomes, a dialog closed while its submission waits,
// and the product picker's paging, limits and answers.

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/common/floating_pl.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/queries/delivery/pdp_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/lost_reply.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/server_page_test.h"
#include "tests/support/pdf_text.h"

namespace {

using frame_test::unwrapped;

using A = CBarterApplyDlg;
using P = CPdpDlg;
using frame_test::shown_box;

// A price source for the floating-profit checks that quotes XAUCNY alone. Its first price is
// `sell` and its second is `sell` plus 0.5, with 2 as the quote's last member. Every other code
// gets nullopt. Every code has a contract size of 1000.
class fixed_prices final : public pl_price_source {
public:
    std::optional<product_quote> quote(const std::string& code) const override {
        if (code != "XAUCNY") {
            return std::nullopt;
        }
        return product_quote{customer_prices{sell.load(), sell.load() + 0.5}, 2};
    }
    int contract_size(const std::string&) const override { return 1000; }
    // Atomic, so the test can set the price while the dialog's quote calls read it, with no lock
    // between them.
    std::atomic<double> sell{452.30};
};

// Logs in, installs a frame trade state whose online flag and session-error sink live in this
// fixture, and builds the bottom view, a popup parent and the delivery list page on it. Every test
// drives the delivery road through `page`.
class BarterApplyRoad : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        auto state = std::make_shared<frame_trade_state>();
        // The trade state's online check reads `trade_online` at each call, so a test can flip it
        // at any point.
        state->is_trade_online = [this] { return trade_online.load(); };
        // Fills `text` with an empty string while trading is online and with the network error
        // otherwise. It returns false in both cases.
        state->check_trade_ready = [this](std::string& text) {
            text = trade_online ? "" : "KPA.0202:交易服务网络异常！";
            return false;
        };
        // Session errors are appended in arrival order under `errors_lock`. Tests compare the
        // whole vector, so exactly one session-ending reply per test gives {"会话超时"}.
        state->post_session_error = [this](const std::string& text) {
            std::lock_guard lock(errors_lock);
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        bottom = page_doubles::make_bottom_view(host);
        // ASSERT_* in SetUp stops the test, so no test runs against a missing bottom view, parent
        // or page.
        ASSERT_NE(bottom, nullptr);
        // The popup parent is 1420 by 420 and is the window the list page is created in.
        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, 1420, 420), nullptr, 0));
        page = std::make_unique<CBarterListDlg>();
        ASSERT_TRUE(page->create_page(parent));
    }
    // The page goes before the windows it lives in. Deferred UI work is flushed while the frame
    // trade state is still set, and the state is cleared only after that.
    void TearDown() override {
        page.reset();
        parent.DestroyWindow();
        host.DestroyWindow();
        page_doubles::clear();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }

    // Sends a GET for /testctl/<what> to the trade host and port and returns the reply text. A
    // failed request is reported through EXPECT, and whatever text was filled is still returned.
    std::string control(const std::string& what) {
        const server_address address = get_server_address();
        std::string text;
        EXPECT_TRUE(get_simple_txn_adapter().get_text(
            SERVER_SCHEME, address.trade_host, address.trade_port, "/testctl/" + what, text));
        return text;
    }
    void seed_products(int count) {
        // Seeds the catalogue for customer 8880001 with `count` products. The picker tests use
        // this to set the number of pages.
        control("seed?customer=8880001&kind=products&count=" + std::to_string(count));
    }
    // Buys `count` gold positions of one lot; their contract numbers.
    std::vector<std::string> buy_gold(int count) {
        std::vector<std::string> numbers;
        for (int i = 0; i < count; ++i) {
            Json::Value r;
            // One instant-open request per position. Each reply's HYH member is pushed, so the
            // vector holds one number per call, in call order.
            EXPECT_TRUE(sender().instant_open("XAUCNY", "O", "452.30", "500", "1", r));
            numbers.push_back(qrx::integration::text_of(r, "HYH"));
        }
        return numbers;
    }
    // Arms a fault for the next reply of `op` only, because the count is 1. `delay_ms` is turned
    // into the fault's delay, and `text` is what the fault carries.
    void spoil(const std::string& op, qrx::testserver::fault_kind kind,
               const std::string& text = "", int delay_ms = 0) {
        qrx::testserver::fault f;
        f.kind = kind;
        f.text = text;
        f.count = 1;
        f.delay = std::chrono::milliseconds(delay_ms);
        server().faults().set(op, f);
    }
    // The next reply of `op` with member `member` of its first record `value`, or left out.
    void spoil_member(const std::string& op, const std::string& member,
                      std::optional<std::string> value) {
        qrx::testserver::fault f;
        // Like `spoil`, this is one-shot. Only the first record of the next `op` reply is altered,
        // so a second record stays as the server built it.
        f.kind = qrx::testserver::fault_kind::spoiled_member;
        f.count = 1;
        f.member = member;
        f.value = std::move(value);
        server().faults().set(op, f);
    }
    // Matches "/op" anywhere in each request target, in the order the requests were made. The list
    // grows over the whole test, which is why tests take a count before an action and compare
    // against it afterwards.
    std::vector<std::string> requests_of(const std::string& op) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find("/" + op) != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    // The calls the page doubles recorded, such as "log …" lines and "holdings refresh", in order.
    std::vector<std::string> calls() { return page_doubles::log().calls(); }

    // The delivery button: `act` gets the dialog when it shows; once `finished` holds the dialog
    // is cancelled unless it ended itself. The boxes shown, answered with `answers` in turn.
    // `finished` is asked only while the dialog's window exists, so the dialog is there.
    std::vector<shown_box> apply(const std::function<void(A&)>& act,
                                 const std::function<bool(A&)>& finished = {},
                                 std::vector<int> answers = {ui::IDOK}) {
        frame_test::dialog_script script;
        ui::HWND shown = 0;
        A* dialog = nullptr;
        // `dialog` and `shown` are recorded only after `act` returns, so `finished` is never
        // consulted while `act` is still running.
        script.on_next<A>([&](A& dlg) {
            act(dlg);
            dialog = &dlg;
            shown = dlg.GetSafeHwnd();
        });
        // Steps queued by the test join the same script after the dialog step. They are cleared so
        // they don't carry over into the next `apply`.
        for (auto& step : extra_steps) {
            step(script);
        }
        extra_steps.clear();
        // The body runs with each message box answered from `answers` in turn. The boxes shown are
        // returned in order.
        return frame_test::run_answering_here(
            [&] {
                // Starts the road directly. The loop then pumps events for up to 30000 ms until
                // the page reports that it is no longer applying.
                page->OnDeliveryApply();
                EXPECT_TRUE(ui_test::serve_until(
                    [&] {
                        // WM_CLOSE is posted rather than sent, and only while the window still
                        // exists. A dialog that ended itself is therefore never closed again, and
                        // `finished` is never asked about a destroyed dialog.
                        if (shown != 0 && finished && ui::IsWindow(shown) && finished(*dialog)) {
                            ui::PostMessage(shown, ui::WM_CLOSE);
                        }
                        return !page->is_applying();
                    },
                    30000));
            },
            std::move(answers));
    }
    // Runs `then` from a timer of its own, not from inside a scripted step's event, so that
    // the modal loops it opens serve the workers' calls; `when_loaded` once the picker's first
    // page is in.
    static void later(std::function<void()> then) {
        // A heap timer firing once after 1 ms. `deleteLater` inside the handler frees it after
        // `then` has run, even when `then` opens a modal loop.
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [timer, then = std::move(then)] {
            timer->deleteLater();
            then();
        });
        timer->start(1);
    }
    static void when_loaded(P& picker, std::function<void()> then) {
        // Polls every 5 ms and runs `then` once, at the first tick on which the picker is not
        // loading. If loading never ends, the timer keeps polling. `picker` is held by reference.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, &picker, then = std::move(then)] {
            if (picker.is_loading()) {
                return;
            }
            timer->stop();
            timer->deleteLater();
            then();
        });
        timer->start(5);
    }
    // Asks for one bar of 10 grams at the base price 452.00.
    static void ask_for_one_bar(A& dlg) {
        // Row 0 gets P010 with spec 10 and quantity 1. The first argument of
        // `set_product_quantity` is the quantity and the second is the row, as in the two-product
        // test.
        dlg.set_base_price("452.00");
        dlg.add_products({{{"CPBH", "P010"}, {"CPGG", "10"}, {"SHUL", "1"}}});
        dlg.set_product_quantity(1, 0);
    }
    // Clicks 提交.
    static void submit(A& dlg) {
        // The 5 ms wait lets the click's queued events run before the caller goes on.
        frame_test::click(dlg, ui::IDOK);
        QTest::qWait(5);
    }

    // Atomic because the trade state's lambdas read it from wherever the frame calls them.
    std::atomic<bool> trade_online{true};
    std::mutex errors_lock;
    std::vector<std::string> session_errors;
    ui::CWnd host;
    CBottomView* bottom = nullptr;
    ui::CWnd parent;
    std::unique_ptr<CBarterListDlg> page;
    // Script steps that the next `apply` adds after its own dialog step, for example for the
    // receipt dialog or the picker.
    std::vector<std::function<void(frame_test::dialog_script&)>> extra_steps;
};

TEST_F(BarterApplyRoad, TheRoadFetchesThreeRepliesAndRunsTheDialog) {
    // Two positions, so the road's contract query returns two deliverable contracts.
    const auto contracts = buy_gold(2);
    bool open_while_shown = false;
    const auto boxes = apply([&](A& dlg) {
        // Read while the dialog is shown. The check after `apply` shows the flag is dropped once
        // the dialog ends.
        open_while_shown = page->has_open_application();
        // Column 2 holds the contract number, column 3 the weight of 1000 for one lot, and column
        // 9 the product code.
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 2);
        EXPECT_EQ(dlg.contract_list().GetItemText(0, 2), contracts[0]);
        EXPECT_EQ(dlg.contract_list().GetItemText(0, 3), "1000");
        EXPECT_EQ(dlg.contract_list().GetItemText(0, 9), "XAUCNY");
        dlg.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(open_while_shown);
    EXPECT_FALSE(page->has_open_application());
    std::vector<std::string> order;
    // Collects the four road requests across the whole test in order. Because of the login's
    // earlier funds query, only the last four are compared.
    for (const std::string& target : request_targets()) {
        for (const char* op :
             {"queryAccountInfo.do", "ctrQuery.do", "baseInfoQue.do", "pdadrQuery.do"}) {
            if (target.find(std::string("/") + op) != std::string::npos) {
                order.push_back(op);
            }
        }
    }
    // The login asked for the funds once before.
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 4, order.end()),
              (std::vector<std::string>{"queryAccountInfo.do", "ctrQuery.do", "baseInfoQue.do",
                                        "pdadrQuery.do"}));
    // The contract query asks for 50 records from 0 for XAUCNY in direction O. The outlet query
    // also asks for 50 from 0.
    EXPECT_NE(requests_of("ctrQuery.do")[0].find("amount=50&currency=XAUCNY&direct=O&start=0"),
              std::string::npos);
    EXPECT_NE(requests_of("pdadrQuery.do")[0].find("amount=50&start=0"), std::string::npos);
}

TEST_F(BarterApplyRoad, AnEmptyContractArrayEndsTheRoadAndAMissingOneOpensTheDialog) {
    // Nothing was bought, so the contract array is empty. Message 2608 ends the road before base
    // info is asked for.
    auto boxes = apply([](A& dlg) { dlg.EndDialog(ui::IDCANCEL); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2608"));
    EXPECT_TRUE(requests_of("baseInfoQue.do").empty());

    // With the array member left out instead of empty, the road goes on and the dialog opens with
    // no rows.
    spoil("ctrQuery.do", qrx::testserver::fault_kind::no_array);
    int rows = -1;
    boxes = apply([&](A& dlg) {
        rows = dlg.contract_list().GetItemCount();
        dlg.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rows, 0);
}

TEST_F(BarterApplyRoad, EachFailureOfTheRoadShowsItsText) {
    // One position, bought once, so each road in the loop finds a contract to fail after.
    buy_gold(1);
    struct row {
        const char* op;
        qrx::testserver::fault_kind kind;
        const char* text;
        const char* shown_prefix;  // empty: no box
    };
    using K = qrx::testserver::fault_kind;
    // Reset faults show the query's transport text, and a refusal shows the server's text with <
    // and > escaped. A session end shows no box and posts the session error instead.
    for (const row& r : {row{"ctrQuery.do", K::reset, "", "KPA.2622:实物交割申请查询"},
                         row{"baseInfoQue.do", K::refuse, "基本<信息>", "基本&lt;信息&gt;"},
                         row{"pdadrQuery.do", K::reset, "", "KPA.2622:实物交割申请查询"},
                         row{"pdadrQuery.do", K::session_9999, "会话超时", ""}}) {
        // Each fault is one-shot, so every loop pass fails only at its own step.
        spoil(r.op, r.kind, r.text);
        bool opened = false;
        const auto boxes = apply([&](A& dlg) {
            opened = true;
            dlg.EndDialog(ui::IDCANCEL);
        });
        EXPECT_FALSE(opened) << r.op;
        // An empty prefix marks the session-end row. It is the only such row, so `session_errors`
        // holds exactly one entry.
        if (*r.shown_prefix == 0) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
        } else {
            ASSERT_EQ(boxes.size(), 1u) << r.op;
            // rfind(prefix, 0) == 0 is a starts-with test on the unwrapped box text.
            EXPECT_EQ(unwrapped(boxes[0].text).rfind(r.shown_prefix, 0), 0u) << boxes[0].text;
        }
    }
}

// The deliverable contracts are read as the list pages read their records: a contract whose
// number is missing or blank, a figure the dialog computes with that is no figure of its kind,
// or weights that together leave the totals line's int make the reply unreadable, and the
// dialog never opens to offer or add them up. Padding, a leading "+" and a count's fraction of
// zeros read as the number they wrap; a weight or margin left blank or out reads 0; a member only
// shown is shown as received.
TEST_F(BarterApplyRoad, ContractsTheDialogCannotReadAreNeverOffered) {
    buy_gold(2);
    // `cell` null means the reply is refused. Otherwise `column` is the list column of row 0 that
    // must show `cell`.
    struct contract_row {
        const char* member;
        std::optional<std::string> value;
        const char* cell;  // what column `column` of the spoiled row shows; null: refused
        int column;
    };
    // Overflow worked through: 2147483647 plus the other contract's 1000 passes INT_MAX, so it is
    // refused. 2147482647 plus 1000 gives exactly 2147483647, so that row is accepted and shown.
    const contract_row rows[] = {
        {"HYH", std::string(" "), nullptr, 0},
        {"HYH", std::string(" \t "), nullptr, 0},
        {"HYH", std::string(), nullptr, 0},
        {"HYH", std::nullopt, nullptr, 0},
        {"HYZL", std::string("1e309"), nullptr, 0},
        {"HYZL", std::string("-5"), nullptr, 0},
        {"HYZL", std::string("0x10"), nullptr, 0},
        {"HYZL", std::string("1000.5"), nullptr, 0},
        {"HYZL", std::string("1000.50"), nullptr, 0},
        {"HYZL", std::string("1e3"), nullptr, 0},
        {"HYZL", std::string("-0.00"), nullptr, 0},
        {"HYZL", std::string("2147483647"), nullptr, 0},  // with the other's 1000: beyond an int
        {"HYZL", std::string("2147483648.00"), nullptr, 0},
        {"JYSL", std::string("-1"), nullptr, 0},
        {"JYSL", std::string("abc"), nullptr, 0},
        {"JYSL", std::string("1.50"), nullptr, 0},
        {"JYSL", std::string(), nullptr, 0},
        {"HYJG", std::string("0"), nullptr, 0},
        {"HYJG", std::string("nan"), nullptr, 0},
        {"ZYBZJ", std::string("-5.00"), nullptr, 0},
        {"ZYBZJ", std::string("inf"), nullptr, 0},
        {"MMFX", std::string("X"), nullptr, 0},
        {"DYHB", std::string("AB"), nullptr, 0},
        {"HYZL", std::string(" 1000 "), "1000", 3},
        {"HYZL", std::string("1000.00"), "1000", 3},
        {"HYZL", std::string("+1000.0"), "1000", 3},
        {"HYZL", std::string(), "0", 3},
        {"HYZL", std::string("  "), "0", 3},
        {"HYZL", std::nullopt, "0", 3},
        {"JYSL", std::string("1.00"), "1", 4},
        {"ZYBZJ", std::string(), "0", 6},
        {"ZYBZJ", std::string(" "), "0", 6},
        {"ZYBZJ", std::nullopt, "0", 6},
        {"HYZL", std::string("2147482647"), "2147482647", 3},
        {"JYSL", std::string("+1"), "1", 4},
        {"ZYBZJ", std::string("+50.00"), "50.00", 6},
        {"GYLX", std::string("abc"), "abc", 7},
    };
    // Each row spoils only the first contract's member in the next contract reply. The second
    // contract keeps its server values.
    for (const contract_row& r : rows) {
        SCOPED_TRACE(std::string(r.member) + "=" + (r.value ? "\"" + *r.value + "\"" : "out"));
        spoil_member("ctrQuery.do", r.member, r.value);
        // A refused reply must end the road before base info is asked for, so the count of those
        // requests must not move.
        const std::size_t asked_before = requests_of("baseInfoQue.do").size();
        std::string shown;
        bool opened = false;
        const auto boxes = apply([&](A& dlg) {
            opened = true;
            if (r.cell != nullptr) {
                shown = dlg.contract_list().GetItemText(0, r.column);
            }
            dlg.EndDialog(ui::IDCANCEL);
        });
        if (r.cell == nullptr) {
            EXPECT_FALSE(opened);
            ASSERT_EQ(boxes.size(), 1u);
            // A parse failure of the contract reply shows this one text, whichever member made it
            // unreadable.
            EXPECT_EQ(unwrapped(boxes[0].text), "KPA.2622:实物交割申请查询数据解析异常！。");
            EXPECT_EQ(requests_of("baseInfoQue.do").size(), asked_before);
        } else {
            EXPECT_TRUE(opened);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(shown, r.cell);
        }
    }
    // Every row cancels its dialog, so no application is ever sent.
    EXPECT_TRUE(requests_of("phyDev.do").empty());
}

// A bank that writes its weights with a fraction of zeros and leaves a margin blank: the
// dialog opens, the ticked contracts add up to their whole grams and margins, and the
// application sends them.
TEST_F(BarterApplyRoad, WeightsWithAFractionOfZerosAreAppliedFor) {
    const auto contracts = buy_gold(2);
    // Only the first contract's weight is written as 1000.00. Both rows still show 1000, and
    // together they make the 2000 grams checked below.
    spoil_member("ctrQuery.do", "HYZL", "1000.00");
    std::string totals;
    // The receipt dialog that follows an accepted application is confirmed, so the road can
    // finish.
    extra_steps.push_back([&](frame_test::dialog_script& script) {
        script.on_next<CBarterApplyRetDlg>(
            [&](CBarterApplyRetDlg& shown) { frame_test::click(shown, ui::IDOK); });
    });
    const auto boxes = apply([&](A& dlg) {
        ASSERT_EQ(dlg.contract_list().GetItemCount(), 2);
        EXPECT_EQ(dlg.contract_list().GetItemText(0, 3), "1000");
        dlg.contract_list().SetCheck(0, ui::TRUE);
        dlg.contract_list().SetCheck(1, ui::TRUE);
        // Read after both ticks, so the totals line covers both contracts.
        dlg.GetDlgItemText(A::IDC_CONTRACT_TOTALS, totals);
        ask_for_one_bar(dlg);
        submit(dlg);
    });
    EXPECT_EQ(totals.rfind("合约重量：2000克", 0), 0u) << totals;
    // Only the confirmation box may appear. A parse or refusal box would make this two.
    ASSERT_EQ(boxes.size(), 1u) << "the confirmation alone";
    const auto sent = requests_of("phyDev.do");
    ASSERT_EQ(sent.size(), 1u);
    // %23 is the percent-encoded "#" that joins contract numbers in the contract list. %2C is the
    // "," that joins a product code to its quantity.
    EXPECT_NE(sent[0].find("&conList=" + contracts[0] + "%23" + contracts[1] + "&"),
              std::string::npos)
        << sent[0];
    EXPECT_NE(sent[0].find("&prodList=P010%2C1&"), std::string::npos) << sent[0];
}

// A contract number that could not travel back in the application's contract list, which
// joins the numbers with "#", is left out of the offer while the other is offered; one holding
// "," is offered and goes back as it came.
TEST_F(BarterApplyRoad, AContractNumberTravelsBackUnlessItCannotAndIsLeftOut) {
    const auto contracts = buy_gold(2);
    struct number_row {
        std::string number;
        bool offered;
    };
    // "C1,2" stays offered because "," does not collide with the "#" separator. "#", an embedded
    // NUL, 0x01 and 0x7f all drop the first contract from the offer.
    for (const number_row& r : {number_row{"C1,2", true}, number_row{"C1#C2", false},
                                number_row{std::string("1003\0X", 6), false},
                                number_row{"1003\x01X", false}, number_row{"1003\x7f", false}}) {
        SCOPED_TRACE("\"" + r.number + "\"");
        spoil_member("ctrQuery.do", "HYH", r.number);
        const std::size_t sent_before = requests_of("phyDev.do").size();
        std::vector<std::string> shown;
        const auto boxes = apply(
            [&](A& dlg) {
                // Column 2 of every row is collected, so an offered list shows the spoiled number
                // followed by the second contract.
                for (int row = 0; row < dlg.contract_list().GetItemCount(); ++row) {
                    shown.push_back(dlg.contract_list().GetItemText(row, 2));
                }
                if (!r.offered) {
                    dlg.EndDialog(ui::IDCANCEL);
                    return;
                }
                dlg.contract_list().SetCheck(0, ui::TRUE);
                ask_for_one_bar(dlg);
                submit(dlg);
            },
            // The server knows no such contract and refuses; the dialog stays for another try.
            [&](A& dlg) {
                // The test closes the dialog once its application has been sent and the submission
                // is over, because the refusal leaves the dialog open.
                return requests_of("phyDev.do").size() > sent_before && !dlg.is_submitting();
            });
        const auto sent = requests_of("phyDev.do");
        if (r.offered) {
            EXPECT_EQ(shown, (std::vector<std::string>{r.number, contracts[1]}));
            ASSERT_EQ(sent.size(), sent_before + 1);
            // The number goes back percent-encoded as it arrived, with "," as %2C.
            EXPECT_NE(sent.back().find("&conList=C1%2C2&"), std::string::npos) << sent.back();
            ASSERT_EQ(boxes.size(), 2u) << "the confirmation, then the refusal";
            EXPECT_EQ(unwrapped(boxes[1].text).rfind("合约不可交割：C1,2", 0), 0u) << boxes[1].text;
        } else {
            EXPECT_EQ(shown, std::vector<std::string>{contracts[1]});
            EXPECT_EQ(sent.size(), sent_before);
            EXPECT_TRUE(boxes.empty());
        }
    }
}

// A list whose only contract cannot travel back offers nothing, as an empty list does.
TEST_F(BarterApplyRoad, AListWithNothingToOfferEndsTheRoadAsAnEmptyOne) {
    buy_gold(1);
    // The only contract's number holds "#", so nothing is left to offer.
    spoil_member("ctrQuery.do", "HYH", "C1#C2");
    const auto boxes = apply([](A& dlg) { dlg.EndDialog(ui::IDCANCEL); });
    ASSERT_EQ(boxes.size(), 1u);
    // The same 2608 ending as an empty array: base info is never asked for.
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2608"));
    EXPECT_TRUE(requests_of("baseInfoQue.do").empty());
}

// The pick-up name and the address number go back to the server byte for byte as it sent
// them, also where one ends in a lead byte alone, which the dialog shows closed.
TEST_F(BarterApplyRoad, ThePickUpNameAndAddressNumberGoBackAsTheServerSentThem) {
    buy_gold(1);
    // Both replies are replaced whole, for one reply each. The pick-up name and the address number
    // each end in a lone 0x81 byte.
    qrx::testserver::fault base;
    base.kind = qrx::testserver::fault_kind::replaced_body;
    base.count = 1;
    base.text =
        "{\"jsontype\":\"1\",\"jsoninfo\":\"\",\"THRXM\":\"张\x81\","
        "\"SJH\":\"13800000001\",\"ZJLX\":\"1\",\"ZJH\":\"110\"}";
    server().faults().set("baseInfoQue.do", base);
    qrx::testserver::fault outlets;
    outlets.kind = qrx::testserver::fault_kind::replaced_body;
    outlets.count = 1;
    outlets.text =
        "{\"jsontype\":\"1\",\"jsoninfo\":\"\",\"array\":[{\"THJGMC\":\"网点\","
        "\"THDZ\":\"路\",\"ZXDH\":\"010\",\"DZBH\":\"A00\x81\"}]}";
    server().faults().set("pdadrQuery.do", outlets);
    std::string shown_name;
    const auto boxes = apply(
        [&](A& dlg) {
            dlg.GetDlgItemText(A::IDC_PICKER_NAME, shown_name);
            dlg.contract_list().SetCheck(0, ui::TRUE);
            ask_for_one_bar(dlg);
            submit(dlg);
        },
        [&](A& dlg) { return !requests_of("phyDev.do").empty() && !dlg.is_submitting(); });
    // The lone trailing byte is shown as "?".
    EXPECT_EQ(shown_name, "张?");
    const auto sent = requests_of("phyDev.do");
    ASSERT_EQ(sent.size(), 1u);
    // Both values are sent percent-encoded with their trailing %81 kept, byte for byte as
    // received.
    EXPECT_NE(sent[0].find("addressNo=A00%81&"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("&pickerName=%D5%C5%81&"), std::string::npos) << sent[0];
    ASSERT_EQ(boxes.size(), 2u) << "the confirmation and the server's refusal";
}

TEST_F(BarterApplyRoad, PricesAndRecomputationsReachTheDialogOnlyWhileItRuns) {
    buy_gold(1);
    // Calls made before any dialog exists must reach nothing and must not fail.
    page->update_price("XAUCNY", 1, 2, 2);
    page->update_apply_totals();
    fixed_prices prices;
    std::string ticked;
    std::string recomputed;
    apply([&](A& dlg) {
        EXPECT_TRUE(page->has_open_application());
        // From here the dialog values its contracts with `prices`, so the expected figure below
        // uses the same source.
        dlg.prices = &prices;
        prices.sell = 455.30;
        page->update_price("XAUCNY", 455.30, 455.80, 2);
        // The contract was bought at the server's price; it is valued at 455.30 now.
        const double open = std::strtod(dlg.contract_list().GetItemText(0, 5).c_str(), nullptr);
        // The buffer is sized 32 and then cut to the length snprintf returns, giving the "%.2f"
        // text the list is expected to show.
        std::string expected(32, '\0');
        expected.resize(std::snprintf(expected.data(), expected.size(), "%.2f",
                                      calc_floating_pl(prices, "XAUCNY", open, 1, "买")));
        // Opening at 452.30 and valuing at 455.30 gives a nonzero result, so the wait below cannot
        // be met by an untouched cell.
        EXPECT_NE(expected, "0.00");
        // The price update may reach the list later than the call above, so events are pumped for
        // up to 5000 ms.
        EXPECT_TRUE(ui_test::serve_until(
            [&] { return dlg.contract_list().GetItemText(0, A::PL_COLUMN) == expected; }, 5000));
        dlg.contract_list().SetCheck(0, ui::TRUE);
        ticked = dlg.GetDlgItem(A::IDC_CONTRACT_TOTALS)->GetWindowText();
        const double margin = std::strtod(dlg.contract_list().GetItemText(0, 6).c_str(), nullptr);
        // Zeroing the ticked row's margin and recomputing must change the totals line, which shows
        // that the recompute reaches the open dialog.
        dlg.contract_list().SetItemText(0, 6, "0.00");
        page->update_apply_totals();
        recomputed = dlg.GetDlgItem(A::IDC_CONTRACT_TOTALS)->GetWindowText();
        // The funds in the ticked line equal the recomputed expected funds plus the zeroed margin.
        // The ticked contract's margin was counted in those funds.
        EXPECT_NEAR(dlg.expected_funds() + margin,
                    std::strtod(ticked.substr(ticked.find("资金：") + 6).c_str(), nullptr), 0.01);
        dlg.EndDialog(ui::IDCANCEL);
    });
    EXPECT_EQ(ticked.rfind("合约重量：1000克  预期可用资金：", 0), 0u) << ticked;
    EXPECT_NE(recomputed, ticked);
    EXPECT_FALSE(page->has_open_application());
    // After the dialog has ended, these calls must not reach it. `prices`, which it pointed to, is
    // about to go out of scope.
    page->update_price("XAUCNY", 1, 2, 2);
    page->update_apply_totals();
}

// Prices stream in while the dialog opens and closes again and again.
TEST_F(BarterApplyRoad, TicksStreamingWhileDialogsOpenAndClose) {
    buy_gold(2);
    std::atomic<bool> stop{false};
    // A second thread calls `update_price` as fast as it can while four dialogs open and close on
    // the UI thread.
    std::thread feed([&] {
        while (!stop) {
            page->update_price("XAUCNY", 452.3, 452.8, 2);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 4; ++i) {
        apply([](A& dlg) {
            // Each dialog stays up for 30 ms, so ticks arrive while it is shown.
            QTest::qWait(30);
            dlg.EndDialog(ui::IDCANCEL);
        });
    }
    // The feed is stopped and joined before the test ends, so it never calls into a page that
    // TearDown has destroyed.
    stop = true;
    feed.join();
}

// What one accepted application sends and what follows it.
TEST_F(BarterApplyRoad, AnAcceptedApplicationIsLoggedReceiptedAndRequeriesTheHoldings) {
    const auto contracts = buy_gold(3);
    bool receipt = false;
    extra_steps.push_back([&](frame_test::dialog_script& script) {
        // The receipt must list the two ticked contracts.
        script.on_next<CBarterApplyRetDlg>([&](CBarterApplyRetDlg& shown) {
            receipt = true;
            EXPECT_EQ(shown.contract_list().GetItemCount(), 2);
            frame_test::click(shown, ui::IDOK);
        });
    });
    // Cleared so the log holds only this application's calls.
    page_doubles::log().clear();
    const auto boxes = apply([&](A& dlg) {
        dlg.contract_list().SetCheck(0, ui::TRUE);
        dlg.contract_list().SetCheck(2, ui::TRUE);
        dlg.set_base_price("452.00");
        product_map a{{"CPBH", "P010"},   {"CPMC", "禾悦宝金条10克"}, {"CPGG", "10"},
                      {"JCJJ", "452.00"}, {"JGF", "12.00"},           {"SHUL", "2"}};
        product_map b{{"CPBH", "P050"},   {"CPMC", "禾悦宝金条50克"}, {"CPGG", "50"},
                      {"JCJJ", "452.00"}, {"JGF", "10.00"},           {"SHUL", "1"}};
        dlg.add_products({a, b});
        // Quantities are set by row: 2 on row 0 for P010 and 1 on row 1 for P050. These match the
        // product list sent below.
        dlg.set_product_quantity(2, 0);
        dlg.set_product_quantity(1, 1);
        submit(dlg);
    });
    ASSERT_EQ(boxes.size(), 1u);
    // The one box is the confirmation with its two buttons. An accepted application shows its
    // receipt dialog, not a box.
    EXPECT_EQ(boxes[0].buttons, "确定|取消");
    EXPECT_TRUE(receipt);
    const auto sent = requests_of("phyDev.do");
    ASSERT_EQ(sent.size(), 1u);
    // The address number and contact come from the server's base info and outlet replies, and the
    // contract list joins rows 0 and 2 with %23.
    EXPECT_NE(sent[0].find("&addressNo=A001&basePrice=452.00&conList=" + contracts[0] + "%23" +
                           contracts[2] + "&contact=13800000001&invoiceName=&pickerName=%D5%C5"),
              std::string::npos)
        << sent[0];
    EXPECT_NE(sent[0].find("&prodList=P010%2C2%23P050%2C1&provideInvoice=0"), std::string::npos)
        << sent[0];
    const auto logged = calls();
    ASSERT_FALSE(logged.empty());
    // The success line starts with "log 1" and the delivery number. The holdings refresh must come
    // after it.
    const auto line = std::find_if(logged.begin(), logged.end(), [](const std::string& c) {
        return c.rfind("log 1 黄金实物交割申请（交割编号：D", 0) == 0;
    });
    ASSERT_NE(line, logged.end());
    EXPECT_NE(line->find("申请成功！）"), std::string::npos);
    EXPECT_NE(std::find(line, logged.end(), "holdings refresh"), logged.end());
    // The delivered contracts left the book.
    Json::Value positions;
    // Rows 0 and 2 were delivered, so only the middle contract is still held.
    ASSERT_TRUE(sender().query_positions(positions));
    ASSERT_EQ(positions["array"].size(), 1u);
    EXPECT_EQ(qrx::integration::text_of(positions["array"][0], "HYH"), contracts[1]);
}

// While the frame refuses to let a road send (the session ends or the client closes), a
// confirmed application sends nothing, shows nothing after its confirmation, logs no outcome
// and ends its dialog; the client's log says why. Once the frame lets roads send again, the
// same application goes.
TEST_F(BarterApplyRoad, AnApplicationTheFrameRefusesSendsNothingUntilSendingIsLetAgain) {
    buy_gold(1);
    // Ticks the first contract, asks for one bar and submits. There is no `finished`, so the
    // dialog must end by itself.
    const auto one_bar = [](A& dlg) {
        dlg.contract_list().SetCheck(0, ui::TRUE);
        ask_for_one_bar(dlg);
        submit(dlg);
    };
    // Counts outcome log lines, meaning those starting with "log ".
    const auto outcome_lines = [this] {
        const auto logged = calls();
        return std::count_if(logged.begin(), logged.end(),
                             [](const std::string& c) { return c.rfind("log ", 0) == 0; });
    };
    // The frame refuses every send while `allowed` is false. `refusals` counts refusals by the
    // road's name.
    frame_test::send_switch sending(false);
    page_doubles::log().clear();
    EXPECT_EQ(apply(one_bar).size(), 1u) << "the confirmation only";
    EXPECT_TRUE(requests_of("phyDev.do").empty());
    EXPECT_EQ(outcome_lines(), 0);
    // Exactly one refused send and no session error: the refusal is not a session end.
    EXPECT_EQ(sending.refusals("黄金实物交割申请"), 1u);
    EXPECT_TRUE(session_errors.empty());

    // Sending is let again. The same steps now send, show the receipt and log one outcome.
    sending.allowed = true;
    bool receipt = false;
    extra_steps.push_back([&](frame_test::dialog_script& script) {
        script.on_next<CBarterApplyRetDlg>([&](CBarterApplyRetDlg& shown) {
            receipt = true;
            frame_test::click(shown, ui::IDOK);
        });
    });
    EXPECT_EQ(apply(one_bar).size(), 1u);
    EXPECT_TRUE(receipt);
    EXPECT_EQ(requests_of("phyDev.do").size(), 1u);
    EXPECT_EQ(outcome_lines(), 1);
    // Still one refusal, so the second application was not refused.
    EXPECT_EQ(sending.refusals("黄金实物交割申请"), 1u);
}

TEST_F(BarterApplyRoad, RefusalsSessionEndsAndResetsOfTheApplication) {
    buy_gold(1);
    using K = qrx::testserver::fault_kind;
    struct row {
        K kind;
        const char* text;
        // `box_prefix` is the start of the second box after the confirmation. Empty means the
        // session-end row, which shows no second box.
        const char* box_prefix;  // after the confirmation; empty: none
        const char* log_prefix;
        bool ends_itself;  // the session's end, or a reset after which the application may
                           // have been accepted; else the dialog stays open
        int holdings_asked;
    };
    // A refusal keeps the dialog open and asks for no holdings. A session end ends it without a
    // box. A reset ends it and asks for the holdings once, since the application may have been
    // accepted.
    for (const row& r :
         {row{K::refuse, "不<可>", "不&lt;可&gt;", "log 0 黄金实物交割申请（不<可>）", false, 0},
          row{K::session_9999, "会话超时", "", "log 0 黄金实物交割申请（会话超时）", true, 0},
          row{K::reset, "", "KPA.2607:实物交割申请", "log 0 黄金实物交割申请（", true, 1}}) {
        spoil("phyDev.do", r.kind, r.text);
        page_doubles::log().clear();
        const std::size_t sent_before = requests_of("phyDev.do").size();
        bool stayed_open = false;
        const auto boxes = apply(
            [&](A& dlg) {
                dlg.contract_list().SetCheck(0, ui::TRUE);
                ask_for_one_bar(dlg);
                submit(dlg);
            },
            [&](A& dlg) {
                if (r.ends_itself || requests_of("phyDev.do").size() == sent_before ||
                    dlg.is_submitting()) {
                    return false;
                }
                stayed_open = true;
                return true;
            });
        const auto logged = calls();
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& c) {
            return c.rfind(r.log_prefix, 0) == 0;
        })) << r.log_prefix;
        EXPECT_EQ(stayed_open, !r.ends_itself) << r.log_prefix;
        if (*r.box_prefix == 0) {
            EXPECT_EQ(boxes.size(), 1u);
            // Only one session-end row exists, so the vector holds exactly that one error.
            EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
        } else {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(unwrapped(boxes[1].text).rfind(r.box_prefix, 0), 0u) << boxes[1].text;
        }
        // The count of holdings refreshes must be exactly the row's number, not merely at least
        // that many.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), "holdings refresh"), r.holdings_asked)
            << r.log_prefix;
    }
}

// An application whose reply was lost after the server accepted it: 提交 pressed again and
// again (and Enter) through the loss is confirmed and sent once; the transport message and its
// log line come, the dialog ends by itself and the holdings are asked for.
TEST_F(BarterApplyRoad, ALostApplicationReplyIsSentOnceEndsTheDialogAndAsksForTheHoldings) {
    const orders_test::short_client_deadline deadline;
    // Each lost-reply case buys a fresh contract and arms its own fault, so earlier cases'
    // contracts do not take part.
    for (const orders_test::lost_reply& c : orders_test::lost_replies()) {
        const std::string contract = buy_gold(1).front();
        server().faults().set("phyDev.do", c.fault);
        page_doubles::log().clear();
        const std::size_t sent_before = requests_of("phyDev.do").size();
        bool closed_by_test = false;
        const auto boxes = apply(
            [&](A& dlg) {
                // Only the fresh contract's row is ticked. An earlier case's contract may still be
                // listed.
                for (int row = 0; row < dlg.contract_list().GetItemCount(); ++row) {
                    if (dlg.contract_list().GetItemText(row, 2) == contract) {
                        dlg.contract_list().SetCheck(row, ui::TRUE);
                    }
                }
                ask_for_one_bar(dlg);
            },
            [&](A& dlg) {
                // Pressed as often as the user can while the dialog is there; a disabled
                // dialog takes the presses to no effect.
                if (requests_of("phyDev.do").size() > sent_before + 1) {
                    closed_by_test = true;
                    return true;
                }
                // Each poll clicks 提交 and presses Return on the focused widget, until the dialog
                // ends itself.
                frame_test::click(dlg, ui::IDOK);
                if (QWidget* focus = dlg.GetQWidget()->focusWidget()) {
                    QTest::keyClick(focus, Qt::Key_Return);
                }
                return false;
            });
        EXPECT_FALSE(closed_by_test) << c.name << ": sent again";
        // The server may take the request in after the client has given up on it: the
        // application is counted once it has been carried out (the contract left the book).
        const auto in_book = [&] {
            Json::Value positions;
            if (!sender().query_positions(positions)) {
                return true;  // not known yet: asked again
            }
            for (const Json::Value& record : positions["array"]) {
                if (qrx::integration::text_of(record, "HYH") == contract) {
                    return true;
                }
            }
            return false;
        };
        // The server may carry the application out late, so the test waits up to 20000 ms for the
        // contract to leave the book.
        EXPECT_TRUE(ui_test::serve_until([&] { return !in_book(); }, 20000)) << c.name;
        EXPECT_EQ(requests_of("phyDev.do").size(), sent_before + 1) << c.name;
        ASSERT_EQ(boxes.size(), 2u) << c.name << ": the confirmation and the message";
        EXPECT_EQ(boxes[0].buttons, "确定|取消") << c.name;
        // The second box is the transport message built from the case's error text, in the same
        // form that the log line repeats.
        EXPECT_EQ(boxes[1].text,
                  wrap_message_text("KPA.2607:实物交割申请" + c.error + "，请稍后查询！"))
            << c.name;
        const auto logged = calls();
        const auto line = std::find(logged.begin(), logged.end(),
                                    "log 0 黄金实物交割申请（" + c.error + "，请稍后查询！）");
        ASSERT_NE(line, logged.end()) << c.name;
        EXPECT_NE(std::find(line, logged.end(), "holdings refresh"), logged.end()) << c.name;
    }
}

// The dialog goes while its submission waits for a slow reply: the worker finishes on its own.
TEST_F(BarterApplyRoad, ADialogClosedWhileItsSubmissionWaits) {
    buy_gold(1);
    // The application's reply is held for 1500 ms, so the dialog can be closed while the
    // submission waits.
    spoil("phyDev.do", qrx::testserver::fault_kind::delay, "", 1500);
    // Queued so that a receipt, if one is shown, is confirmed and does not hold the road.
    extra_steps.push_back([&](frame_test::dialog_script& script) {
        script.on_next<CBarterApplyRetDlg>(
            [&](CBarterApplyRetDlg& shown) { frame_test::click(shown, ui::IDOK); });
    });
    std::atomic<bool> submitted{false};
    apply(
        [&](A& dlg) {
            dlg.contract_list().SetCheck(0, ui::TRUE);
            ask_for_one_bar(dlg);
            submit(dlg);
            submitted = true;
        },
        [&](A&) { return submitted && requests_of("phyDev.do").size() == 1; });
    // Closing must neither resend nor drop the one request.
    EXPECT_EQ(requests_of("phyDev.do").size(), 1u);
}

// A whole round: command 1008 on the delivery page, two contracts ticked, products picked,
// submitted, the receipt printed to PDF, and the delivery listed by the page.
TEST_F(BarterApplyRoad, ApplicationRoundFromCommandToListedDelivery) {
    const auto contracts = buy_gold(3);
    const QString pdf = QString::fromStdString((dir_ / "receipt.pdf").string());
    // The print dialog's answer sends the receipt to a PDF file in the test's directory instead of
    // a printer.
    ui::CPrintDialog::set_answer_hook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    frame_test::dialog_script script;
    script.on_next<A>([&](A& dlg) {
        dlg.contract_list().SetCheck(0, ui::TRUE);
        dlg.contract_list().SetCheck(1, ui::TRUE);
        // Run from a timer so the picker's and the confirmation's modal loops serve the workers'
        // calls. 增加 returns only once the picker has ended, and then 提交 is clicked.
        later([&dlg] {
            frame_test::click(dlg, A::IDC_ADD);
            frame_test::save_picture(dlg, "barter_apply_filled");
            frame_test::click(dlg, ui::IDOK);
        });
    });
    script.on_next<P>([&](P& picker) {
        // Two of row 0 and one of row 1. Row 0 is P010 at 10 grams, and 2×10 + 50 = 70 grams,
        // which means row 1 weighs 50 grams here.
        when_loaded(picker, [&picker] {
            picker.product_list().SetCheck(0, ui::TRUE);
            frame_test::type_into(picker, P::IDC_EDITOR, "2");
            picker.product_list().SetCheck(1, ui::TRUE);
            frame_test::type_into(picker, P::IDC_EDITOR, "1");
            // Handing over asks message 2620. The first answer, IDCANCEL, ends the picker.
            frame_test::click(picker, P::IDC_ADD);
        });
    });
    script.on_next<CBarterApplyRetDlg>([&](CBarterApplyRetDlg& receipt) {
        EXPECT_EQ(receipt.contract_list().GetItemCount(), 2);
        EXPECT_EQ(receipt.product_list().GetItemCount(), 2);
        frame_test::click(receipt, CBarterApplyRetDlg::IDC_PRINT);
    });
    // 2620 answered No ends the picker; the confirmation is answered OK.
    const auto boxes = frame_test::run_answering_here(
        [&] {
            // Goes through the command message rather than the handler, so the page's command
            // routing is exercised.
            page->SendMessage(ui::WM_COMMAND, CBarterListDlg::ID_DELIVERY_APPLY);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_applying(); }, 30000));
        },
        {ui::IDCANCEL, ui::IDOK});
    // The hook is cleared so later print dialogs are not sent to this file.
    ui::CPrintDialog::set_answer_hook({});
    EXPECT_TRUE(script.done());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2620"));
    EXPECT_NE(boxes[1].text.find("交割重量：70克"), std::string::npos) << boxes[1].text;
    const pdf_test::pdf_content printed = pdf_test::read_pdf(pdf);
    ASSERT_GE(printed.pages, 1);
    const QString printed_text = printed.page_texts.join(QLatin1Char('\n'));
    // The printed receipt must carry the first delivered contract's number.
    EXPECT_TRUE(printed_text.contains(QString::fromStdString(contracts[0])))
        << printed_text.toStdString();

    // The page lists the delivery; the contracts handed in left the holdings.
    frame_test::run_answering_here([&] {
        // The page's own query lists the new delivery. Its root row shows 2 contracts, 2000 grams
        // handed in and 70 grams delivered.
        frame_test::click(*page, CBarterListDlg::IDC_QUERY);
        QTest::qWait(5);
        EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
    });
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    const ui::HTREEITEM first = tree.GetRootItem();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(page->tree().GetItemText(first, 3), "2");
    EXPECT_EQ(page->tree().GetItemText(first, 4), "2000");
    EXPECT_EQ(page->tree().GetItemText(first, 5), "70");
    Json::Value positions;
    ASSERT_TRUE(sender().query_positions(positions));
    ASSERT_EQ(positions["array"].size(), 1u);
    // Rows 0 and 1 were delivered, so only the third contract is still held.
    EXPECT_EQ(qrx::integration::text_of(positions["array"][0], "HYH"), contracts[2]);
}

// ---- the product picker

class ProductPicker : public BarterApplyRoad {
protected:
    // Opens the picker from the application dialog's 增加 and hands it to `act`, which ends it
    // or leaves that to the answers. The boxes shown.
    std::vector<shown_box> pick(const std::function<void(A&, P&)>& act,
                                std::vector<int> answers = {ui::IDOK},
                                const std::vector<product_map>& held = {}) {
        // Buys one contract the first time the fixture picks, so the road has something to offer.
        // Later calls in the same test reuse it.
        if (contracts.empty()) {
            contracts = buy_gold(1);
        }
        extra_steps.push_back([&](frame_test::dialog_script& script) {
            // `act` is captured by reference. It outlives the step because `apply` returns only
            // after the dialog and picker have ended.
            script.on_next<P>([this, &act](P& picker) {
                when_loaded(picker, [this, &act, &picker] { act(*application, picker); });
            });
        });
        return apply(
            [&](A& dlg) {
                application = &dlg;
                dlg.add_products(held);
                // 增加 opens the picker modally, so the EndDialog that follows runs only once the
                // picker has ended.
                later([&dlg] {
                    frame_test::click(dlg, A::IDC_ADD);
                    dlg.EndDialog(ui::IDCANCEL);
                });
            },
            {}, std::move(answers));
    }
    static std::string text(ui::CWnd& dlg, int id) { return dlg.GetDlgItem(id)->GetWindowText(); }
    static bool enabled(P& picker, int id) { return picker.GetDlgItem(id)->IsWindowEnabled() != 0; }
    // The order is first, previous, next, last, then the page box.
    static std::vector<bool> paging(P& picker) {
        return {enabled(picker, P::IDC_FIRST), enabled(picker, P::IDC_PREVIOUS),
                enabled(picker, P::IDC_NEXT), enabled(picker, P::IDC_LAST),
                enabled(picker, P::IDC_PAGE_BOX)};
    }
    // Waits up to 10000 ms for the page the press asked for. Short waits on both sides let the
    // click's events and the reply's display run.
    static void press(P& picker, int id) {
        frame_test::click(picker, id);
        QTest::qWait(5);
        EXPECT_TRUE(ui_test::serve_until([&] { return !picker.is_loading(); }, 10000));
        QTest::qWait(5);
    }
    // Ticks `row` and types `quantity` into the editor that opens on it.
    static void choose(P& picker, int row, const std::string& quantity) {
        picker.product_list().SetCheck(row, ui::TRUE);
        // An empty quantity only ticks the row and leaves its editor empty.
        if (!quantity.empty()) {
            frame_test::type_into(picker, P::IDC_EDITOR, quantity);
        }
    }

    std::vector<std::string> contracts;
    A* application = nullptr;
};

TEST_F(ProductPicker, PagesOfFortyAndFortyOneProducts) {
    struct row {
        int products;
        const char* count;
        std::vector<std::string> box;
    };
    // Pages hold 20 rows: 40 products make 2 pages and 41 make 3. The page box lists one number
    // per page.
    for (const row& r : {row{40, "共2页", {"1", "2"}}, row{41, "共3页", {"1", "2", "3"}}}) {
        seed_products(r.products);
        pick([&](A&, P& picker) {
            EXPECT_EQ(text(picker, P::IDC_PAGE_COUNT), r.count);
            std::vector<std::string> items;
            auto& box = *static_cast<ui::CComboBox*>(picker.GetDlgItem(P::IDC_PAGE_BOX));
            for (int i = 0; i < box.GetCount(); ++i) {
                std::string item;
                box.GetLBText(i, item);
                items.push_back(item);
            }
            EXPECT_EQ(items, r.box);
            // On the first page, first and previous are disabled. On the last page, next and last
            // are disabled.
            EXPECT_EQ(paging(picker), (std::vector<bool>{false, false, true, true, true}));
            EXPECT_EQ(picker.product_list().GetItemCount(), 20);
            press(picker, P::IDC_LAST);
            EXPECT_EQ(picker.current_page(), static_cast<int>(r.box.size()) - 1);
            EXPECT_EQ(paging(picker), (std::vector<bool>{true, true, false, false, true}));
            // The last page of 41 holds the single 41st product.
            EXPECT_EQ(picker.product_list().GetItemCount(), r.products == 40 ? 20 : 1);
            if (r.products == 40) {
                picker.product_list().SetCheck(1, ui::TRUE);
                frame_test::type_into(picker, P::IDC_EDITOR, "3");
                QTest::qWait(20);
                frame_test::save_picture(picker, "pdp_picker");
                picker.product_list().SetCheck(1, ui::FALSE);
            }
            picker.EndDialog(ui::IDCANCEL);
        });
    }
    const auto sent = requests_of("pdpQuery.do");
    ASSERT_FALSE(sent.empty());
    // The last page of the 41-product run asks for 20 from 40, its third page.
    EXPECT_NE(sent.back().find("amount=20&start=40"), std::string::npos) << sent.back();
}

// The application sends a product's code back in "prodList", joined with its quantity by ","
// and with the next product by "#": a code that could not travel as the server gave it is
// never offered, and the other products are.
TEST_F(ProductPicker, AProductWhoseCodeCannotTravelBackIsNeverOffered) {
    struct code_row {
        std::optional<std::string> code;
        bool offered;
    };
    // "-" travels back unharmed. "," and "#" would split the product list, and control characters,
    // a blank code or a missing code are dropped too.
    const code_row rows[] = {
        {std::string("P-9"), true},     {std::string("P1,5"), false}, {std::string("P1#P2"), false},
        {std::string("P1\x01"), false}, {std::string("P1\t"), false}, {std::string(" "), false},
        {std::nullopt, false},
    };
    seed_products(3);
    for (const code_row& r : rows) {
        SCOPED_TRACE(r.code ? "[" + *r.code + "]" : "out");
        // Only the first seeded product's code is spoiled, so a dropped code leaves the other two
        // offered.
        spoil_member("pdpQuery.do", "CPBH", r.code);
        std::vector<std::string> codes;
        pick([&](A&, P& picker) {
            for (int row = 0; row < picker.product_list().GetItemCount(); ++row) {
                // Column 10 holds the product code the application sends back.
                codes.push_back(picker.product_list().GetItemText(row, 10));
            }
            picker.EndDialog(ui::IDCANCEL);
        });
        EXPECT_EQ(codes.size(), r.offered ? 3u : 2u);
        if (r.offered) {
            EXPECT_EQ(codes.front(), *r.code);
        }
        EXPECT_TRUE(std::all_of(codes.begin(), codes.end(),
                                [](const std::string& code) { return !code.empty(); }));
    }
}

// A count no bank list reaches would have the page box take a page number per page while the
// wait stays up: the picker reads it as an unreadable reply, stays on its page, and turns pages
// again as before.
TEST_F(ProductPicker, ACountBeyondAnyListIsAnUnreadableReply) {
    seed_products(41);
    // Each case spoils the total of the next page's reply only. A readable total sets 50000 pages,
    // and an unreadable one is refused.
    for (const queries_test::list_total_case& c : queries_test::list_totals()) {
        SCOPED_TRACE(c.total);
        const auto boxes = pick([&](A&, P& picker) {
            auto& box = *static_cast<ui::CComboBox*>(picker.GetDlgItem(P::IDC_PAGE_BOX));
            queries_test::spoil_total(server(), "pdpQuery.do", c.total);
            press(picker, P::IDC_NEXT);
            if (c.readable) {
                EXPECT_EQ(picker.current_page(), 1);
                EXPECT_EQ(text(picker, P::IDC_PAGE_COUNT), "共50000页");
                EXPECT_EQ(box.GetCount(), 50000);
            } else {
                // A refused reply leaves the current page, its 20 rows and its 3-page count as
                // they were.
                EXPECT_EQ(picker.current_page(), 0);
                EXPECT_EQ(text(picker, P::IDC_PAGE_COUNT), "共3页");
                EXPECT_EQ(box.GetCount(), 3);
                EXPECT_EQ(picker.product_list().GetItemCount(), 20);
            }
            // The next turn reads the true count.
            press(picker, c.readable ? P::IDC_PREVIOUS : P::IDC_NEXT);
            EXPECT_EQ(picker.current_page(), c.readable ? 0 : 1);
            EXPECT_EQ(text(picker, P::IDC_PAGE_COUNT), "共3页");
            EXPECT_EQ(box.GetCount(), 3);
            picker.EndDialog(ui::IDCANCEL);
        });
        if (c.readable) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            // The refusal shows this one parse-error box. A readable total shows none.
            EXPECT_EQ(unwrapped(boxes[0].text), "KPA.2623:实物金产品信息查询数据解析异常！。");
        }
    }
}

TEST_F(ProductPicker, AnEmptyCatalogueGives2609AndLeavesThePickerDisabled) {
    seed_products(0);
    std::vector<bool> state;
    const auto boxes = pick([&](A&, P& picker) {
        // After 2609, all five paging controls and 增加 are disabled, which makes six false values.
        state = paging(picker);
        state.push_back(enabled(picker, P::IDC_ADD));
        picker.EndDialog(ui::IDCANCEL);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2609"));
    EXPECT_EQ(state, std::vector<bool>(6, false));
}

TEST_F(ProductPicker, FiftyProductsAtMost) {
    seed_products(60);
    // The application holds the catalogue's products 3 to 50; the picker's rows 0 to 2 are
    // new and row 3 is held.
    Json::Value page;
    std::vector<product_map> held;
    // The first 60 catalogue products are read in three pages of 20, straight from the server.
    for (int start : {0, 20, 40}) {
        ASSERT_TRUE(sender().query_physical_products(start, 20, page));
        for (const Json::Value& record : page["array"]) {
            held.push_back({{"CPBH", qrx::integration::text_of(record, "CPBH")},
                            {"CPGG", qrx::integration::text_of(record, "CPGG")},
                            {"SHUL", "1"}});
        }
    }
    // Dropping the first 3 and keeping 48 leaves catalogue products 3 to 50. Picker rows 0 to 2
    // are new, and row 3 is one already held.
    held.erase(held.begin(), held.begin() + 3);
    held.resize(48);
    int rows_after = 0;
    const auto boxes = pick(
        [&](A& dlg, P& picker) {
            choose(picker, 3, "1");
            choose(picker, 0, "1");
            choose(picker, 1, "1");
            choose(picker, 2, "1");
            // 48 held plus the 3 new rows would make 51, past the 50 allowed. Message 2619 is
            // shown and the application keeps its 48 rows.
            frame_test::click(picker, P::IDC_ADD);
            rows_after = dlg.product_grid().GetItemCount();
            picker.EndDialog(ui::IDCANCEL);
        },
        {ui::IDOK}, held);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2619"));
    EXPECT_EQ(rows_after, 48);
}

TEST_F(ProductPicker, ATickedRowWithoutQuantityStopsTheHandOver) {
    int rows_after = -1;
    bool editor_shown = false;
    const auto boxes = pick([&](A& dlg, P& picker) {
        choose(picker, 0, "2");
        // Row 1 is ticked but given no quantity, so handing over stops with no box. Its editor
        // stays open and nothing reaches the application.
        choose(picker, 1, "");
        frame_test::click(picker, P::IDC_ADD);
        rows_after = dlg.product_grid().GetItemCount();
        editor_shown = picker.quantity_edit().IsWindowVisible() != 0;
        picker.EndDialog(ui::IDCANCEL);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(rows_after, 0);
    EXPECT_TRUE(editor_shown);
}

TEST_F(ProductPicker, TypedQuantitiesGiveTheAmountsAndTheTotals) {
    std::vector<std::string> cells;
    std::string totals;
    pick([&](A& dlg, P& picker) {
        CSortListCtrl& list = picker.product_list();
        EXPECT_EQ(list.GetItemText(0, 10), "P010");
        // The picker's column 3 shows the application's base price.
        EXPECT_EQ(dlg.base_price(), list.GetItemText(0, 3));
        choose(picker, 0, "3");
        for (int column = 5; column <= 9; ++column) {
            cells.push_back(list.GetItemText(0, column));
        }
        totals = text(picker, P::IDC_TOTALS);
        // Typing 0 empties the quantity and the computed cells.
        picker.quantity_edit().SetWindowText("");
        // The editor is emptied first, so the 0 is the whole quantity typed.
        frame_test::type_into(picker, P::IDC_EDITOR, "0");
        EXPECT_EQ(list.GetItemText(0, 5), "");
        EXPECT_EQ(list.GetItemText(0, 9), "");
        picker.EndDialog(ui::IDCANCEL);
    });
    ASSERT_EQ(cells.size(), 5u);
    // Quantity 3 of the 10-gram bar gives 30 grams in column 9, and column 7 reads 360.00. The
    // totals line repeats the weight and column 8's amount.
    EXPECT_EQ(cells[0], "3");
    EXPECT_EQ(cells[4], "30");
    EXPECT_EQ(cells[2], "360.00");
    EXPECT_EQ(totals, "交割重量：30克  金额：" + cells[3] + "元");
}

TEST_F(ProductPicker, YesOnContinuingClearsTheTicksAndNoEndsWithOk) {
    bool cleared = false;
    std::string picker_totals;
    std::string application_totals;
    std::vector<std::string> quantities;
    const auto boxes = pick(
        [&](A& dlg, P& picker) {
            choose(picker, 0, "1");
            choose(picker, 1, "2");
            // Handing over asks message 2620, answered Yes here. The ticks and computed cells are
            // cleared for another round.
            frame_test::click(picker, P::IDC_ADD);
            CSortListCtrl& list = picker.product_list();
            cleared = !list.GetCheck(0) && !list.GetCheck(1) && list.GetItemText(1, 5).empty() &&
                      list.GetItemText(1, 9).empty();
            picker_totals = text(picker, P::IDC_TOTALS);
            application_totals = dlg.GetDlgItem(A::IDC_PRODUCT_TOTALS)->GetWindowText();
            choose(picker, 0, "1");
            // The second hand-over's 2620 is answered No and ends the picker.
            frame_test::click(picker, P::IDC_ADD);
            for (int row = 0; row < dlg.product_grid().GetItemCount(); ++row) {
                quantities.push_back(dlg.product_grid().GetItemText(row, A::QUANTITY_COLUMN));
            }
        },
        {ui::IDOK, ui::IDCANCEL});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2620"));
    EXPECT_TRUE(cleared);
    // 1×10 + 2×50 = 110 grams, which the application's totals line shows too.
    EXPECT_EQ(picker_totals.rfind("交割重量：110克  金额：", 0), 0u) << picker_totals;
    EXPECT_EQ(picker_totals, application_totals);
    // P010 added again goes onto its existing row, 1 + 1 = 2, instead of making a third row. Row 1
    // keeps its 2.
    EXPECT_EQ(quantities, (std::vector<std::string>{"2", "2"}));
}

TEST_F(ProductPicker, NoOnGivingUpKeepsThePageAndAFailedPageStays) {
    seed_products(41);
    pick(
        [&](A&, P& picker) {
            choose(picker, 0, "1");
            // With a ticked row, turning the page first asks for confirmation. The first answer,
            // No, keeps page 0 and its tick, and no request is sent.
            frame_test::click(picker, P::IDC_NEXT);
            QTest::qWait(20);
            EXPECT_EQ(picker.current_page(), 0);
            EXPECT_TRUE(picker.product_list().GetCheck(0));
            picker.product_list().SetCheck(0, ui::FALSE);

            // The next page reply is refused. The box's answer, IDOK, leaves the picker on page 0
            // with its 20 rows.
            spoil("pdpQuery.do", qrx::testserver::fault_kind::refuse, "暂停");
            press(picker, P::IDC_NEXT);
            EXPECT_EQ(picker.current_page(), 0);
            EXPECT_EQ(picker.product_list().GetItemCount(), 20);
            press(picker, P::IDC_NEXT);
            EXPECT_EQ(picker.current_page(), 1);
            picker.EndDialog(ui::IDCANCEL);
        },
        {ui::IDCANCEL, ui::IDOK});
    const auto sent = requests_of("pdpQuery.do");
    // The first load, then the refused attempt and the retry, both from 20. The No answer sent
    // nothing.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NE(sent[1].find("start=20"), std::string::npos);
    EXPECT_NE(sent[2].find("start=20"), std::string::npos);
}

}  // namespace
