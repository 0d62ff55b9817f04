#pragma once

// The fund transfer dialog against the test server, run modally from a thread of its own and
// driven as a user would, over a main frame whose bottom view has doubles of its pages (the
// log page records the lines).

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/window_registry.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/settings/dlg_transfer.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/com/signing_answers.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"
#include "tools/testserver/wire.h"

namespace settings_test {

inline std::string boxed(const std::string& s) { return wrap_message_text(s); }

// The dialog run modally from a thread of its own, driven from here as a user would.
class dialog_run {
public:
    dialog_run() {
        runner_ = std::thread([this] {
            run_transfer_dialog(nullptr);
            ended = true;
        });
        EXPECT_TRUE(ui_test::serve_until([this] { return (dlg = find()) != nullptr; }));
        window_ = dlg != nullptr ? dlg->GetSafeHwnd() : 0;
    }
    ~dialog_run() {
        if (!ended && dlg != nullptr) {
            EXPECT_TRUE(ui_test::serve_until([this] { return !working(); }));
            dlg->EndDialog(ui::IDCANCEL);
        }
        EXPECT_TRUE(ui_test::serve_until([this] { return ended.load(); }));
        runner_.join();
    }

    // Types the amount and password, clicks the button and answers the boxes with `answers`
    // (IDYES once they run out); the boxes' texts once the worker has returned.
    std::vector<std::string> transfer(int button, const std::string& amount,
                                      const std::string& password, std::vector<int> answers = {}) {
        dlg->GetDlgItem(dlg_transfer::IDC_AMOUNT)->SetWindowText(amount);
        dlg->GetDlgItem(dlg_transfer::IDC_PASSWORD)->SetWindowText(password);
        std::atomic<bool> clicked{false};
        QTimer::singleShot(0, [&] {
            QTest::mouseClick(dlg->GetDlgItem(button)->GetQWidget(), Qt::LeftButton);
            clicked = true;
        });
        return answer_until([&] { return clicked.load() && !working(); }, std::move(answers));
    }

    // Clicks the button whenever it is enabled, as often as the user can, typing the amount
    // and password again wherever they were emptied, and answers every box with yes, until
    // the dialog has ended; the boxes' texts.
    std::vector<std::string> press_until_ended(int button, const std::string& amount,
                                               const std::string& password) {
        QTimer pressing;
        QObject::connect(&pressing, &QTimer::timeout, [&] {
            if (ended || !ui::IsWindow(window_) || !dlg->GetDlgItem(button)->IsWindowEnabled()) {
                return;
            }
            for (const auto& [id, text] : {std::pair{dlg_transfer::IDC_AMOUNT, amount},
                                           std::pair{dlg_transfer::IDC_PASSWORD, password}}) {
                if (item(id).empty()) {
                    dlg->GetDlgItem(id)->SetWindowText(text);
                }
            }
            QTest::mouseClick(dlg->GetDlgItem(button)->GetQWidget(), Qt::LeftButton);
        });
        pressing.start(10);
        std::vector<std::string> seen = answer_until([this] { return ended.load(); }, {});
        pressing.stop();
        return seen;
    }

    std::vector<std::string> answer_until(const std::function<bool()>& done,
                                          std::vector<int> answers) {
        std::vector<std::string> seen;
        std::size_t next = 0;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (signing) {
                signing_test::answer_shown_dialog(*signing, signing_seen, answered_);
            }
            if (CMsgDlg* box = ui_test::visible_dialog<CMsgDlg>(answered_)) {
                answered_.insert(box->GetSafeHwnd());
                seen.push_back(box->GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
                box->EndDialog(next < answers.size() ? answers[next++] : ui::IDYES);
            }
        });
        answering.start(5);
        EXPECT_TRUE(ui_test::serve_until(done, 20000));
        answering.stop();
        return seen;
    }

    void select(int id, int index) {
        auto* combo = static_cast<ui::CComboBox*>(dlg->GetDlgItem(id));
        combo->SetCurSel(index);
        dlg->SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(id, ui::CBN_SELCHANGE),
                         static_cast<ui::LPARAM>(combo->GetSafeHwnd()));
    }
    std::string item(int id) const { return dlg->GetDlgItem(id)->GetWindowText(); }
    // Whether the dialog's worker runs. Asked on this thread only while the window lives: a
    // session end closes the dialog, and its runner may then destroy the object at once (the
    // window is gone first, and going needs this thread).
    bool working() const { return ui::IsWindow(window_) && dlg->is_working(); }
    std::size_t answered() const { return answered_.size(); }

    dlg_transfer* dlg = nullptr;
    std::atomic<bool> ended{false};
    // How the signing control's dialogs are answered, when a transfer signs.
    std::optional<signing_test::answers> signing;
    signing_test::seen signing_seen;

private:
    static dlg_transfer* find() {
        return ui_test::visible_dialog<dlg_transfer>(std::set<ui::HWND>{});
    }
    std::thread runner_;
    ui::HWND window_ = 0;
    std::set<ui::HWND> answered_;
};

class Transfer : public qrx::integration::integration_session {
protected:
    std::vector<qrx::testserver::query_fields> transfers() {
        std::vector<qrx::testserver::query_fields> out;
        for (const std::string& target : request_targets()) {
            const auto question = target.find('?');
            if (target.substr(0, question).ends_with("/fundTransform.do")) {
                out.push_back(qrx::testserver::parse_query(target.substr(question + 1)).value());
            }
        }
        return out;
    }
    std::size_t requests_to(const std::string& op) {
        std::size_t count = 0;
        for (const std::string& target : request_targets()) {
            count += target.substr(0, target.find('?')).ends_with("/" + op) ? 1 : 0;
        }
        return count;
    }
    std::string decrypt(const std::string& hex) {
        return server().trade().key().decrypt_single(hex).value_or("(not a block)");
    }

    void SetUp() override {
        integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(log_in());
        frame_ = std::make_unique<CMainFrame>();
        frame_->set_trade_online(true);
        frame_->refresh_account_funds();
        // The bottom view over doubles of its pages: the log page records the lines.
        frame_test::load_plugins_once();
        ASSERT_NE(page_doubles::make_bottom_view(bottom_host_), nullptr);
    }
    void TearDown() override {
        frame_.reset();
        bottom_host_.DestroyWindow();
        page_doubles::clear();
        ui_test::flush_deferred();
        integration_session::TearDown();
    }

    // The lines the log page was given: "log <kind> <text>".
    std::vector<std::string> log_lines() {
        std::vector<std::string> lines;
        for (const std::string& call : page_doubles::log().calls()) {
            if (call.rfind("log 0 ", 0) == 0 || call.rfind("log 1 ", 0) == 0) {
                lines.push_back(call);
            }
        }
        return lines;
    }

    frame_test::user_folders folders_;
    ui::CWnd bottom_host_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace settings_test
