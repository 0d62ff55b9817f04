// The password change: the rules of new passwords, what follows a change and what leaving
// does, and the dialog against the test server (fields, refusals, transport failures, the
// demanded change of the first login, the close box while a change runs).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/core/wnd_widget.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/dlg_modify_pwd.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/modify_pwd_rules.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"
#include "tests/support/recorded_log.h"
#include "tools/testserver/wire.h"

namespace {

using qrx::integration::customer_login;

std::string boxed(const std::string& s) { return wrap_message_text(s); }

// ---- the rules alone ----

TEST(ModifyPwdRules, NewPasswords) {
    struct row {
        int kind;
        const char *old_pwd, *new_pwd, *confirm, *code;  // code null: accepted
    } rows[] = {
        {0, "a1234567", "ab123456", "ab123456", nullptr},
        {0, "a1234567", "Zz000000", "Zz000000", nullptr},
        {0, "a1234567", "1abcdefg", "1abcdefg", "0304"},  // a digit first
        {0, "a1234567", "abcdefgh", "abcdefgh", "0304"},  // no digit
        {0, "a1234567", "abc_1234", "abc_1234", "0304"},  // an underscore
        {0, "a1234567", "abc1234", "abc1234", "0304"},    // seven characters
        {1, "135790", "123456", "123456", nullptr},
        {1, "135790", "12345", "12345", "0305"},    // five digits
        {1, "135790", "12a456", "12a456", "0306"},  // a letter among six
        {0, "", "ab123456", "ab123456", "0301"},
        {1, "135790", "", "123456", "0301"},
        {0, "a1234567", "ab123456", "", "0301"},
        {0, "a1234567", "ab123456", "ab123457", "0302"},
        {1, "135790", "12345", "123456", "0302"},  // the mismatch is told first
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.new_pwd) + " / " + r.confirm + " kind " +
                     std::to_string(r.kind));
        const char* code = check_new_password(r.kind, r.old_pwd, r.new_pwd, r.confirm);
        EXPECT_EQ(code == nullptr ? std::string("-") : std::string(code),
                  r.code == nullptr ? std::string("-") : std::string(r.code));
    }
}

TEST(ModifyPwdRules, WhatFollowsASuccessfulChange) {
    struct row {
        bool from_login;
        int changed;
        bool has_comm;
        const char* message;
        bool question;
        int select;
        bool done;
    } rows[] = {
        // from the login
        {true, 3, true, nullptr, false, -1, true},
        {true, 1, true, "0307", false, 1, false},
        {true, 1, false, nullptr, false, -1, true},
        {true, 2, true, "0308", false, 0, false},
        {true, 2, false, "0308", false, 0, false},
        // from the menu
        {false, 3, true, nullptr, false, -1, true},
        {false, 1, true, "0311", true, 1, false},
        {false, 1, false, nullptr, false, -1, true},
        {false, 2, true, "0310", true, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from_login) + " changed " + std::to_string(r.changed) +
                     " comm " + std::to_string(r.has_comm));
        const after_change next = follow_up(r.from_login, r.changed, r.has_comm);
        EXPECT_EQ(next.message == nullptr ? "-" : std::string(next.message),
                  r.message == nullptr ? "-" : std::string(r.message));
        EXPECT_EQ(next.question, r.question);
        EXPECT_EQ(next.select, r.select);
        EXPECT_EQ(next.done, r.done);
    }
}

TEST(ModifyPwdRules, Leaving) {
    struct row {
        bool from_login;
        int changed;
        bool has_comm;
        const char* question;
        int select_on_yes;
        int result;
    } rows[] = {
        {true, 3, true, nullptr, -1, ui::IDCANCEL},  {true, 0, true, "0312", -1, ui::IDCANCEL},
        {true, 0, false, "0312", -1, ui::IDCANCEL},  {true, 1, true, "0313", 1, ui::IDCANCEL},
        {true, 1, false, nullptr, -1, ui::IDCANCEL}, {true, 2, true, "0314", 0, ui::IDCANCEL},
        {false, 0, true, nullptr, -1, ui::IDCANCEL}, {false, 1, true, nullptr, -1, ui::IDOK},
        {false, 2, true, nullptr, -1, ui::IDOK},     {false, 3, false, nullptr, -1, ui::IDOK},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from_login) + " changed " + std::to_string(r.changed) +
                     " comm " + std::to_string(r.has_comm));
        const leave_rule rule = leave(r.from_login, r.changed, r.has_comm);
        EXPECT_EQ(rule.question == nullptr ? "-" : std::string(rule.question),
                  r.question == nullptr ? "-" : std::string(r.question));
        EXPECT_EQ(rule.select_on_yes, r.select_on_yes);
        EXPECT_EQ(rule.result, r.result);
    }
}

