// The login window offscreen: its layout and painting, its keys, the network button and what
// it starts again, and closing it while its workers run.

#include <QImage>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>

#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/settings/proxy_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/login/login_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tools/testserver/download.h"

namespace frame_test {
namespace {

namespace ts = qrx::testserver;

// The control's rectangle in the dialog's client coordinates.
ui::CRect place_of(CLoginDlg& dlg, int id) {
    ui::CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    return r;
}

bool dark(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

// Keys go to the active window's focus, as they do for the modal login.
void bring_forward(CLoginDlg& dlg) {
    dlg.ShowWindow(ui::SW_SHOW);
    dlg.SetForegroundWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.GetQWidget()));
}

TEST_F(LoginDialog, ControlsSitAtTheirRowsAndTheLabelsEndBeforeTheFields) {
    ASSERT_TRUE(open());
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const int ids[] = {CLoginDlg::IDC_CUSTOMER_NO, CLoginDlg::IDC_LOGIN_PASSWORD,
                           CLoginDlg::IDC_VERIFY_METHOD, CLoginDlg::IDC_COMM_PASSWORD};
        const ui::CRect r = place_of(*dlg_, ids[row]);
        EXPECT_EQ(r.left, 265);
        EXPECT_EQ(r.top, 95 + 32 * row);
        EXPECT_EQ(r.Width(), 180);
        if (ids[row] != CLoginDlg::IDC_VERIFY_METHOD) {
            EXPECT_EQ(r.Height(), 27);
        }
    }
    auto* method = static_cast<ui::CComboBox*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
    EXPECT_EQ(method->GetItemHeight(-1), 21);

    const ui::CRect picture = place_of(*dlg_, CLoginDlg::IDC_VERIFY_IMAGE);
    const ui::CRect code = place_of(*dlg_, CLoginDlg::IDC_VERIFY_CODE);
    EXPECT_EQ(picture.right, 445);
    EXPECT_EQ(picture.top + picture.Height() / 2, 95 + 32 * 4 + 27 / 2);
    EXPECT_EQ(code.left, 265);
    EXPECT_EQ(code.top, 95 + 32 * 4);
    EXPECT_EQ(code.Width(), 180 - picture.Width() - 5);
    const ui::CRect login = place_of(*dlg_, CLoginDlg::IDC_LOGIN);
    const ui::CRect net = place_of(*dlg_, CLoginDlg::IDC_NET_SETTINGS);
    EXPECT_EQ(login.left, 265);
    EXPECT_EQ(login.top, 260);
    EXPECT_EQ(net.left, login.right + 10);
    EXPECT_EQ(net.top, 260);
    const ui::CRect close = place_of(*dlg_, ui::IDCANCEL);
    const ui::CRect mini = place_of(*dlg_, CLoginDlg::IDC_MINIMIZE);
    EXPECT_EQ(close.right, 547);
    EXPECT_EQ(close.top, 0);
    EXPECT_EQ(mini.right, close.left);
    const ui::CRect remember = place_of(*dlg_, CLoginDlg::IDC_REMEMBER);
    EXPECT_EQ(remember.left, 447);

    ui::CRect client;
    dlg_->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 547);
    EXPECT_EQ(client.Height(), 350);
    EXPECT_EQ(dlg_->GetWindowText(), "禾悦宝交易系统");

    save_picture(*dlg_, "login_dlg");
    const QImage image = picture_of(*dlg_);
    // Each label is right-aligned to x 263: ink in the ten pixels before it, none from 264 to
    // the field.
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const int top = 95 + 32 * row;
        bool ink_before = false;
        bool ink_after = false;
        for (int y = top + 4; y < top + 23; ++y) {
            for (int x = 253; x < 263; ++x) {
                ink_before = ink_before || dark(image.pixel(x, y));
            }
            ink_after = ink_after || dark(image.pixel(264, y));
        }
        EXPECT_TRUE(ink_before);
        EXPECT_FALSE(ink_after);
    }
    // The title buttons show their pictures only: a white glyph on the band, no caption ink.
    for (const ui::CRect& box : {close, mini}) {
        bool white = false;
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) {
                const QRgb p = image.pixel(x, y);
                EXPECT_FALSE(dark(p)) << x << "," << y;
                white = white || (qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240);
            }
        }
        EXPECT_TRUE(white);
    }
}

