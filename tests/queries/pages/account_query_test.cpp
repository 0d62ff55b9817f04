// The fund-flow query against the test server: what it sends in each mode, the date checks
// that send nothing, the rows it lists, and the refusals, session ends and unreadable replies.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/page_texts.h"

namespace {

using queries_test::as_shown;
using queries_test::date_text;
using queries_test::day;

// Each test logs in, installs a frame_trade_state whose callbacks read trade_online and collect
// session errors, then creates and shows the dialog.
class FundFlowQuery : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [this] { return trade_online; };
        // The text is set only while trade_online is false, and
        // WithTheTradeConnectionDownNothingIsSent expects exactly that text in its box with no
        // request sent.
        state->check_trade_ready = [this](std::string& text) {
            text = trade_online ? "" : "KPA.0202:交易服务网络异常！";
            return false;  // the quotes are down: the weak gate still lets the query through
        };
        // Collects every session error the dialog posts to the frame, so a test can check that a
        // session end arrived exactly once.
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        dialog = std::make_unique<dlg_account_query>(nullptr);
        ASSERT_TRUE(dialog->Create(dlg_account_query::IDD, nullptr));
        dialog->ShowWindow(ui::SW_SHOW);
    }
    // The dialog is destroyed and deferred work flushed before the frame state is cleared and the
    // session torn down, in the reverse order of SetUp.
    void TearDown() override {
        dialog.reset();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }

    // Asks the test server's control path to add `count` fund movements for the customer; the
    // ASSERT only leaves this helper, and a reply without "jsontype" is reported without stopping
    // the test.
    void seed(int count) {
        const server_address address = get_server_address();
        std::string text;
        ASSERT_TRUE(get_simple_txn_adapter().get_text(
            SERVER_SCHEME, address.trade_host, address.trade_port,
            "/testctl/seed?customer=8880001&kind=flows&count=" + std::to_string(count), text));
        EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
    }
    // Sets a fault with a count of 1 on fundTransQuery.do;
    // AtMostFiftyMovementsAreListedAndRefusalsKeepThem sets a new one before each query it expects
    // to be spoiled.
    void spoil(qrx::testserver::fault_kind kind, const std::string& text = "") {
        qrx::testserver::fault f;
        f.kind = kind;
        f.text = text;
        f.count = 1;
        server().faults().set("fundTransQuery.do", f);
    }
    // One Down key on the focused mode box moves it from the default entry to history by keyboard,
    // so the dialog hears of the change; the tests call it once, from the default.
    void choose_history() {
        ui::CWnd* box = dialog->GetDlgItem(dlg_account_query::IDC_MODE);
        box->SetFocus();
        QTest::keyClick(box->GetQWidget(), Qt::Key_Down);
    }
    void set_dates(std::time_t begin, std::time_t end) {
        static_cast<ui::CDateTimeCtrl*>(dialog->GetDlgItem(dlg_account_query::IDC_BEGIN_DATE))
            ->SetTime(begin);
        static_cast<ui::CDateTimeCtrl*>(dialog->GetDlgItem(dlg_account_query::IDC_END_DATE))
            ->SetTime(end);
    }
    // Clicks 查询 (twice with `twice`) and waits for the query to end; the boxes it showed.
    std::vector<frame_test::shown_box> query(bool twice = false) {
        // The boxes shown while the lambda runs are collected; the short waits give queued events
        // a turn before is_working is first read and after it turns false, and the 20 second limit
        // fails the test instead of hanging it.
        return frame_test::run_answering_here([&] {
            frame_test::click(*dialog, dlg_account_query::IDC_QUERY);
            if (twice) {
                frame_test::click(*dialog, dlg_account_query::IDC_QUERY);
            }
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !dialog->is_working(); }, 20000));
            QTest::qWait(5);
        });
    }
    // The targets of the fund-flow requests the server received.
    std::vector<std::string> flow_requests() {
        // Keeps only the targets that name fundTransQuery.do; tests compare counts taken before
        // and after a query to tell whether anything was sent.
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find("fundTransQuery.do") != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    int rows() { return dialog->movement_list().GetItemCount(); }
    // True only when all four controls are enabled; tests use it to check that a finished, refused
    // or rejected query leaves the dialog usable.
    bool controls_enabled() {
        for (int id : {dlg_account_query::IDC_MODE, dlg_account_query::IDC_BEGIN_DATE,
                       dlg_account_query::IDC_END_DATE, dlg_account_query::IDC_QUERY}) {
            if (!dialog->GetDlgItem(id)->IsWindowEnabled()) {
                return false;
            }
        }
        return true;
    }

    bool trade_online = true;
    std::vector<std::string> session_errors;
    std::unique_ptr<dlg_account_query> dialog;
};