// ---- the dialog against the test server ----

// The dialog run modally from a thread of its own, driven from here as a user would.
class dialog_run {
public:
    dialog_run(bool from_login, int due_kind) {
        dlg.from_login = from_login;
        dlg.set(due_kind);
        runner_ = std::thread([this] {
            result = dlg.DoModal();
            ended = true;
        });
        EXPECT_TRUE(ui_test::serve_until(
            [this] { return dlg.GetQWidget() != nullptr && dlg.GetQWidget()->isVisible(); }));
    }
    ~dialog_run() {
        if (!ended && dlg.GetSafeHwnd() != 0) {
            dlg.EndDialog(ui::IDCANCEL);
        }
        EXPECT_TRUE(ui_test::serve_until([this] { return ended.load() && !dlg.is_working(); }));
        runner_.join();
    }

    // Types the three texts and clicks OK; answers the boxes the attempt shows with
    // `answers` in order (IDOK is Yes; IDOK once they run out); the boxes' texts once the
    // worker has returned.
    std::vector<std::string> attempt(const std::string& old_pwd, const std::string& new_pwd,
                                     const std::string& confirm, std::vector<int> answers = {}) {
        type(old_pwd, new_pwd, confirm);
        click(ui::IDOK);
        return answer_until([this] { return !dlg.is_working(); }, std::move(answers));
    }

    // Clicks Cancel (its box runs a loop of its own on this thread) and answers the boxes.
    std::vector<std::string> cancel(std::vector<int> answers = {}) {
        std::atomic<bool> clicked{false};
        QTimer::singleShot(0, [&] {
            click(ui::IDCANCEL);
            clicked = true;
        });
        return answer_until([&] { return clicked.load(); }, std::move(answers));
    }

    void type(const std::string& old_pwd, const std::string& new_pwd, const std::string& confirm) {
        dlg.GetDlgItem(dlg_modify_pwd::IDC_OLD_PWD)->SetWindowText(old_pwd);
        dlg.GetDlgItem(dlg_modify_pwd::IDC_NEW_PWD)->SetWindowText(new_pwd);
        dlg.GetDlgItem(dlg_modify_pwd::IDC_CONFIRM_PWD)->SetWindowText(confirm);
    }
    void click(int id) { QTest::mouseClick(dlg.GetDlgItem(id)->GetQWidget(), Qt::LeftButton); }
    // Chooses the communication password as a user does, with the arrow key.
    void choose_comm_password() {
        QWidget* combo = dlg.GetDlgItem(dlg_modify_pwd::IDC_KIND)->GetQWidget();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
    }

