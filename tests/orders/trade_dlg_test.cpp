// The trade dialogs' shared road through a dialog of the test's own: outcomes with their log
// lines, boxes, tab requests and session ends; a transport failure that sent nothing against
// one whose outcome is unknown; the busy flag refusing the close box, Escape, Enter and a
// second OK, also an Escape or a close queued behind OK; exceptions in the worker; and the
// checks-inside-worker form.

#include "qrx_client/orders/trade_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/teardown.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/orders/trade_checks.h"
#include "qrx_client/session/window_messages.h"
#include "tests/frame/send_switch.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"

namespace {

using namespace orders_test;
using log_lines = std::vector<std::pair<int, std::string>>;

Json::Value reply_of(std::initializer_list<std::pair<const char*, const char*>> members) {
    Json::Value reply(Json::objectValue);
    for (const auto& [key, value] : members) {
        reply[key] = value;
    }
    return reply;
}

// A trade dialog with one field whose operation the test scripts; it checks the gate and the
// quote of "EURUSD" first, as the instant dialogs do.
class road_dlg : public CTradeDlg {
public:
    enum { IDD = 9301 };
    static constexpr int IDC_FIELD = 1066;

    explicit road_dlg(const trade_road& road = trade_roads::instant_open)
        : CTradeDlg(IDD, nullptr, road) {
        static std::once_flag once;
        std::call_once(once, [] {
            const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
            ui::register_dialog_template(
                {IDD,
                 "road",
                 ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
                 0,
                 0,
                 0,
                 160,
                 60,
                 "宋体",
                 9,
                 {{"Edit", IDC_FIELD, "", 10, 10, 80, 13, button | ui::WS_BORDER},
                  {"Button", ui::IDOK, "确定", 40, 36, 50, 14, button | ui::BS_DEFPUSHBUTTON},
                  {"Button", ui::IDCANCEL, "关闭", 100, 36, 50, 14, button}}});
        });
    }

    ~road_dlg() override { wait_for_worker(); }

    // The operation, on the worker; counted.
    std::function<bool(Json::Value&)> operation = [](Json::Value& reply) {
        reply = reply_of({{"HYH", "C1"}, {"JYSL", "2"}});
        return true;
    };
    // The checks-inside-worker form with these checks, instead of validate.
    std::function<bool(std::string&)> checks_in_worker;

    std::atomic<int> sends{0};
    std::atomic<int> receipts{0};
    std::atomic<bool> hidden_at_receipt{false};
    // Runs after OK and before Cancel follow the busy flag, as the dialogs change them.
    std::function<void()> between_ok_and_cancel;

protected:
    void OnBnClickedOk() {
        if (checks_in_worker) {
            start_gated_trade();
        } else {
            start_trade();
        }
    }

    void run_trade() override {
        if (!checks_in_worker) {
            CTradeDlg::run_trade();
            return;
        }
        run_checks_in_worker(checks_in_worker, [this](Json::Value& reply) {
            ++sends;
            return operation(reply);
        });
    }

    trade_operation validate(std::string& message) override {
        priced_quote quote;
        if (!check_trade_gate(get_order_frame(), message) ||
            !check_quote(get_order_frame(), "EURUSD", "0602", message, quote)) {
            return {};
        }
        return [this](Json::Value& reply) {
            ++sends;
            return operation(reply);
        };
    }

    void enable_controls() override {
        enable_item(ui::IDOK, !is_busy());
        if (between_ok_and_cancel) {
            between_ok_and_cancel();
        }
        for (int id : {ui::IDCANCEL, IDC_FIELD}) {
            enable_item(id, !is_busy());
        }
    }

    std::vector<std::string> success_fields(const Json::Value& reply) override {
        std::string contract, lots;
        json_member_text(reply, "HYH", contract);
        json_member_text(reply, "JYSL", lots);
        return {contract, lots};
    }