TEST_F(FundFlowQuery, TodaySendsTheHiddenPickersDatesAndHistoryItsOwn) {
    seed(60);
    EXPECT_FALSE(dialog->GetDlgItem(dlg_account_query::IDC_BEGIN_DATE)->IsWindowVisible());
    frame_test::save_picture(*dialog, "account_query_today");
    const std::time_t now = std::time(nullptr);
    // An empty list means the query showed no message box.
    EXPECT_TRUE(query().empty());
    // The defaults: yesterday, and 7 days before it.
    const std::string today_request = flow_requests().back();
    EXPECT_NE(today_request.find("isToday=Y"), std::string::npos) << today_request;
    // date_text formats local time, so these dates are compared as yyyymmdd on the machine's own
    // calendar.
    EXPECT_NE(today_request.find("beginDate=" + date_text(now - 8 * day)), std::string::npos)
        << today_request;
    EXPECT_NE(today_request.find("endDate=" + date_text(now - day)), std::string::npos);
    EXPECT_NE(today_request.find("amount=50"), std::string::npos);
    EXPECT_NE(today_request.find("start=0"), std::string::npos);
    EXPECT_EQ(rows(), 1) << "one seeded movement falls on today";

    choose_history();
    EXPECT_TRUE(dialog->GetDlgItem(dlg_account_query::IDC_END_DATE)->IsWindowVisible());
    set_dates(now - 30 * day, now);
    EXPECT_TRUE(query().empty());
    const std::string history_request = flow_requests().back();
    EXPECT_NE(history_request.find("isToday=N"), std::string::npos) << history_request;
    EXPECT_NE(history_request.find("beginDate=" + date_text(now - 30 * day)), std::string::npos);
    // From now minus 30 days to now spans 31 calendar days, and the seed gives one movement per
    // day in that range, hence 31 rows.
    EXPECT_EQ(rows(), 31) << "30 whole days are accepted";
    EXPECT_EQ(dialog->movement_list().GetItemText(0, 0).empty(), false);
    frame_test::save_picture(*dialog, "account_query_history");
    EXPECT_TRUE(controls_enabled());
}

// QRect::right is the last pixel inside the widget, so right() + 1 is the first pixel past it; the
// gap is measured from the mode box in today mode and from the end picker in history mode.
TEST_F(FundFlowQuery, TheQueryButtonStandsTenPixelsRightOfItsAnchor) {
    const auto right_of = [&](int id) {
        return dialog->GetDlgItem(id)->GetQWidget()->geometry().right() + 1;
    };
    const auto button_left = [&] {
        return dialog->GetDlgItem(dlg_account_query::IDC_QUERY)->GetQWidget()->geometry().left();
    };
    EXPECT_EQ(button_left(), right_of(dlg_account_query::IDC_MODE) + 10);
    choose_history();
    EXPECT_EQ(button_left(), right_of(dlg_account_query::IDC_END_DATE) + 10);
}

