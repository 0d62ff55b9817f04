// The fund transfer dialog against the test server: the field checks, the questions, what
// travels (encrypted password, amount, flag, currency, type, the signature a certificate
// customer's transfer carries), refusals and transport failures with their lines in the log
// page, the session's end, closing while a transfer runs, and the account figures it shows.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/core/window_registry.h"
#include "platform/ui/core/wnd_widget.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/settings/dlg_transfer.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/lost_reply.h"
#include "tests/platform/com/signing_answers.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"
#include "tests/settings/transfer_fixture.h"
#include "tools/testserver/wire.h"

namespace {

using settings_test::boxed;
using settings_test::dialog_run;
using settings_test::Transfer;

// Each row fails a field check for both buttons with one box. Empty, "0" and "0.00" amounts share
// 1901, an empty password gets 1902 and a five-digit one 1903. Then, offline, a valid entry gets
// 0203. No fundTransform.do request is made and the dialog stays open.
TEST_F(Transfer, FieldChecksAndTheGateSendNothing) {
    dialog_run run;
    struct row {
        const char *amount, *password, *code;
    } rows[] = {
        {"", "246810", "1901"}, {"0", "246810", "1901"}, {"0.00", "246810", "1901"},
        {"12", "", "1902"},     {"12", "24681", "1903"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.amount) + "/" + r.password);
        for (int button : {dlg_transfer::IDC_TRANSFER_IN, dlg_transfer::IDC_TRANSFER_OUT}) {
            // transfer answers every box with yes by default and returns only the boxes of this
            // click.
            EXPECT_EQ(run.transfer(button, r.amount, r.password),
                      std::vector<std::string>{boxed(error_text(r.code))});
        }
    }
    frame_->set_trade_online(false);
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_IN, "12", "246810"),
              std::vector<std::string>{boxed(error_text("0203"))});
    EXPECT_TRUE(transfers().empty());
    EXPECT_FALSE(run.ended);
}

TEST_F(Transfer, InSendsTheEncryptedPasswordAndTheRewrittenAmount) {
    dialog_run run;
    // The dialog opens filled from the logged-in session, on the CNY side.
    EXPECT_EQ(run.item(dlg_transfer::IDC_CUSTOMER_NO), "8880001");
    EXPECT_EQ(run.item(dlg_transfer::IDC_CURRENCY), "CNY");
    // "12.3" comes back as "12.30" in the question and on the wire, and the success box 1910
    // follows.
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "12.3", "246810");
    EXPECT_EQ(boxes, (std::vector<std::string>{boxed(prefixed_text_with("1905", "12.30")),
                                               boxed(error_text("1910"))}));
    const auto sent = transfers();
    ASSERT_EQ(sent.size(), 1u);
    // The password travels encrypted with the trade key. decrypt gives "(not a block)" whenever
    // decrypt_single yields no value.
    EXPECT_EQ(decrypt(sent[0].at("PWD")), "246810");
    EXPECT_EQ(sent[0].at("amount"), "12.30");
    EXPECT_EQ(sent[0].at("flag"), "C");
    EXPECT_EQ(sent[0].at("currency"), "CNY");
    EXPECT_EQ(sent[0].at("type"), "1");
    // Empty here because this customer does not sign; the certificate test below expects it
    // filled.
    EXPECT_EQ(sent[0].at("accountIdE"), "");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"log 1 人民币产品转入12.30元成功！"});
    // A success empties both fields and enables 转入 again for the next transfer.
    EXPECT_EQ(run.item(dlg_transfer::IDC_AMOUNT), "");
    EXPECT_EQ(run.item(dlg_transfer::IDC_PASSWORD), "");
    EXPECT_EQ(run.dlg->GetWindowText(), "个人客户转账");
    EXPECT_TRUE(run.dlg->GetDlgItem(dlg_transfer::IDC_TRANSFER_IN)->IsWindowEnabled());
}