    void show_receipt(const Json::Value&) override {
        hidden_at_receipt = !IsWindowVisible();
        ++receipts;
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(road_dlg, CTradeDlg)
ON_BN_CLICKED(ui::IDOK, &road_dlg::OnBnClickedOk)
END_MESSAGE_MAP()

// Holds the scripted operation until released, as a server that is slow to answer.
class held_reply {
public:
    std::function<bool(Json::Value&)> operation() {
        return [this](Json::Value& reply) {
            entered = true;
            while (!released) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            reply = reply_of({{"jsontype", "0"}, {"jsoninfo", "refused"}});
            return true;
        };
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
};

class TradeRoad : public ::testing::Test {
protected:
    TradeRoad() { frame.set_quote("EURUSD", {true, 1.2502, 1.2500, 4}); }
    scripted_frame frame;
};

TEST_F(TradeRoad, SuccessLogsHidesShowsTheReceiptAsksForTheTabAndEndsWithOk) {
    road_dlg dlg;
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(frame.logs(), (log_lines{{1, "即时开仓（C1，2）"}}));
    EXPECT_EQ(dlg.receipts, 1);
    EXPECT_TRUE(dlg.hidden_at_receipt);
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
    EXPECT_TRUE(run.boxes.texts.empty());
    EXPECT_TRUE(frame.session_ends().empty());
}

TEST_F(TradeRoad, AReplyWithoutStatusIsSuccess) {
    road_dlg dlg;
    dlg.operation = [](Json::Value& reply) {
        reply = Json::Value(Json::objectValue);
        return true;
    };
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(frame.logs(), (log_lines{{1, "即时开仓（，）"}}));
}

TEST_F(TradeRoad, ARefusalIsLoggedAndShownLiterallyAndTheDialogStaysOpenAndEnabled) {
    road_dlg dlg(trade_roads::instant_close);
    dlg.operation = [](Json::Value& reply) {
        reply = reply_of({{"jsontype", "0"}, {"jsoninfo", "<b>资金不足</b>"}});
        return true;
    };
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty() && !dlg.is_working(); }));
    EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed("&lt;b&gt;资金不足&lt;/b&gt;")});
    EXPECT_EQ(frame.logs(), (log_lines{{0, "即时平仓（<b>资金不足</b>）"}}));
    EXPECT_TRUE(run.shown());
    for (int id : {ui::IDOK, ui::IDCANCEL, road_dlg::IDC_FIELD}) {
        EXPECT_TRUE(run.enabled(id)) << id;
    }
    EXPECT_TRUE(frame.tabs().empty());
}

// A field that ends in a lead byte alone keeps it to itself: the separator and the closing
// bracket after it stay whole.
TEST_F(TradeRoad, ASuccessLinesFieldsEndingInALoneLeadByteLeaveTheLineWhole) {
    road_dlg dlg;
    dlg.operation = [](Json::Value& reply) {
        reply = reply_of({{"HYH", "C1\x81"}, {"JYSL", "2\xFE"}});
        return true;
    };
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(frame.logs(), (log_lines{{1, "即时开仓（C1?，2?）"}}));
}

// A refusal that names no reason is shown and logged in the client's own words.
TEST_F(TradeRoad, ARefusalWithoutReasonShowsTheClientsOwnText) {
    const std::string no_reason = "服务器未说明原因！";
    const char* const infos[] = {"", nullptr};
    for (const char* info : infos) {
        scripted_frame own;
        own.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        road_dlg dlg(trade_roads::instant_close);
        dlg.operation = [info](Json::Value& reply) {
            reply = reply_of({{"jsontype", "0"}});
            if (info != nullptr) {
                reply["jsoninfo"] = info;
            }
            return true;
        };
        dialog_runner run(dlg);
        run.click(ui::IDOK);
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty() && !dlg.is_working(); }));
        EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed(no_reason)});
        EXPECT_EQ(own.logs(), (log_lines{{0, "即时平仓（" + no_reason + "）"}}));
        EXPECT_TRUE(run.shown());
    }
}