    // Serves until `done`, answering each box that shows meanwhile, also inside the loop of
    // a box that this thread runs.
    std::vector<std::string> answer_until(const std::function<bool()>& done,
                                          std::vector<int> answers) {
        std::vector<std::string> seen;
        std::size_t next = 0;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (CMsgDlg* box = ui_test::visible_dialog<CMsgDlg>(answered_)) {
                answered_.insert(box->GetSafeHwnd());
                seen.push_back(box->GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
                box->EndDialog(next < answers.size() ? answers[next++] : ui::IDOK);
            }
        });
        answering.start(5);
        EXPECT_TRUE(ui_test::serve_until(done, 20000));
        answering.stop();
        return seen;
    }

    std::size_t answered() const { return answered_.size(); }
    int kind() const {
        return static_cast<ui::CComboBox*>(dlg.GetDlgItem(dlg_modify_pwd::IDC_KIND))->GetCurSel();
    }
    int kinds() const {
        return static_cast<ui::CComboBox*>(dlg.GetDlgItem(dlg_modify_pwd::IDC_KIND))->GetCount();
    }
    std::string rule() const { return dlg.GetDlgItem(dlg_modify_pwd::IDC_RULE)->GetWindowText(); }
    bool fields_empty() const {
        for (int id : {dlg_modify_pwd::IDC_OLD_PWD, dlg_modify_pwd::IDC_NEW_PWD,
                       dlg_modify_pwd::IDC_CONFIRM_PWD}) {
            if (!dlg.GetDlgItem(id)->GetWindowText().empty()) {
                return false;
            }
        }
        return true;
    }
    // How many of the combo box, the three fields, OK and Cancel take input.
    int enabled_controls() const {
        int enabled = 0;
        for (int id :
             {dlg_modify_pwd::IDC_KIND, dlg_modify_pwd::IDC_OLD_PWD, dlg_modify_pwd::IDC_NEW_PWD,
              dlg_modify_pwd::IDC_CONFIRM_PWD, ui::IDOK, ui::IDCANCEL}) {
            enabled += dlg.GetDlgItem(id)->IsWindowEnabled() ? 1 : 0;
        }
        return enabled;
    }
    bool controls_enabled() const { return enabled_controls() == 6; }
    bool wait_end() {
        return ui_test::serve_until([this] { return ended.load(); });
    }

    dlg_modify_pwd dlg;
    std::atomic<bool> ended{false};
    ui::INT_PTR result = 0;

private:
    std::thread runner_;
    std::set<ui::HWND> answered_;
};

const std::string BUSY_TEXT = "请稍等，正在修改密码中...！";

class ModifyPwd : public qrx::integration::integration_session {
protected:
    // The fields of each request the server received for op ("changePasssword.do").
    std::vector<qrx::testserver::query_fields> requests_of(const std::string& op) {
        std::vector<qrx::testserver::query_fields> out;
        for (const std::string& target : request_targets()) {
            const auto question = target.find('?');
            if (target.substr(0, question).ends_with("/" + op)) {
                out.push_back(qrx::testserver::parse_query(target.substr(question + 1)).value());
            }
        }
        return out;
    }
    std::string decrypt(const std::string& hex) {
        return server().trade().key().decrypt_pair(hex).value_or("(not a block)");
    }
    std::size_t change_requests() {
        return requests_of("changePasssword.do").size() +
               requests_of("changeCommPasssword.do").size();
    }
    // The fixture's first customer logged in; the session record says verify_mode.
    void log_in_first(const std::string& verify_mode = "2") {
        log_in();
        get_session_account_info().verify_mode = verify_mode;
    }

    // A main frame whose trade connection is up: the menu's change passes its gate.
    void SetUp() override {
        integration_session::SetUp();
        frame_ = std::make_unique<CMainFrame>();
        frame_->set_trade_online(true);
    }
    void TearDown() override {
        frame_.reset();
        integration_session::TearDown();
    }

    std::unique_ptr<CMainFrame> frame_;
};

TEST_F(ModifyPwd, TheMenusChangeNeedsTheTradeConnection) {
    ASSERT_NO_FATAL_FAILURE(log_in_first());
    dialog_run run(false, 0);
    frame_->set_trade_online(false);
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456"),
              std::vector<std::string>{boxed(error_text("0203"))});
    frame_.reset();
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456"),
              std::vector<std::string>{boxed("系统异常信息")});
    EXPECT_TRUE(run.fields_empty());
    EXPECT_EQ(change_requests(), 0u);
}