struct tab_row {
    int method;
    int from;
    int to;
};

// The four fields are made at run time through the field's class, not held inside the dialog's
// object; the two password fields are secure, with their keyboard buttons.
TEST_F(LoginDialog, TheFourFieldsAreMadeThroughTheFieldsClass) {
    ASSERT_TRUE(open());
    const auto* inside_begin = reinterpret_cast<const char*>(dlg_.get());
    const auto* inside_end = inside_begin + sizeof(*dlg_);
    const struct {
        int id;
        bool secure;
    } fields[] = {{CLoginDlg::IDC_COMM_PASSWORD, true},
                  {CLoginDlg::IDC_CUSTOMER_NO, false},
                  {CLoginDlg::IDC_LOGIN_PASSWORD, true},
                  {CLoginDlg::IDC_VERIFY_CODE, false}};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.id);
        ui::CWnd* wnd = dlg_->GetDlgItem(field.id);
        ASSERT_NE(wnd, nullptr);
        EXPECT_EQ(wnd->GetRuntimeClass(), RUNTIME_CLASS(CEditWnd));
        const auto* at = reinterpret_cast<const char*>(wnd);
        EXPECT_TRUE(at < inside_begin || at >= inside_end) << "an object of its own";
        EXPECT_EQ(static_cast<CEditWnd*>(wnd)->KeyboardButtonRect().IsRectEmpty(), !field.secure);
    }
}

TEST_F(LoginDialog, TabOrderFollowsTheVerificationMethod) {
    ASSERT_TRUE(open());
    bring_forward(*dlg_);
    const tab_row rows[] = {
        {1, CLoginDlg::IDC_CUSTOMER_NO, CLoginDlg::IDC_REMEMBER},
        {1, CLoginDlg::IDC_REMEMBER, CLoginDlg::IDC_LOGIN_PASSWORD},
        {1, CLoginDlg::IDC_LOGIN_PASSWORD, CLoginDlg::IDC_VERIFY_METHOD},
        {1, CLoginDlg::IDC_VERIFY_METHOD, CLoginDlg::IDC_COMM_PASSWORD},
        {0, CLoginDlg::IDC_VERIFY_METHOD, CLoginDlg::IDC_VERIFY_CODE},
        {1, CLoginDlg::IDC_COMM_PASSWORD, CLoginDlg::IDC_VERIFY_CODE},
        {1, CLoginDlg::IDC_VERIFY_CODE, CLoginDlg::IDC_LOGIN},
        {1, CLoginDlg::IDC_LOGIN, CLoginDlg::IDC_NET_SETTINGS},
        {1, CLoginDlg::IDC_NET_SETTINGS, CLoginDlg::IDC_CUSTOMER_NO},
    };
    auto* method = static_cast<ui::CComboBox*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
    for (const tab_row& row : rows) {
        SCOPED_TRACE(row.from);
        method->SetCurSel(row.method);
        dlg_->SendMessage(ui::WM_COMMAND,
                          ui::MAKEWPARAM(CLoginDlg::IDC_VERIFY_METHOD, ui::CBN_SELCHANGE),
                          static_cast<ui::LPARAM>(method->GetSafeHwnd()));
        ui::CWnd* from = dlg_->GetDlgItem(row.from);
        from->SetFocus();
        QTest::keyClick(from->GetQWidget(), Qt::Key_Tab);
        ui::CWnd* focus = ui::CWnd::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->GetDlgCtrlID(), row.to);
    }
    // "个人密匣" leaves the communication password disabled.
    method->SetCurSel(0);
    dlg_->SendMessage(ui::WM_COMMAND,
                      ui::MAKEWPARAM(CLoginDlg::IDC_VERIFY_METHOD, ui::CBN_SELCHANGE),
                      static_cast<ui::LPARAM>(method->GetSafeHwnd()));
    EXPECT_FALSE(dlg_->GetDlgItem(CLoginDlg::IDC_COMM_PASSWORD)->IsWindowEnabled());
}