TEST_F(TradeRoad, ASessionEndShowsNoBoxEndsTheDialogCancelledAndHandsTheTextToTheFrame) {
    for (const char* kind : {"9999", "9998"}) {
        scripted_frame own;
        own.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        road_dlg dlg;
        dlg.operation = [kind](Json::Value& reply) {
            reply = reply_of({{"jsontype", kind}, {"jsoninfo", "会话已结束"}});
            return true;
        };
        dialog_runner run(dlg);
        run.click(ui::IDOK);
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL) << kind;
        // The worker hands the text on after it posted the dialog's end.
        EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
        EXPECT_TRUE(run.boxes.texts.empty()) << kind;
        EXPECT_EQ(own.session_ends(), std::vector<std::string>{"会话已结束"}) << kind;
        EXPECT_EQ(own.logs(), (log_lines{{0, "即时开仓（会话已结束）"}})) << kind;
    }
}

// A failure that certainly sent nothing leaves the dialog for another try; one whose request
// may have reached the server (here a reply that did not parse) ends it after the same
// message and asks for the page where the order would show.
TEST_F(TradeRoad, ATransportFailureLogsAndShowsTheOperationsTextTheErrorAndTheEnding) {
    struct failure_case {
        const char* name;
        std::function<bool(Json::Value&)> operation;
        std::string error;
        bool ends;
    };
    const std::vector<failure_case> cases{
        {"nothing sent",
         [](Json::Value&) {
             get_simple_txn_adapter().set_error(ECONNREFUSED, "服务器拒绝连接");
             return false;
         },
         "失败，请检查网络！错误代码：" + std::to_string(ECONNREFUSED), false},
        {"outcome unknown", [](Json::Value&) { return false; }, "数据解析异常！", true},
    };
    for (const failure_case& c : cases) {
        scripted_frame own;
        own.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        road_dlg dlg;
        dlg.operation = c.operation;
        dialog_runner run(dlg);
        run.click(ui::IDOK);
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty() && !dlg.is_working(); }))
            << c.name;
        EXPECT_EQ(run.boxes.texts,
                  std::vector<std::string>{boxed("KPA.0610:即时开仓" + c.error + "，请稍后查询！")})
            << c.name;
        EXPECT_EQ(own.logs(), (log_lines{{0, "即时开仓（" + c.error + "，请稍后查询！）"}}))
            << c.name;
        if (c.ends) {
            EXPECT_EQ(run.wait_end(), ui::IDCANCEL) << c.name;
            EXPECT_EQ(own.tabs(), std::vector<std::string>{"持仓管理"}) << c.name;
            EXPECT_EQ(dlg.receipts, 0);
        } else {
            EXPECT_TRUE(run.shown()) << c.name;
            EXPECT_TRUE(run.enabled(ui::IDOK)) << c.name;
            EXPECT_TRUE(own.tabs().empty()) << c.name;
        }
        EXPECT_EQ(dlg.sends, 1) << c.name;
    }
}

// An Escape or a close already queued behind OK, handled in the same step of the
// user-interface thread, finds the dialog busy: it stays open and sends once, in either form.
TEST_F(TradeRoad, EscapeOrTheCloseBoxQueuedBehindOkNeitherEndsTheDialogNorSendsAgain) {
    struct queued_case {
        const char* name;
        bool checks_in_worker;
        bool close_box;  // else Escape
    };
    const std::vector<queued_case> cases{
        {"escape, validate and send", false, false},
        {"close box, validate and send", false, true},
        {"escape, checks in the worker", true, false},
        {"close box, checks in the worker", true, true},
    };
    for (const queued_case& c : cases) {
        road_dlg dlg;
        held_reply held;
        dlg.operation = held.operation();
        if (c.checks_in_worker) {
            dlg.checks_in_worker = [](std::string&) { return true; };
        }
        dialog_runner run(dlg);
        run.ok_then_escape_or_close_box(c.close_box);
        ASSERT_TRUE(run.serve_until([&] { return held.entered.load(); })) << c.name;
        EXPECT_FALSE(run.ended) << c.name;
        EXPECT_TRUE(run.shown()) << c.name;
        held.released = true;
        ASSERT_TRUE(run.serve_until([&] {
            return !dlg.is_working() && !run.boxes.texts.empty() &&
                   run.boxes.texts.back() == boxed("refused");
        })) << c.name;
        EXPECT_FALSE(run.ended) << c.name;
        EXPECT_EQ(dlg.sends, 1) << c.name;
        // The close box was refused with the busy message.
        EXPECT_EQ(run.boxes.texts.size(), c.close_box ? 2u : 1u) << c.name;
    }
}