// A 31-day range is refused with the 0502 text and a reversed range with message 0501; in both
// cases the request count stays unchanged and the controls stay enabled.
TEST_F(FundFlowQuery, RangesTooLongOrReversedSendNothing) {
    choose_history();
    const std::time_t now = std::time(nullptr);
    const std::size_t before = flow_requests().size();
    set_dates(now - 31 * day, now);
    auto boxes = query();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("KPA.0502:时间间隔不得大于30天！"));
    set_dates(now, now - day);
    boxes = query();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("0501"));
    EXPECT_EQ(flow_requests().size(), before);
    EXPECT_TRUE(controls_enabled());
}

TEST_F(FundFlowQuery, AtMostFiftyMovementsAreListedAndRefusalsKeepThem) {
    seed(60);
    choose_history();
    const std::time_t now = std::time(nullptr);
    set_dates(now - 30 * day, now);
    query();
    EXPECT_EQ(rows(), 31);
    set_dates(now - 30 * day, now);
    seed(60);  // 62 movements in the range now
    query();
    // The request asks for amount=50, so 62 movements in range still list only 50 rows.
    EXPECT_EQ(rows(), 50);

    // A refusal shows the server's text with < and > escaped and leaves the 50 rows as they were.
    spoil(qrx::testserver::fault_kind::refuse, "查询<失败>");
    auto boxes = query();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("查询&lt;失败&gt;")) << "the server's text is escaped";
    EXPECT_EQ(rows(), 50);

    spoil(qrx::testserver::fault_kind::no_array);
    // A reply with no array shows no box and also keeps the rows.
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(rows(), 50);

    spoil(qrx::testserver::fault_kind::non_text);
    boxes = query();
    ASSERT_EQ(boxes.size(), 1u) << flow_requests().size() << " rows " << rows();
    EXPECT_EQ(boxes[0].text, as_shown("KPA.0503:资金流水查询数据解析异常！。"));
    EXPECT_EQ(rows(), 50);
    EXPECT_TRUE(session_errors.empty());
}

TEST_F(FundFlowQuery, ATransportFailureNamesTheQueryAndTheError) {
    spoil(qrx::testserver::fault_kind::reset);
    const auto boxes = query();
    ASSERT_EQ(boxes.size(), 1u);
    // The error text is the worker's own; the box holds the name, some error and the mark.
    const std::string text = frame_test::unwrapped(boxes[0].text);
    const std::string name = "KPA.0503:资金流水查询";
    // rfind with position 0 matches only at the start, so this checks that the text begins with
    // the query's name.
    EXPECT_EQ(text.rfind(name, 0), 0u) << text;
    EXPECT_GT(text.size(), name.size() + std::string("。").size()) << "with the error";
    EXPECT_EQ(text.substr(text.size() - std::string("。").size()), "。");
}

TEST_F(FundFlowQuery, ASessionEndClosesTheDialogAndReachesTheFrameOnce) {
    // A session end shows no box, hides the dialog and posts the server's text to the frame once.
    spoil(qrx::testserver::fault_kind::session_9999, "会话超时");
    EXPECT_TRUE(query().empty());
    EXPECT_TRUE(ui_test::serve_until([&] { return !dialog->IsWindowVisible(); }, 5000));
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
}

TEST_F(FundFlowQuery, ADoubleClickSendsOneRequest) {
    const std::size_t before = flow_requests().size();
    // Both clicks land before the wait, yet only one request reaches the server.
    query(true);
    EXPECT_EQ(flow_requests().size(), before + 1);
}

TEST_F(FundFlowQuery, WithTheTradeConnectionDownNothingIsSent) {
    // With the connection down the gate's text is shown and nothing is sent.
    trade_online = false;
    const std::size_t before = flow_requests().size();
    const auto boxes = query();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("KPA.0202:交易服务网络异常！"));
    EXPECT_EQ(flow_requests().size(), before);
    EXPECT_TRUE(controls_enabled());
}

}  // namespace