// While the frame refuses to let a road send (the session ends or the client closes), a
// confirmed transfer sends nothing, shows nothing after its question, logs no outcome and ends
// the dialog; the client's log says why. Once the frame lets roads send again, the same
// transfer goes.
TEST_F(Transfer, ATransferTheFrameRefusesSendsNothingAndEndsTheDialogUntilSendingIsLetAgain) {
    const std::string question = boxed(prefixed_text_with("1905", "12.30"));
    frame_test::send_switch sending(false);
    {
        dialog_run run;
        EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_IN, "12.3", "246810"),
                  std::vector<std::string>{question});
        // The refused transfer ends the dialog by itself, so the destructor has nothing to cancel.
        EXPECT_TRUE(ui_test::serve_until([&] { return run.ended.load(); }));
    }
    EXPECT_TRUE(transfers().empty());
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(sending.refusals("个人客户转账"), 1u);

    sending.allowed = true;
    dialog_run run;
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_IN, "12.3", "246810"),
              (std::vector<std::string>{question, boxed(error_text("1910"))}));
    EXPECT_EQ(transfers().size(), 1u);
    EXPECT_EQ(log_lines(), std::vector<std::string>{"log 1 人民币产品转入12.30元成功！"});
    EXPECT_FALSE(run.ended);
    // Still one refusal: the allowed transfer added none.
    EXPECT_EQ(sending.refusals("个人客户转账"), 1u);
}

TEST_F(Transfer, OutAsksTwiceAndNoToEitherSendsNothing) {
    dialog_run run;
    const std::string first = boxed(prefixed_text_with("1908", "1.00"));
    const std::string second = boxed(prefixed_text_with("1909", "1.00"));
    // The answers are used in order, then yes. No to the first question stops after one box, and
    // yes then No stops after the second.
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_OUT, "1", "246810", {ui::IDNO}),
              std::vector<std::string>{first});
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_OUT, "1", "246810", {ui::IDYES, ui::IDNO}),
              (std::vector<std::string>{first, second}));
    EXPECT_TRUE(transfers().empty());
    // Only with yes to both questions does the transfer go, with type 2 for out.
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_OUT, "1", "246810"),
              (std::vector<std::string>{first, second, boxed(error_text("1910"))}));
    const auto sent = transfers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("type"), "2");
}

TEST_F(Transfer, TheUsdExchangeSideTravelsWithK) {
    dialog_run run;
    // Index 1 of the product and exchange lists gives the USD side with flag K, and the labels
    // follow the choice.
    run.select(dlg_transfer::IDC_PRODUCT, 1);
    run.select(dlg_transfer::IDC_CASH_EXCHANGE, 1);
    EXPECT_EQ(run.item(dlg_transfer::IDC_STATUS_LABEL), "汇户状态：");
    EXPECT_EQ(run.item(dlg_transfer::IDC_BALANCE_LABEL), "交易账户余额(现汇)：");
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "5", "246810");
    ASSERT_FALSE(boxes.empty());
    // The question's two %s are filled in order: the exchange side's character first, then the
    // amount "5.00".
    std::string question = error_text("1904");
    question.replace(question.find("%s"), 2, "汇");
    question.replace(question.find("%s"), 2, "5.00");
    EXPECT_EQ(boxes[0], boxed(question));
    const auto sent = transfers();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("flag"), "K");
    EXPECT_EQ(sent[0].at("currency"), "USD");
}

TEST_F(Transfer, RefusalsAndTransportFailuresAreShown) {
    dialog_run run;
    // The refusal's text contains markup. The box shows it escaped, while the log line at the end
    // keeps it as sent.
    server().faults().set("fundTransform.do",
                          {qrx::testserver::fault_kind::refuse, "<b>暂停</b>", {}, {}, 1});
    EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810"),
              (std::vector<std::string>{boxed(prefixed_text_with("1905", "1.00")),
                                        boxed("&lt;b&gt;暂停&lt;/b&gt;")}));
    // A refusal empties the password but leaves the dialog open for another try.
    EXPECT_EQ(run.item(dlg_transfer::IDC_PASSWORD), "");
    // A reset connection after sending gives box 1911 with the transport's text and the request to
    // check later.
    server().faults().set("fundTransform.do", {qrx::testserver::fault_kind::reset, "", {}, {}, 1});
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].find("KPA.1911:"), std::string::npos) << boxes[1];
    EXPECT_NE(frame_test::unwrapped(boxes[1]).find("请稍后查询！"), std::string::npos) << boxes[1];
    // The request had gone: the transfer may have been made, so it is not offered again.
    run.answer_until([&] { return run.ended.load(); }, {});
    EXPECT_TRUE(run.ended);
    // A failure line for each: the refusal's text, then the transport's.
    const std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "log 0 人民币产品转入1.00元(<b>暂停</b>请稍后查询)");
    EXPECT_EQ(lines[1].rfind("log 0 人民币产品转入1.00元", 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("，请稍后查询！")) << lines[1];
}