TEST_F(TradeRoad, AFailedCheckShowsItsMessageLogsNothingAndSendsNothing) {
    struct check_case {
        std::optional<std::string> gate;
        bool quote;
        std::string message;
    };
    const std::vector<check_case> cases{
        {std::nullopt, true, "系统异常"},
        {error_text("0203"), true, error_text("0203")},
        {error_text("0201"), false, error_text("0201")},
        {std::string(), false, "KPA.0602:EURUSD产品目前没有报价，不能进行交易！"},
    };
    for (const check_case& c : cases) {
        frame.set_gate(c.gate);
        if (!c.quote) {
            frame.remove_quote("EURUSD");
        }
        road_dlg dlg;
        dialog_runner run(dlg);
        run.click(ui::IDOK);
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty() && !dlg.is_working(); }));
        EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed(c.message)});
        EXPECT_EQ(dlg.sends, 0);
        EXPECT_TRUE(run.enabled(ui::IDOK));
    }
    EXPECT_TRUE(frame.logs().empty());
}

TEST_F(TradeRoad, WhileBusyOkEnterEscapeAndTheCloseBoxSendNothingMoreAndKeepTheDialog) {
    road_dlg dlg;
    held_reply held;
    dlg.operation = held.operation();
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return held.entered && dlg.is_busy(); }));
    ASSERT_TRUE(run.serve_until([&] { return !run.enabled(ui::IDOK); }));

    run.click(ui::IDOK);
    run.key(Qt::Key_Return);
    run.key(Qt::Key_Escape);
    dlg.PostMessage(ui::WM_CLOSE);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
    EXPECT_EQ(run.boxes.texts,
              std::vector<std::string>{boxed("KPA.0611:请稍等，交易正在进行中！")});
    EXPECT_TRUE(run.shown());
    EXPECT_TRUE(wait_indicator_shown());

    held.released = true;
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() == 2 && !dlg.is_working(); }));
    EXPECT_EQ(dlg.sends, 1);
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(run.enabled(ui::IDOK));
    EXPECT_FALSE(wait_indicator_shown());

    // Idle again: OK starts a new worker, the close box ends the dialog cancelled.
    held.released = true;
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() == 3 && !dlg.is_working(); }));
    EXPECT_EQ(dlg.sends, 2);
    dlg.PostMessage(ui::WM_CLOSE);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
}

// On a road whose Cancel is not refused while busy, an Escape pressed just as the dialog turns
// busy (OK already grey, Cancel not yet) must not end the dialog under its running trade.
TEST_F(TradeRoad, AnEscapeAsTheDialogTurnsBusyLeavesItOpenUntilTheTradeEnds) {
    ASSERT_FALSE(trade_roads::instant_open.cancel_refused_while_busy);
    road_dlg dlg(trade_roads::instant_open);
    held_reply held;
    dlg.operation = held.operation();
    std::atomic<bool> pressed{false};
    std::atomic<bool> escaped{false};
    dialog_runner run(dlg);
    dlg.between_ok_and_cancel = [&] {
        if (!dlg.is_busy() || pressed.exchange(true)) {
            return;
        }
        ui::post_to_ui([&] {
            run.key(Qt::Key_Escape);
            escaped = true;
        });
        // A call into the window: from a thread of its own it waits behind the key.
        dlg.IsWindowVisible();
    };
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return held.entered && escaped; }));
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(run.shown());

    held.released = true;
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() == 1 && !dlg.is_working(); }));
    EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed("refused")});
    EXPECT_FALSE(run.ended) << "the refusal leaves the dialog open";
    EXPECT_TRUE(run.enabled(ui::IDCANCEL));
    run.key(Qt::Key_Escape);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
}