TEST_F(ModifyPwd, RefusedTextsGiveTheirMessageAndNothingReachesTheServer) {
    ASSERT_NO_FATAL_FAILURE(log_in_first());
    dialog_run run(false, 0);
    EXPECT_EQ(run.kinds(), 2);
    EXPECT_EQ(run.rule(), "首位须字母，长度须8位，必须字母和数字组合");
    struct row {
        const char *old_pwd, *new_pwd, *confirm, *code;
    };
    const row login_rows[] = {
        {"11112222", "1abcdefg", "1abcdefg", "0304"}, {"11112222", "abcdefgh", "abcdefgh", "0304"},
        {"11112222", "abc_1234", "abc_1234", "0304"}, {"11112222", "abc1234", "abc1234", "0304"},
        {"", "ab123456", "ab123456", "0301"},         {"11112222", "ab123456", "ab123457", "0302"},
    };
    const row comm_rows[] = {
        {"135790", "12345", "12345", "0305"},
        {"135790", "12a456", "12a456", "0306"},
        {"135790", "123456", "", "0301"},
    };
    auto check = [&](const row& r) {
        SCOPED_TRACE(std::string(r.new_pwd) + " " + r.code);
        EXPECT_EQ(run.attempt(r.old_pwd, r.new_pwd, r.confirm),
                  std::vector<std::string>{boxed(error_text(r.code))});
        EXPECT_TRUE(run.fields_empty());
        EXPECT_TRUE(run.controls_enabled());
    };
    for (const row& r : login_rows) {
        check(r);
    }
    run.choose_comm_password();
    EXPECT_EQ(run.kind(), 1);
    EXPECT_EQ(run.rule(), "          长度须6位，只允许数字       ");
    for (const row& r : comm_rows) {
        check(r);
    }
    EXPECT_EQ(change_requests(), 0u);
    EXPECT_FALSE(run.ended);
}

TEST_F(ModifyPwd, BothKindsTravelEncryptedFromTheMenuAndEndWithOk) {
    ASSERT_NO_FATAL_FAILURE(log_in_first());
    dialog_run run(false, 0);
    // The login password: the question whether the communication password follows; Yes.
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456", {ui::IDOK}),
              std::vector<std::string>{boxed(error_text("0311"))});
    EXPECT_TRUE(run.fields_empty());
    EXPECT_TRUE(run.controls_enabled());
    EXPECT_EQ(run.kind(), 1);
    EXPECT_EQ(run.rule(), "          长度须6位，只允许数字       ");
    // The communication password: both are done, the dialog ends with IDOK.
    EXPECT_TRUE(run.attempt("135790", "246802", "246802").empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);

    const auto login = requests_of("changePasssword.do");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].at("accountId"), "8880001");
    EXPECT_EQ(login[0].at("loginId"), "6600001");
    EXPECT_EQ(decrypt(login[0].at("newPWD")), "ab123456");
    EXPECT_EQ(decrypt(login[0].at("oldPWD")), "11112222");
    EXPECT_EQ(login[0].size(), 4u);
    const auto comm = requests_of("changeCommPasssword.do");
    ASSERT_EQ(comm.size(), 1u);
    EXPECT_EQ(comm[0].at("loginId"), "6600001");
    EXPECT_EQ(decrypt(comm[0].at("newCommPwd")), "246802");
    EXPECT_EQ(decrypt(comm[0].at("oldCommPwd")), "135790");
    EXPECT_EQ(comm[0].size(), 4u);
}