// A success's info is never read, whatever it is; a refusal that names no reason says so in
// the client's own words instead of showing an empty box.
TEST_F(Transfer, ASuccessWhoseInfoIsNoTextStandsAndARefusalWithoutReasonSaysSo) {
    using qrx::testserver::fault;
    using qrx::testserver::fault_kind;
    struct reply_case {
        const char* name;
        fault reply;
        std::string box;
        std::string line;
    };
    const std::string no_reason = "服务器未说明原因！";
    // A success whose info is a number or an object still gets 1910 and a success line. An empty
    // or missing reason puts no_reason in the box and inside the log line.
    const reply_case cases[] = {
        {"a success whose info is a number",
         fault{fault_kind::replaced_body, R"({"jsontype":"1","jsoninfo":5})", {}, {}, 1},
         error_text("1910"), "log 1 人民币产品转入1.00元成功！"},
        {"a success whose info is an object",
         fault{fault_kind::replaced_body, R"({"jsontype":"1","jsoninfo":{"a":"b"}})", {}, {}, 1},
         error_text("1910"), "log 1 人民币产品转入1.00元成功！"},
        {"a refusal with an empty reason",
         fault{fault_kind::replaced_body, R"({"jsontype":"0","jsoninfo":""})", {}, {}, 1},
         no_reason, "log 0 人民币产品转入1.00元(" + no_reason + "请稍后查询)"},
        {"a refusal without a reason",
         fault{fault_kind::replaced_body, R"({"jsontype":"0"})", {}, {}, 1}, no_reason,
         "log 0 人民币产品转入1.00元(" + no_reason + "请稍后查询)"},
    };
    // Each case gets a cleared log page and a fresh dialog, so log_lines holds that case's line
    // only. The dialog_run's destructor closes the dialog at the end of each pass.
    for (const reply_case& c : cases) {
        page_doubles::log().clear();
        server().faults().set("fundTransform.do", c.reply);
        dialog_run run;
        EXPECT_EQ(
            run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810"),
            (std::vector<std::string>{boxed(prefixed_text_with("1905", "1.00")), boxed(c.box)}))
            << c.name;
        EXPECT_EQ(log_lines(), std::vector<std::string>{c.line}) << c.name;
        EXPECT_FALSE(run.ended) << c.name;
    }
}

TEST_F(Transfer, ACertificateCustomersTransferCarriesASignatureTheServerAccepts) {
    // The fixture customer as one who signs, with the certificates in the user's folder.
    const std::string identity = "CN=8880001,O=qrx test customers";
    // The server and the session are both set to mode 3, with the selector naming the fixture
    // customer's certificate.
    server().trade().set_login_demands("8880001", "", "", "3");
    get_session_account_info().verify_mode = "3";
    get_session_account_info().cert_selector = identity;
    // The customer certificate files are copied into the certs folder under the user's config
    // root.
    const std::filesystem::path certs = folders_.root() / "config" / "qrx" / "certs";
    create_private_directories(certs);
    for (const auto& [customer, file] : server().pki().customer_cert_files) {
        std::filesystem::copy_file(file, certs / file.filename());
    }
    dialog_run run;
    // The signing control's dialogs are answered with the customer passphrase, and exactly one
    // prompt is expected.
    run.signing = signing_test::answers{true, -1, server().pki().customer_cert_passphrase};
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "12.3", "246810");
    // Set back to "2" right after the transfer, before the ASSERT below can end the test early.
    get_session_account_info().verify_mode = "2";
    EXPECT_EQ(boxes, (std::vector<std::string>{boxed(prefixed_text_with("1905", "12.30")),
                                               boxed(error_text("1910"))}));
    EXPECT_EQ(run.signing_seen.prompts, 1);
    const auto sent = transfers();
    ASSERT_EQ(sent.size(), 1u);
    // The signature travels as accountIdE, which the plain transfer sends empty.
    EXPECT_FALSE(sent[0].at("accountIdE").empty());
    EXPECT_EQ(sent[0].at("amount"), "12.30");
}