TEST_F(LoginDialog, EnterActsByFocus) {
    ASSERT_TRUE(open());
    bring_forward(*dlg_);
    // On the remember box: it toggles.
    auto* remember = static_cast<CCheckBoxIT*>(dlg_->GetDlgItem(CLoginDlg::IDC_REMEMBER));
    const int before = remember->GetCheck();
    remember->SetFocus();
    QTest::keyClick(remember->GetQWidget(), Qt::Key_Return);
    EXPECT_NE(remember->GetCheck(), before);

    // On the verification method: its list drops down.
    auto* method = static_cast<ui::CComboBox*>(dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
    method->SetFocus();
    QTest::keyClick(method->GetQWidget(), Qt::Key_Return);
    EXPECT_TRUE(ui_test::serve_until([method] { return method->GetDroppedState() != 0; }));
    method->ShowDropDown(ui::FALSE);
    EXPECT_TRUE(requests_to(PATH_LOGIN).empty());

    // On the network button: the settings, not the login.
    dialog_script script;
    bool settings_shown = false;
    script.on_next<CProxyDlg>([&](CProxyDlg& d) {
        settings_shown = true;
        d.EndDialog(ui::IDCANCEL);
    });
    ui::CWnd* net = dlg_->GetDlgItem(CLoginDlg::IDC_NET_SETTINGS);
    net->SetFocus();
    QTest::keyClick(net->GetQWidget(), Qt::Key_Return);
    EXPECT_TRUE(ui_test::serve_until([&] { return script.done(); }));
    EXPECT_TRUE(settings_shown);
    EXPECT_TRUE(requests_to(PATH_LOGIN).empty());
    EXPECT_TRUE(dlg_->IsWindowVisible());

    // Anywhere else: the login, which stops at the empty customer number.
    const attempt_outcome outcome = watch([this] {
        ui::call_on_ui(
            [this] {
                ui::CWnd* field = dlg_->GetDlgItem(CLoginDlg::IDC_VERIFY_CODE);
                field->SetFocus();
                QTest::keyClick(field->GetQWidget(), Qt::Key_Return);
                return true;
            },
            false);
        // The key starts the login's worker before it returns; the worker ends after the box.
        while (dlg_->login_worker_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_EQ(outcome.boxes.size(), 1u);
    EXPECT_EQ(outcome.boxes[0].text, box_text("0102"));
}

TEST_F(LoginDialog, EscapeEndsTheDialogWithCancel) {
    observed_login_dlg dlg;
    QTimer::singleShot(300, [&dlg] {
        ui::CWnd* field = dlg.GetDlgItem(CLoginDlg::IDC_CUSTOMER_NO);
        QTest::keyClick(field->GetQWidget(), Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

TEST_F(LoginDialog, UpdateChecksCloseInTheMiddleOfALoginEndsWithCancel) {
    ts::fault slow;
    slow.kind = ts::fault_kind::delay;
    slow.delay = std::chrono::milliseconds(1000);
    server().faults().set("login.do", slow);
    observed_login_dlg dlg;
    // Once the picture is there: a login by communication password, which waits at the
    // server, and the update check's close while it waits.
    QTimer start;
    start.setInterval(10);
    QObject::connect(&start, &QTimer::timeout, [&dlg, &start] {
        if (!dlg.picture_loaded || dlg.picture_running()) {
            return;
        }
        start.stop();
        static_cast<CEditWnd*>(dlg.GetDlgItem(CLoginDlg::IDC_CUSTOMER_NO))->SetText("8880001");
        static_cast<CEditWnd*>(dlg.GetDlgItem(CLoginDlg::IDC_LOGIN_PASSWORD))->SetText("11112222");
        auto* method = static_cast<ui::CComboBox*>(dlg.GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
        method->SetCurSel(1);
        dlg.SendMessage(ui::WM_COMMAND,
                        ui::MAKEWPARAM(CLoginDlg::IDC_VERIFY_METHOD, ui::CBN_SELCHANGE),
                        static_cast<ui::LPARAM>(method->GetSafeHwnd()));
        static_cast<CEditWnd*>(dlg.GetDlgItem(CLoginDlg::IDC_COMM_PASSWORD))->SetText("135790");
        static_cast<CEditWnd*>(dlg.GetDlgItem(CLoginDlg::IDC_VERIFY_CODE))->SetText("1234");
        dlg.SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(CLoginDlg::IDC_LOGIN, ui::BN_CLICKED), 0);
        // As the update check does when it hands over to the updater.
        QTimer::singleShot(150, [&dlg] { ui::PostMessage(dlg.GetSafeHwnd(), ui::WM_CLOSE); });
    });
    start.start();
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // The login still running ends with the dialog object, leaving the wait closed.
}

// The threads of this process.
std::size_t thread_count() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task :
         std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST_F(LoginDialog, ClosingWhileWorkersRunLeavesNoThread) {
    ts::fault slow;
    slow.kind = ts::fault_kind::delay;
    slow.delay = std::chrono::milliseconds(400);
    for (const char* op : {"AddInYard/AddInImage", "login.do"}) {
        SCOPED_TRACE(op);
        ASSERT_TRUE(open());
        // The dialog's own first fetch and update check have ended.
        ASSERT_TRUE(ui_test::serve_until([&] { return dlg_->picture_loaded.load(); }, 20000));
        ui_test::serve_for(100);
        const std::size_t before = thread_count();
        server().faults().set(op, slow);
        dlg_->SendMessage(ui::WM_COMMAND,
                          ui::MAKEWPARAM(CLoginDlg::IDC_VERIFY_IMAGE, ui::STN_CLICKED), 0);
        fill("8880001", "11112222", "135790", "1234", 1);
        dlg_->SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(CLoginDlg::IDC_LOGIN, ui::BN_CLICKED), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_GT(thread_count(), before) << "a worker runs";
        // The destructor returns only once every worker has ended.
        dlg_.reset();
        EXPECT_LE(thread_count(), before);
        ui_test::flush_deferred();
        server().faults().clear();
    }
}

// The update checks the download server was asked for.
std::size_t update_checks(ts::test_server& server) {
    std::size_t count = 0;
    for (const std::string& target : server.download_log()) {
        count += target.rfind(ts::download_files::version_path, 0) == 0 ? 1 : 0;
    }
    return count;
}

// After the network settings: a confirmed dialog checks for an update again, and a changed
// server (which stays changed even when the dialog is cancelled) is checked again and gives a
// new picture; a cancelled dialog with the servers as they were starts nothing.
TEST_F(LoginDialog, NetworkSettingsStartTheUpdateCheckAndThePictureAgainAsTheyChanged) {
    struct settings_case {
        const char* name;
        bool server_reset;
        int ending;
        std::size_t update_checks, pictures;
    };
    const settings_case cases[] = {
        {"confirmed", false, ui::IDOK, 1, 0},
        {"cancelled", false, ui::IDCANCEL, 0, 0},
        {"server reset, confirmed", true, ui::IDOK, 1, 1},
        {"server reset, cancelled", true, ui::IDCANCEL, 1, 1},
    };
    for (const settings_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server keeps the checks of the cases before: this dialog's own check is the one
        // after them.
        const std::size_t checks_of_earlier_dialogs = update_checks(server());
        ASSERT_TRUE(open());
        // The dialog's own check has asked; it finds nothing newer and ends there.
        ASSERT_TRUE(ui_test::serve_until(
            [&] { return update_checks(server()) > checks_of_earlier_dialogs; }, 10000));
        const std::size_t checks_before = update_checks(server());
        const std::size_t pictures_before = requests_to(PATH_ADD_IN_IMAGE).size();

        dialog_script script;
        script.on_next<CProxyDlg>([&c](CProxyDlg& d) {
            if (c.server_reset) {
                click(d, CProxyDlg::IDC_DEFAULT_TRADE_SERVER);
            }
            click(d, c.ending);
        });
        if (c.server_reset) {
            script.on_next<CMsgDlg>([](CMsgDlg& box) { click(box, ui::IDOK); });
        }
        click(*dlg_, CLoginDlg::IDC_NET_SETTINGS);
        EXPECT_TRUE(script.done());
        const auto reached = [&] {
            return update_checks(server()) >= checks_before + c.update_checks &&
                   requests_to(PATH_ADD_IN_IMAGE).size() >= pictures_before + c.pictures &&
                   !dlg_->picture_running();
        };
        EXPECT_TRUE(ui_test::serve_until(reached, 10000));
        // Whatever was started wrongly has had its time to reach the server.
        ui_test::serve_for(300);
        EXPECT_EQ(update_checks(server()), checks_before + c.update_checks);
        EXPECT_EQ(requests_to(PATH_ADD_IN_IMAGE).size(), pictures_before + c.pictures);
        EXPECT_TRUE(dlg_->picture_loaded.load());
        EXPECT_TRUE(dlg_->IsWindowVisible());
        dlg_.reset();
        ui_test::flush_deferred();
    }
}

}  // namespace
}  // namespace frame_test