TEST_F(ModifyPwd, RefusalsShowTheServersTextAndTransportFailuresTheirOwn) {
    ASSERT_NO_FATAL_FAILURE(log_in_first());
    dialog_run run(false, 0);
    EXPECT_EQ(run.attempt("00000000", "ab123456", "ab123456"),
              std::vector<std::string>{boxed("原密码错误")});
    EXPECT_TRUE(run.fields_empty());
    EXPECT_TRUE(run.controls_enabled());

    // The server's text is plain text inside the box's markup.
    server().faults().set("changePasssword.do",
                          {qrx::testserver::fault_kind::refuse, "<b>暂停</b>", {}, {}, 1});
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456"),
              std::vector<std::string>{boxed("&lt;b&gt;暂停&lt;/b&gt;")});

    server().faults().set("changePasssword.do",
                          {qrx::testserver::fault_kind::reset, "", {}, {}, 1});
    const auto boxes = run.attempt("11112222", "ab123456", "ab123456");
    ASSERT_EQ(boxes.size(), 1u);
    const std::string shown = boxes[0];
    EXPECT_NE(shown.find("KPA.0315:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("请稍后查询！"), std::string::npos) << shown;
    EXPECT_TRUE(run.fields_empty());
    EXPECT_TRUE(run.controls_enabled());
    EXPECT_FALSE(run.ended);
    EXPECT_EQ(run.dlg.changed.load(), 0);
    // Nothing changed: Cancel from the menu is IDCANCEL.
    EXPECT_TRUE(run.cancel().empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDCANCEL);
}

// Every change sent is logged with its outcome, as the other roads log theirs, and no password
// is ever written: the server's refusal, a transport failure and the success.
TEST_F(ModifyPwd, EveryChangeSentLogsItsOutcomeAndNoPassword) {
    ASSERT_NO_FATAL_FAILURE(log_in_first("1"));
    const recorded_log log;
    dialog_run run(false, 0);
    EXPECT_EQ(run.attempt("00000000", "ab123456", "ab123456"),
              std::vector<std::string>{boxed("原密码错误")});
    server().faults().set("changePasssword.do",
                          {qrx::testserver::fault_kind::reset, "", {}, {}, 1});
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456").size(), 1u);
    EXPECT_TRUE(run.attempt("11112222", "ab123456", "ab123456").empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);

    std::vector<std::string> outcomes;
    for (const std::string& line : log.lines()) {
        for (const char* password : {"00000000", "11112222", "ab123456"}) {
            EXPECT_EQ(line.find(password), std::string::npos) << line;
        }
        if (line.rfind("登录密码修改", 0) == 0) {
            outcomes.push_back(line);
        }
    }
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0], "登录密码修改（原密码错误）");
    EXPECT_EQ(outcomes[1].rfind("登录密码修改（", 0), 0u) << outcomes[1];
    EXPECT_TRUE(outcomes[1].ends_with("，请稍后查询！）")) << outcomes[1];
    EXPECT_EQ(outcomes[2], "登录密码修改成功！");
}

// While the frame refuses to let a road send (the session ends or the client closes), a change
// from the menu or from the login sends nothing, shows no box and ends the dialog cancelled;
// the client's log says why. Once the frame lets roads send again, the change goes.
TEST_F(ModifyPwd, AChangeTheFrameRefusesSendsNothingAndEndsCancelledUntilSendingIsLetAgain) {
    ASSERT_NO_FATAL_FAILURE(log_in_first("1"));
    struct change_case {
        const char* name;
        bool from_login;
        bool allowed;
        ui::INT_PTR result;
        std::size_t sent;     // the changes the server has received after it
        std::size_t refused;  // the refusals logged after it
    };
    const change_case cases[] = {
        {"refused from the menu", false, false, ui::IDCANCEL, 0, 1},
        {"refused from the login", true, false, ui::IDCANCEL, 0, 2},
        {"let again, from the menu", false, true, ui::IDOK, 1, 2},
    };
    frame_test::send_switch sending(false);
    for (const change_case& c : cases) {
        SCOPED_TRACE(c.name);
        sending.allowed = c.allowed;
        dialog_run run(c.from_login, 1);
        EXPECT_TRUE(run.attempt("11112222", "ab123456", "ab123456").empty());
        ASSERT_TRUE(run.wait_end());
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(change_requests(), c.sent);
        EXPECT_EQ(sending.refusals("登录密码修改"), c.refused);
    }
}