TEST_F(Transfer, SigningErrorsSendNothing) {
    get_session_account_info().verify_mode = "3";
    // A selector that names no certificate gives two boxes, the question and the signing error,
    // and no request.
    get_session_account_info().cert_selector = "no such certificate";
    dialog_run run;
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(transfers().empty());
    get_session_account_info().verify_mode = "2";
}

TEST_F(Transfer, TheSessionsEndClosesTheDialogAndTheFrameShowsItOnce) {
    // A frame window whose session does not start here; its restart of the client is recorded.
    std::atomic<int> restarts{0};
    main_frame_options options;
    // An hour's delay keeps this frame's session from starting during the test, and start_process
    // counts restarts instead of starting a process.
    options.start_session_delay_ms = 3600000;
    options.start_process = [&](const std::string&, const std::optional<std::string>&) {
        ++restarts;
        platform::start_result started;
        started.pid = 1;  // as if started
        return started;
    };
    frame_.reset();
    frame_ = std::make_unique<CMainFrame>(options);
    ASSERT_TRUE(frame_->LoadFrame(CMainFrame::IDR_MAINFRAME, ui::WS_OVERLAPPEDWINDOW));
    frame_->set_trade_online(true);

    dialog_run run;
    // The fault ends the session with the server's text "异地登录".
    server().faults().set("fundTransform.do",
                          {qrx::testserver::fault_kind::session_9998, "异地登录", {}, {}, 1});
    std::vector<std::string> boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810");
    // More boxes can come after the transfer's own, so answering continues until the dialog has
    // ended and the frame has restarted the client. Both lists together must hold the server's
    // text once.
    const std::vector<std::string> after =
        run.answer_until([&] { return run.ended.load() && restarts.load() > 0; }, {});
    boxes.insert(boxes.end(), after.begin(), after.end());
    EXPECT_EQ(boxes, (std::vector<std::string>{boxed(prefixed_text_with("1905", "1.00")),
                                               boxed("异地登录")}));
    EXPECT_EQ(restarts.load(), 1);
    // The session's end writes no transfer line to the log page.
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(Transfer, ClosingWhileWorkingIsRefused) {
    dialog_run run;
    server().faults().set(
        "fundTransform.do",
        {qrx::testserver::fault_kind::delay, "", std::chrono::milliseconds(600), {}, 1});
    run.dlg->GetDlgItem(dlg_transfer::IDC_AMOUNT)->SetWindowText("1");
    run.dlg->GetDlgItem(dlg_transfer::IDC_PASSWORD)->SetWindowText("246810");
    // The click is posted to the event loop, so answer_until can answer the question while it
    // waits for busy.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(run.dlg->GetDlgItem(dlg_transfer::IDC_TRANSFER_IN)->GetQWidget(),
                          Qt::LeftButton);
    });
    run.answer_until([&] { return run.dlg->busy.load(); }, {});
    // WM_CLOSE arrives while the worker waits out the 600 ms delay.
    run.dlg->PostMessage(ui::WM_CLOSE);
    // Boxes answered so far, so the next wait ends at the first box the close raises, which must
    // be 1912.
    const std::size_t before = run.answered();
    const auto while_busy = run.answer_until([&] { return run.answered() > before; }, {});
    ASSERT_FALSE(while_busy.empty());
    EXPECT_EQ(while_busy[0], boxed(error_text("1912")));
    run.answer_until([&] { return !run.working(); }, {});
    // After the worker finishes, the dialog is still open.
    EXPECT_FALSE(run.ended);
}

// The server made the transfer and held its reply past the client's deadline: the transport's
// own text (read before the funds refresh runs its own exchange), and the dialog ends.
TEST_F(Transfer, AHeldReplyShowsTheTransportsTextAndEndsTheDialog) {
    dialog_run run;
    // A 600 ms deadline against a 3000 ms server delay makes the client give up while the server
    // still makes the transfer. The 60 s deadline comes back right after.
    get_simple_txn_adapter().set_deadline(std::chrono::milliseconds(600));
    server().faults().set(
        "fundTransform.do",
        {qrx::testserver::fault_kind::delay, "", std::chrono::milliseconds(3000), {}, 1});
    const auto boxes = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810");
    get_simple_txn_adapter().set_deadline(std::chrono::seconds(60));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], boxed(error_text("1911") + "网络连接超时，请稍后查询！"));
    run.answer_until([&] { return run.ended.load(); }, {});
    EXPECT_TRUE(run.ended);
    // The server counted the transfer, so the dialog ends rather than offering it again.
    EXPECT_EQ(transfers().size(), 1u);
    EXPECT_EQ(log_lines(),
              std::vector<std::string>{"log 0 人民币产品转入1.00元网络连接超时，请稍后查询！"});
}