// The session or the application ends while the dialog is open: an idle dialog ends
// cancelled at once; a trade already sent runs its road first (its refusal or its receipt
// shows), and nothing more is sent.
TEST_F(TradeRoad, ADismissedDialogEndsOnceTheTradeItSentHasReturned) {
    struct dismissal_case {
        const char* name;
        bool sent_first;
        bool accepted;
        ui::INT_PTR result;
        std::vector<std::string> boxes;
        int receipts;
    };
    const dismissal_case cases[] = {
        {"idle", false, false, ui::IDCANCEL, {}, 0},
        {"refused after the dismissal", true, false, ui::IDCANCEL, {boxed("refused")}, 0},
        {"accepted after the dismissal", true, true, ui::IDOK, {}, 1},
    };
    for (const dismissal_case& c : cases) {
        held_reply held;  // outlives the dialog, whose destructor waits for the worker using it
        road_dlg dlg;
        dlg.operation = [&held, &c](Json::Value& reply) {
            const bool sent = held.operation()(reply);
            if (c.accepted) {
                reply = reply_of({{"HYH", "C1"}, {"JYSL", "2"}});
            }
            return sent;
        };
        dialog_runner run(dlg);
        if (c.sent_first) {
            run.click(ui::IDOK);
            ASSERT_TRUE(run.serve_until([&] { return held.entered && dlg.is_busy(); })) << c.name;
        }
        ui::dismiss_modals();
        if (c.sent_first) {
            run.serve_until([&] { return run.ended.load(); }, 100);
            EXPECT_FALSE(run.ended) << c.name << ": the trade is still under way";
            held.released = true;
        }
        EXPECT_EQ(run.wait_end(), c.result) << c.name;
        EXPECT_EQ(run.boxes.texts, c.boxes) << c.name;
        EXPECT_EQ(dlg.receipts, c.receipts) << c.name;
        EXPECT_EQ(dlg.sends, c.sent_first ? 1 : 0) << c.name;
    }
}

// The frame refuses to let a road send (the session ends or the client closes): after the
// checks, in either form, nothing is sent, no box shows, no outcome is logged, the client's log
// says why, and the dialog ends cancelled, its wait ended. Once the frame lets roads send
// again, the same road sends.
TEST_F(TradeRoad, ARefusedSendSendsNothingAndEndsTheDialogCancelledTheNextSendGoes) {
    for (const bool checks_in_worker : {false, true}) {
        SCOPED_TRACE(checks_in_worker ? "checks in the worker" : "validate");
        scripted_frame own;
        own.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        frame_test::send_switch sending(false);
        for (const bool allowed : {false, true}) {
            sending.allowed = allowed;
            road_dlg dlg;
            if (checks_in_worker) {
                dlg.checks_in_worker = [](std::string&) { return true; };
            }
            dialog_runner run(dlg);
            run.click(ui::IDOK);
            EXPECT_EQ(run.wait_end(), allowed ? ui::IDOK : ui::IDCANCEL) << allowed;
            ASSERT_TRUE(run.serve_until([&] { return !dlg.is_working(); })) << allowed;
            EXPECT_EQ(dlg.sends, allowed ? 1 : 0) << allowed;
            EXPECT_EQ(dlg.receipts, allowed ? 1 : 0) << allowed;
            EXPECT_TRUE(run.boxes.texts.empty()) << allowed;
            EXPECT_FALSE(wait_indicator_shown()) << allowed;
        }
        EXPECT_EQ(sending.refusals("即时开仓"), 1u);
        EXPECT_EQ(own.logs(), (log_lines{{1, "即时开仓（C1，2）"}}));
        EXPECT_TRUE(own.session_ends().empty());
    }
}

