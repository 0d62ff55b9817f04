/*
 * Provides shared set-up for the frame tests. user_folders points the XDG data and configuration
 * variables at a temporary folder for its lifetime. Plug-ins load at most once through a
 * googletest global environment, whose TearDown releases them when the program ends. The
 * run_answering functions run the code under test while a periodic callback finds each unanswered
 * visible message box, records its text and visible buttons, and ends it with the chosen answer.
 * message_text and unwrapped build and normalise the box texts that tests expect.
 */
#include "tests/frame/frame_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/ui/core/wnd_widget.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/loader/dll_manager.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_test {

namespace {

// A message box on screen that was not answered yet, if any.
CMsgDlg* visible_box(const std::set<ui::HWND>& answered) {
    // Returns the first visible top-level widget whose owner is a CMsgDlg not yet in `answered`,
    // or null if there is none.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            auto* box = dynamic_cast<CMsgDlg*>(ui::detail::owner_of(widget));
            if (box != nullptr && answered.count(box->GetSafeHwnd()) == 0) {
                return box;
            }
        }
    }
    return nullptr;
}

}  // namespace

// Members are built in declaration order: root_ first, then the two scoped_env members. That is
// why root_.path() already names a folder when those variables are set.
user_folders::user_folders()
    : data_home_("XDG_DATA_HOME", (root_.path() / "data").string()),
      config_home_("XDG_CONFIG_HOME", (root_.path() / "config").string()) {}

namespace {

// Loads the plug-ins once; at the program's end unloads them in the application's order, while
// the application object still lives.
class plugins_environment final : public ::testing::Environment {
public:
    void load() {
        if (loaded_) {
            return;
        }
        // The flag is set before the manager calls, so a failed load is not attempted again, and
        // TearDown still releases what it can.
        loaded_ = true;
        vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
        manager->load_system_modules();
        manager->load_components();
        vex::tt::init_context ctx{};
        manager->fill_init_context(&ctx);
        manager->init_components(&ctx);
    }
    void TearDown() override {
        if (!loaded_) {
            return;
        }
        vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
        // Releases in the reverse order of loading: components, then system modules, then the
        // manager instance itself.
        manager->release_components();
        manager->release_system_modules();
        vex::tt::dll_manager::delete_instance();
    }

private:
    bool loaded_ = false;
};

// Registered during static initialisation, so googletest owns the environment and calls its
// TearDown after all tests run.
plugins_environment* const plugins =
    static_cast<plugins_environment*>(::testing::AddGlobalTestEnvironment(new plugins_environment));

}  // namespace

void load_plugins_once() { plugins->load(); }

void set_proxy(int kind, const std::string& host, int port, const std::string& user,
               const std::string& password) {
    get_cfg_mgr().update([&](cfg_values& v) {
        v.proxy_type = kind;
        v.proxy_host = host;
        v.proxy_port = port;
        v.proxy_user = user;
        v.proxy_password = password;
    });
}

void set_risk_thresholds(double liquidation, double warning, double margin_call) {
    get_cfg_mgr().update([&](cfg_values& v) {
        v.liquidation_ratio = liquidation;
        v.warning_ratio = warning;
        v.margin_call_ratio = margin_call;
    });
}

namespace {

// Answers the first box on screen that was not answered yet, noting what it showed.
void answer_next_box(std::set<ui::HWND>& answered, std::vector<shown_box>& boxes, int answer) {
    CMsgDlg* box = visible_box(answered);
    if (box == nullptr) {
        return;
    }
    // The box is recorded by handle before EndDialog. If it is still visible on a later tick, it
    // is neither recorded nor answered again.
    answered.insert(box->GetSafeHwnd());
    shown_box seen;
    seen.text = box->GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText();
    // Only visible buttons are noted, OK before Cancel, joined by "|". A Yes/No box thus reads
    // "是|否".
    for (int id : {ui::IDOK, ui::IDCANCEL}) {
        ui::CWnd* button = box->GetDlgItem(id);
        if (button->IsWindowVisible()) {
            seen.buttons += (seen.buttons.empty() ? "" : "|") + button->GetWindowText();
        }
    }
    boxes.push_back(seen);
    box->EndDialog(answer);
}

}  // namespace

std::vector<shown_box> run_answering(const std::function<void()>& work, int answer) {
    std::vector<shown_box> boxes;
    std::set<ui::HWND> answered;
    // The answerer runs on this thread between the worker's turns. The test fails if
    // run_worker_turning returns false within its limit of 20000.
    EXPECT_TRUE(ui_test::run_worker_turning(
        work, [&] { answer_next_box(answered, boxes, answer); }, 20000));
    return boxes;
}

std::vector<shown_box> run_answering_here(const std::function<void()>& work, int answer) {
    std::vector<shown_box> boxes;
    std::set<ui::HWND> answered;
    // The 10 ms timer fires only while an event loop runs, which here means inside the modal loops
    // of boxes that `work` opens. It stops when the function returns.
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout,
                     [&] { answer_next_box(answered, boxes, answer); });
    answerer.start(10);
    work();
    return boxes;
}

std::vector<shown_box> run_answering_here(const std::function<void()>& work,
                                          std::vector<int> answers) {
    std::vector<shown_box> boxes;
    std::set<ui::HWND> answered;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        const int answer =
            answers.empty() ? ui::IDOK : answers[std::min(boxes.size(), answers.size() - 1)];
        answer_next_box(answered, boxes, answer);
    });
    answerer.start(10);
    work();
    return boxes;
}

std::string message_text(const char* code, const char* argument) {
    const std::string text = get_error_message().GetText(code, true);
    // The catalogue text is formatted only when an argument is given, then wrapped the way a box
    // shows it.
    return wrap_message_text(argument == nullptr ? text : string_format(text.c_str(), argument));
}

std::string unwrapped(std::string text) {
    // Each pass erases one four-character " <p>" and searches again from the start. For example,
    // "a <p>b <p>c" becomes "abc".
    for (auto at = text.find(" <p>"); at != std::string::npos; at = text.find(" <p>")) {
        text.erase(at, 4);
    }
    return text;
}

}  // namespace frame_test