// A transfer the server made whose reply was lost or is no answer: 转入 pressed as often as
// the user can through the loss sends it once; the transport's text and its log line come,
// the dialog ends and the account figures are asked for again. A transfer's success names
// nothing, so an empty object stands as one.
TEST_F(Transfer, ALostReplyIsSentOnceShowsItsTextEndsTheDialogAndAsksForTheFunds) {
    // A short client deadline covers every case. Counts are taken before each case because
    // requests add up on the one server across cases.
    const orders_test::short_client_deadline deadline;
    for (const orders_test::lost_reply& c : orders_test::lost_replies()) {
        page_doubles::log().clear();
        server().faults().set("fundTransform.do", c.fault);
        const std::size_t before = transfers().size();
        const std::size_t funds_before = requests_to("queryAccountInfo.do");
        dialog_run run;
        // These cases go through one click, like a normal success.
        if (c.names_nothing) {
            EXPECT_EQ(run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810"),
                      (std::vector<std::string>{boxed(prefixed_text_with("1905", "1.00")),
                                                boxed(error_text("1910"))}))
                << c.name;
            EXPECT_EQ(log_lines(), std::vector<std::string>{"log 1 人民币产品转入1.00元成功！"});
        } else {
            // Other losses are pressed through repeatedly, with emptied fields refilled, until the
            // dialog ends. Still only one question and one failure box are shown.
            EXPECT_EQ(
                run.press_until_ended(dlg_transfer::IDC_TRANSFER_IN, "1", "246810"),
                (std::vector<std::string>{boxed(prefixed_text_with("1905", "1.00")),
                                          boxed(error_text("1911") + c.error + "，请稍后查询！")}))
                << c.name;
            EXPECT_EQ(log_lines(), std::vector<std::string>{"log 0 人民币产品转入1.00元" + c.error +
                                                            "，请稍后查询！"})
                << c.name;
        }
        // However often 转入 was pressed, exactly one more transfer reached the server, and the
        // funds were asked for again.
        EXPECT_EQ(transfers().size(), before + 1) << c.name;
        EXPECT_GT(requests_to("queryAccountInfo.do"), funds_before) << c.name;
    }
}

TEST_F(Transfer, AMissingRecordShowsDashes) {
    fund_record_map only_cny;
    // Only the CNY record is kept under its key. A missing one becomes an empty record.
    only_cny["CNY"] = get_session_account_info().funds.find("CNY").value_or(account_fund_record{});
    get_session_account_info().funds.replace(only_cny);
    frame_->set_trade_online(false);
    dialog_run run;
    // Index 1 is the side left without a record, so its six figures show "--" while the exchange
    // list stays enabled.
    run.select(dlg_transfer::IDC_PRODUCT, 1);
    for (int id :
         {dlg_transfer::IDC_FUND_CUSTOMER_NO, dlg_transfer::IDC_CURRENCY, dlg_transfer::IDC_STATUS,
          dlg_transfer::IDC_BALANCE, dlg_transfer::IDC_TRANSFERABLE, dlg_transfer::IDC_INTEREST}) {
        EXPECT_EQ(run.item(id), "--") << id;
    }
    EXPECT_TRUE(run.dlg->GetDlgItem(dlg_transfer::IDC_CASH_EXCHANGE)->IsWindowEnabled());
    // A picture of the dialog is saved in the working directory's pictures folder.
    const std::filesystem::path pictures = std::filesystem::current_path() / "pictures";
    std::filesystem::create_directories(pictures);
    run.dlg->GetQWidget()->grab().toImage().save(
        QString::fromStdString((pictures / "transfer_dialog.png").string()));
}

}  // namespace