TEST_F(ModifyPwd, TheDemandedChangeOfTheFirstLoginSendsTheLoginNumberAlone) {
    const customer_login second{"8880002", "33334444", "975310"};
    ASSERT_FALSE(fetch_picture().empty());
    fetch_public_key();
    Json::Value login;
    ASSERT_TRUE(send_login(second, current_code(), login));
    ASSERT_FALSE(qrx::integration::text_of(login, "MMXG").empty());
    // What the login keeps of a reply that demands a change.
    session_account_info& s = get_session_account_info();
    s.login_no = qrx::integration::text_of(login, "DLHM");
    s.login_check_type = "2";
    s.verify_mode = qrx::integration::text_of(login, "YZFS");

    dialog_run run(true, 1);
    EXPECT_EQ(run.kinds(), 2);
    EXPECT_EQ(run.kind(), 0);
    EXPECT_TRUE(run.attempt("33334444", "cd567890", "cd567890").empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);
    const auto sent = requests_of("changePasssword.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("loginId"), "6600002");
    EXPECT_EQ(sent[0].at("accountId"), "");
    EXPECT_EQ(decrypt(sent[0].at("newPWD")), "cd567890");
}

TEST_F(ModifyPwd, FromTheLoginTheCommunicationPasswordAloneIsPreselected) {
    ASSERT_NO_FATAL_FAILURE(log_in_first("3"));
    dialog_run run(true, 2);
    EXPECT_EQ(run.kind(), 1);
    EXPECT_EQ(run.rule(), "          长度须6位，只允许数字       ");
    EXPECT_TRUE(run.attempt("135790", "112358", "112358").empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);
}

TEST_F(ModifyPwd, FromTheLoginEveryDuePasswordIsAskedFor) {
    ASSERT_NO_FATAL_FAILURE(log_in_first("3"));
    dialog_run run(true, 0);
    // Nothing changed yet: Yes stays.
    EXPECT_EQ(run.cancel({ui::IDOK}), std::vector<std::string>{boxed(error_text("0312"))});
    EXPECT_FALSE(run.ended);
    // The login password: the communication password follows, as told.
    EXPECT_EQ(run.attempt("11112222", "ab123456", "ab123456"),
              std::vector<std::string>{boxed(error_text("0307"))});
    EXPECT_EQ(run.kind(), 1);
    run.dlg.GetDlgItem(dlg_modify_pwd::IDC_OLD_PWD)->SetWindowText("13");
    // Leaving now is asked once more; Yes selects the communication password again and
    // empties the fields, No returns to the login.
    EXPECT_EQ(run.cancel({ui::IDOK}), std::vector<std::string>{boxed(error_text("0313"))});
    EXPECT_TRUE(run.fields_empty());
    EXPECT_EQ(run.kind(), 1);
    EXPECT_EQ(run.cancel({ui::IDCANCEL}), std::vector<std::string>{boxed(error_text("0313"))});
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDCANCEL);
}

TEST_F(ModifyPwd, WithoutACommunicationPasswordTheMenuEndsAfterTheLoginPassword) {
    ASSERT_NO_FATAL_FAILURE(log_in_first("1"));
    dialog_run run(false, 0);
    EXPECT_EQ(run.kinds(), 1);
    EXPECT_TRUE(run.attempt("11112222", "ab123456", "ab123456").empty());
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);
}

TEST_F(ModifyPwd, TheCloseBoxWaitsWhileAChangeRuns) {
    ASSERT_NO_FATAL_FAILURE(log_in_first());
    dialog_run run(false, 0);
    server().faults().set(
        "changePasssword.do",
        {qrx::testserver::fault_kind::delay, "", std::chrono::milliseconds(600), {}, 1});
    run.type("11112222", "ab123456", "ab123456");
    run.click(ui::IDOK);
    ASSERT_TRUE(
        ui_test::serve_until([&] { return run.dlg.busy.load() && run.enabled_controls() == 0; }));
    run.dlg.PostMessage(ui::WM_CLOSE);
    const std::size_t before = run.answered();
    const auto while_busy = run.answer_until([&] { return run.answered() > before; }, {});
    ASSERT_FALSE(while_busy.empty());
    EXPECT_EQ(while_busy[0], boxed(BUSY_TEXT));
    EXPECT_FALSE(run.ended);
    // The change goes on; No ends the dialog with IDOK, as a password has changed.
    const auto after = run.answer_until([&] { return !run.dlg.is_working(); }, {ui::IDCANCEL});
    EXPECT_EQ(after, std::vector<std::string>{boxed(error_text("0311"))});
    ASSERT_TRUE(run.wait_end());
    EXPECT_EQ(run.result, ui::IDOK);
}

}  // namespace