// The question comes after the checks: a check that fails is told as ever, and nothing is
// refused.
TEST_F(TradeRoad, AFailingCheckIsToldBeforeTheFrameIsAsked) {
    frame.set_gate(error_text("0203"));
    frame_test::send_switch sending(false);
    road_dlg dlg;
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty() && !dlg.is_working(); }));
    EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed(error_text("0203"))});
    EXPECT_EQ(sending.refusals("即时开仓"), 0u);
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(run.enabled(ui::IDOK));
}

TEST_F(TradeRoad, AnExceptionInTheWorkerLeavesTheDialogIdleClosableAndTheWaitEnded) {
    road_dlg dlg;
    dlg.operation = [](Json::Value&) -> bool { throw std::runtime_error("broken"); };
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return dlg.sends == 1 && !dlg.is_working(); }));
    EXPECT_FALSE(dlg.is_busy());
    ASSERT_TRUE(run.serve_until([&] { return run.enabled(ui::IDOK) && !wait_indicator_shown(); }));
    EXPECT_TRUE(run.enabled(ui::IDCANCEL));
    EXPECT_TRUE(run.boxes.texts.empty());
    EXPECT_TRUE(frame.logs().empty());
    run.key(Qt::Key_Escape);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
}

TEST_F(TradeRoad, AnExceptionReadingTheQuoteLeavesTheDialogIdle) {
    frame.on_quote_read([] { throw std::runtime_error("store gone"); });
    road_dlg dlg;
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return run.enabled(ui::IDOK) && !dlg.is_working(); }));
    EXPECT_FALSE(dlg.is_busy());
    EXPECT_FALSE(wait_indicator_shown());
    EXPECT_EQ(dlg.sends, 0);
    dlg.PostMessage(ui::WM_CLOSE);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
}

TEST_F(TradeRoad, TheDestructorWaitsForAWorkerStillReturning) {
    std::atomic<bool> returned{false};
    {
        // Answers the refusal's box that the worker shows after the dialog ended.
        frame_test::box_answerer late_boxes;
        road_dlg dlg;
        held_reply held;
        dlg.operation = [&](Json::Value& reply) {
            const bool ok = held.operation()(reply);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            returned = true;
            return ok;
        };
        dialog_runner run(dlg);
        run.click(ui::IDOK);
        ASSERT_TRUE(run.serve_until([&] { return held.entered.load(); }));
        // Ended by its creator's side while the worker still runs; then released.
        dlg.EndDialog(ui::IDCANCEL);
        EXPECT_TRUE(run.serve_until([&] { return run.ended.load(); }));
        held.released = true;
    }
    EXPECT_TRUE(returned);
}

TEST_F(TradeRoad, ChecksInsideTheWorkerSetBusyOnlyAfterTheGate) {
    frame.set_gate(error_text("0202"));
    road_dlg dlg;
    std::atomic<bool> busy_in_checks{false};
    dlg.checks_in_worker = [&](std::string& message) {
        busy_in_checks = dlg.is_busy();
        message = error_text("0901");
        return false;
    };
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() == 1 && !dlg.is_working(); }));
    EXPECT_EQ(run.boxes.texts.back(), boxed(error_text("0202")));
    EXPECT_FALSE(busy_in_checks);

    frame.set_gate(std::string());
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() == 2 && !dlg.is_working(); }));
    EXPECT_EQ(run.boxes.texts.back(), boxed(error_text("0901")));
    EXPECT_TRUE(busy_in_checks);
    EXPECT_FALSE(dlg.is_busy());
    EXPECT_TRUE(run.enabled(ui::IDOK));
    EXPECT_EQ(dlg.sends, 0);
}

TEST_F(TradeRoad, ChecksInsideTheWorkerKeepBusyAfterSuccessUntilTheDialogEnds) {
    road_dlg dlg;
    dlg.checks_in_worker = [](std::string&) { return true; };
    std::atomic<bool> busy_at_end{false};
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    busy_at_end = dlg.is_busy();
    EXPECT_TRUE(busy_at_end);
    EXPECT_EQ(dlg.sends, 1);
    EXPECT_EQ(frame.logs(), (log_lines{{1, "即时开仓（C1，2）"}}));
}

}  // namespace
