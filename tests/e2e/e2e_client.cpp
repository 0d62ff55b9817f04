// The client as a person drives it, for the end-to-end tests and the headless demo: the real
// start-up, login dialog and main frame, with a driver on the user-interface thread that fills
// in the login (the verification code learnt from the test server), answers every message
// box with OK and reports what it sees, one line each, on standard output:
//   "login painted"    the login dialog's first paint (for the cold-start benchmark);
//   "login shown", "login submitted", "frame maximised", "quotes online",
//   "message <text>"   a message box and its text (GBK), answered with OK;
//   "message stood", "message taken away", "message ended with the session"  of a box held
//                      open (QRX_E2E_HOLD): it still stood a second after it showed, and was
//                      answered then; or it went before, while the session was still on; or it
//                      went as the session's end logged out and tore the frame down;
//   "dialog <title>"   any other dialog but the wait indicator, and its title (GBK), cancelled;
//                      the fund-flow query is first run as it opens (当日) and cancelled
//                      after its worker ended, each movement reported before:
//   "row <cells>"      a listed movement, its cells joined by "|", top row first;
//   "log <picture> <text>"  with QRX_E2E_LOG, a row of the activity log, top row first; the
//                      picture as seen on screen in its place: "tick", "cross" or "none";
//   "exit"             the program's shutdown runs;
//   "client ended"     the client had not ended some seconds after the deadline, and is ended.
// Environment:
//   QRX_E2E_CUSTOMER, QRX_E2E_PASSWORD, QRX_E2E_COMM_PASSWORD  the login (default: fixture
//                      customer 8880001);
//   QRX_E2E_CLOSE      once quotes are online, close the main window as the user would: "1"
//                      always, "relogin" only in a client started again with "RELOGIN";
//   QRX_E2E_PICTURES   a folder: "login.png", "frame.png" (after quotes arrived) and, with
//                      QRX_E2E_LOG, "log.png" (the log page shown) go there;
//   QRX_E2E_NOTICE_MS  the notice poll's interval (default the client's own);
//   QRX_E2E_HOLD       a message box whose text begins with this is held open for a second, as
//                      a user reads it, before its OK;
//   QRX_E2E_COMMAND    once quotes are online, this command goes to the main frame as a menu
//                      item would send it; the close above waits for the dialog it opens;
//   QRX_E2E_LOG        "1": once quotes are online, the activity log's tab is clicked and its
//                      rows reported before the command or the close;
//   QRX_E2E_TRADE      once quotes are online, the first instance runs this trade script
//                      (trade_driver.h), which answers its trade dialogs and receipts itself;
//   QRX_E2E_RELOGIN_TRADE  the same for a client started again with "RELOGIN";
//   QRX_E2E_IDLE       rests of the windows on screen (idle_rest.h);
//   QRX_E2E_DEADLINE_SECONDS  the run's deadline (default 300), counted from the start of the
//                      first client: a client it starts again for a new login is given what is
//                      left of it.
// The program ends with a status other than 0, and says why on standard error, when the client
// did not log in, or did not save "login.png" and "frame.png" where QRX_E2E_PICTURES asks for
// them, unless it started itself again for a new login: that client carries on. A login dialog
// that shows the same message twice before a login could be tried (its server cannot be
// reached) is closed, as a user would close it, and the run fails. So does a run still going
// at its deadline (a login the server refused, quotes that never came): "deadline passed" is
// reported, and every dialog is cancelled and the main window closed, as a user would end the
// program. A client still running a few seconds later (a wait indicator or another modal loop
// held it) is ended, and the run fails, saying so.
// The shipped client has none of this: only this program, built with the tests, drives it.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <json/json.h>

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/core/wnd_widget.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/app/qrx_client_app.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/controls/inputs/edit_wnd.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/queries/pages/log_list_dlg.h"
#include "tests/app/probe_lines.h"
#include "tests/e2e/driver_steps.h"
#include "tests/e2e/idle_rest.h"
#include "tests/e2e/trade_driver.h"
#include "tests/queries/log_status_pixels.h"

namespace {

using run_clock = std::chrono::steady_clock;

constexpr const char* deadline_variable = "QRX_E2E_DEADLINE_SECONDS";

// The run's deadline in seconds from this client's start: the variable's positive whole
// number, or 300. Nothing when the variable holds anything else.
std::optional<long> deadline_seconds() {
    const std::string text = env_or(deadline_variable, "300");
    long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || seconds <= 0) {
        return std::nullopt;
    }
    return seconds;
}

// How a run that had not ended at its deadline starts to say so.
std::string deadline_missed(long seconds) {
    return "the run had not ended at its deadline, " + std::to_string(seconds) +
           " seconds after the client started (" + deadline_variable + ")";
}

// What this run of the client came to, for its exit status.
struct run_outcome {
    bool logged_in = false;
    bool restarted = false;       // a client was started again for a new login
    bool login_given_up = false;  // the login dialog could not get ready and was closed
    bool deadline_passed = false;
    long deadline = 0;  // seconds
    std::set<std::string> pictures;

    // Why the run failed; empty when it did not.
    std::string failure() const {
        if (deadline_passed) {
            return deadline_missed(deadline) +
                   ": its lines above say how far it came; the client was closed";
        }
        if (restarted) {
            return {};
        }
        if (login_given_up) {
            return "the client did not log in: its login dialog showed the same message again "
                   "before a login could be tried (its lines above say which), and was closed";
        }
        if (!logged_in) {
            return "the client did not log in";
        }
        const std::string folder = env_or("QRX_E2E_PICTURES", "");
        if (!folder.empty() &&
            (pictures.count("login.png") == 0 || pictures.count("frame.png") == 0)) {
            return "login.png and frame.png were not both saved in " + folder;
        }
        return {};
    }
};

void save_picture(ui::CWnd& wnd, const char* name, run_outcome& outcome) {
    const std::string folder = env_or("QRX_E2E_PICTURES", "");
    if (!folder.empty() &&
        wnd.GetQWidget()->grab().save(QString::fromStdString(folder + "/" + name))) {
        outcome.pictures.insert(name);
    }
}

// The code of the picture the dialog shows: the test server tells it for the session whose
// cookie the picture request started.
std::string learn_code() {
    const server_address where = get_server_address();
    std::string text;
    if (!get_simple_txn_adapter().get_text("https", where.trade_host, where.trade_port,
                                           "/testctl/code", text)) {
        return "";
    }
    Json::Value reply;
    Json::Reader reader;
    if (!reader.parse(text, reply) || !reply.isObject()) {
        return "";
    }
    return reply.get("code", "").asString();
}

// Notes, as a held box goes, whether the session was still on: a box ended by the program
// while the session is on was taken away from the user, one ended as the session's end tears
// the frame down went with it.
class held_box_watch final : public QObject {
public:
    held_box_watch(QWidget& box, std::shared_ptr<std::optional<bool>> went_in_session)
        : QObject(&box), went_in_session_(std::move(went_in_session)) {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide && !*went_in_session_) {
            auto* frame = dynamic_cast<CMainFrame*>(ui::AfxGetMainWnd());
            *went_in_session_ = frame != nullptr && frame->is_logged_in();
        }
        return false;
    }

private:
    std::shared_ptr<std::optional<bool>> went_in_session_;
};

// Reports the login dialog's first paint.
class first_paint_watch final : public QObject {
public:
    first_paint_watch() { QApplication::instance()->installEventFilter(this); }
    ~first_paint_watch() override { QApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && object->isWidgetType() &&
            dynamic_cast<CLoginDlg*>(ui::detail::owner_of(static_cast<QWidget*>(object))) !=
                nullptr) {
            seen_ = true;
            // After this paint has been handled: the dialog is on screen.
            QTimer::singleShot(0, [] { say("login painted"); });
        }
        return false;
    }

private:
    bool seen_ = false;
};

class driver {
public:
    driver(bool restarted, run_outcome& outcome, run_clock::time_point deadline)
        : restarted_(restarted), outcome_(outcome) {
        const std::string script =
            env_or(restarted ? "QRX_E2E_RELOGIN_TRADE" : "QRX_E2E_TRADE", "");
        if (!script.empty()) {
            trade_ = std::make_unique<trade_driver>(script);
            trade_->install();
        }
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
        idle_rest::set_driver_timer(&timer_);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - run_clock::now());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), &timer_, [this] {
            outcome_.deadline_passed = true;
            say("deadline passed");
        });
    }

private:
    void look() {
        watch_held();
        if (outcome_.deadline_passed) {
            end_run();
            return;
        }
        answer_boxes();
        drive_login();
        watch_frame();
        cancel_dialogs();
    }

    void answer_boxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = dynamic_cast<CMsgDlg*>(ui::detail::owner_of(widget));
            if (box != nullptr && widget->isVisible() &&
                answered_.insert(box->GetSafeHwnd()).second) {
                const std::string text = box->GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText();
                say("message " + text);
                if (!hold_.empty() && text.rfind(hold_, 0) == 0) {
                    auto went = std::make_shared<std::optional<bool>>();
                    new held_box_watch(*widget, went);  // owned by the box's window
                    held_.emplace(box->GetSafeHwnd(), held_box{run_clock::now(), went});
                    continue;
                }
                box->EndDialog(ui::IDOK);
                // Before a login is tried, a message says the dialog could not get ready (no
                // connection, no verification picture), and the dialog tries again: the same
                // message twice means it never will, so the run ends as a user would end it.
                if (submitted_.empty() && !before_login_.insert(text).second) {
                    give_up_login();
                }
            }
        }
    }

    // A held box is answered once it has stood a second. One that went before was taken away
    // from the user unread, unless the session's end took it with the frame.
    void watch_held() {
        for (auto it = held_.begin(); it != held_.end();) {
            auto* box = dynamic_cast<CMsgDlg*>(ui::CWnd::FromHandle(it->first));
            if (box == nullptr || !box->IsWindowVisible()) {
                say(it->second.went_in_session->value_or(true) ? "message taken away"
                                                               : "message ended with the session");
                it = held_.erase(it);
            } else if (run_clock::now() - it->second.since >= std::chrono::seconds(1)) {
                say("message stood");
                box->EndDialog(ui::IDOK);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // After the deadline: messages are answered, every other dialog but the wait indicator is
    // cancelled, one a tick (see cancel_dialogs), and once none is left the main window is
    // closed.
    void end_run() {
        answer_boxes();
        bool dialog_left = false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<ui::CDialog*>(ui::detail::owner_of(widget));
            if (dlg == nullptr || !widget->isVisible() || dynamic_cast<CMsgDlg*>(dlg) != nullptr) {
                continue;
            }
            dialog_left = true;
            if (dynamic_cast<CLoadingDlg*>(dlg) != nullptr ||
                !cancelled_.insert(dlg->GetSafeHwnd()).second) {
                continue;
            }
            if (dynamic_cast<CLoginDlg*>(dlg) != nullptr) {
                dlg->PostMessage(ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDCANCEL, ui::BN_CLICKED), 0);
            } else {
                dlg->EndDialog(ui::IDCANCEL);
            }
            return;
        }
        if (!dialog_left && !frame_closed_) {
            if (ui::CWnd* frame = ui::AfxGetMainWnd()) {
                frame_closed_ = true;
                frame->PostMessage(ui::WM_CLOSE);
            }
        }
    }

    void give_up_login() {
        if (outcome_.login_given_up) {
            return;
        }
        outcome_.login_given_up = true;
        say("login given up");
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dlg = dynamic_cast<CLoginDlg*>(ui::detail::owner_of(widget))) {
                dlg->PostMessage(ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDCANCEL, ui::BN_CLICKED), 0);
            }
        }
    }

    void drive_login() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<CLoginDlg*>(ui::detail::owner_of(widget));
            if (dlg == nullptr || !widget->isVisible() || !dlg->picture_loaded ||
                dlg->picture_running() || dlg->login_worker_running() ||
                submitted_.count(dlg->GetSafeHwnd()) != 0) {
                continue;
            }
            if (idle_rest::rest_ms() > 0 && !login_rested_) {
                // The dialog rests as shown.
                login_rested_ = true;
                idle_rest::rest_here("login", [] {});
                return;
            }
            submitted_.insert(dlg->GetSafeHwnd());
            say("login shown");
            const auto text = [dlg](int id, const std::string& value) {
                static_cast<CEditWnd*>(dlg->GetDlgItem(id))->SetText(value);
            };
            text(CLoginDlg::IDC_CUSTOMER_NO, env_or("QRX_E2E_CUSTOMER", "8880001"));
            text(CLoginDlg::IDC_LOGIN_PASSWORD, env_or("QRX_E2E_PASSWORD", "11112222"));
            auto* method =
                static_cast<ui::CComboBox*>(dlg->GetDlgItem(CLoginDlg::IDC_VERIFY_METHOD));
            method->SetCurSel(1);  // "通讯密码"
            dlg->SendMessage(ui::WM_COMMAND,
                             ui::MAKEWPARAM(CLoginDlg::IDC_VERIFY_METHOD, ui::CBN_SELCHANGE),
                             static_cast<ui::LPARAM>(method->GetSafeHwnd()));
            text(CLoginDlg::IDC_COMM_PASSWORD, env_or("QRX_E2E_COMM_PASSWORD", "135790"));
            text(CLoginDlg::IDC_VERIFY_CODE, learn_code());
            save_picture(*dlg, "login.png", outcome_);
            dlg->SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(CLoginDlg::IDC_LOGIN, ui::BN_CLICKED),
                             0);
            say("login submitted");
        }
    }

    // A dialog a command opened: reported and cancelled, then the close follows if asked for.
    // One a tick: ending a dialog run for a worker destroys its windows at once, and with
    // them top-level windows of its own that the list still holds.
    void cancel_dialogs() {
        if (query_ != 0) {
            finish_query();
            return;
        }
        ui::CDialog* shown = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<ui::CDialog*>(ui::detail::owner_of(widget));
            if (dlg != nullptr && widget->isVisible() && dynamic_cast<CMsgDlg*>(dlg) == nullptr &&
                dynamic_cast<CLoginDlg*>(dlg) == nullptr &&
                dynamic_cast<CLoadingDlg*>(dlg) == nullptr &&
                (trade_ == nullptr || !trade_driver::handles(dlg)) &&
                answered_.insert(dlg->GetSafeHwnd()).second) {
                shown = dlg;
                break;
            }
        }
        if (shown == nullptr) {
            return;
        }
        say("dialog " + shown->GetWindowText());
        if (dynamic_cast<dlg_account_query*>(shown) != nullptr) {
            query_ = shown->GetSafeHwnd();
            shown->SendMessage(ui::WM_COMMAND,
                               ui::MAKEWPARAM(dlg_account_query::IDC_QUERY, ui::BN_CLICKED), 0);
            return;
        }
        end_dialog(*shown);
    }

    void end_dialog(ui::CDialog& shown) {
        shown.EndDialog(ui::IDCANCEL);
        if (closing_after_command_) {
            if (auto* frame = ui::AfxGetMainWnd()) {
                frame->PostMessage(ui::WM_CLOSE);
            }
        }
    }

    // The fund-flow query once its worker ended: its rows, then the dialog cancelled. A
    // dialog that went meanwhile (a session end closes it) has nothing to report.
    void finish_query() {
        dlg_account_query* query = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<dlg_account_query*>(ui::detail::owner_of(widget));
            if (dlg != nullptr && dlg->GetSafeHwnd() == query_) {
                query = dlg;
            }
        }
        if (query == nullptr) {
            query_ = 0;
            return;
        }
        if (query->is_working()) {
            return;
        }
        query_ = 0;
        ui::CListCtrl& list = query->movement_list();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::string cells;
            for (int column = 0; column < 5; ++column) {
                cells += (column == 0 ? "" : "|") + list.GetItemText(row, column);
            }
            say("row " + cells);
        }
        end_dialog(*query);
    }

    // The shown log page's rows with the picture each shows on screen.
    static void report_log() {
        CBottomView* bottom = g_bottom_view;
        auto* log =
            bottom != nullptr ? dynamic_cast<CLogListDlg*>(bottom->current_page()) : nullptr;
        if (log == nullptr) {
            say("log page not shown");
            return;
        }
        CCustomTreeChildCtrl& tree = log->tree().GetTreeCtrl();
        const QImage picture = tree.GetQWidget()->grab().toImage();
        for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            const log_status::pixels seen = log_status::pixels_of(tree, picture, item);
            const char* shown = seen.green > 8 && seen.red == 0   ? "tick"
                                : seen.red > 8 && seen.green == 0 ? "cross"
                                                                  : "none";
            say(std::string("log ") + shown + " " + log->tree().GetItemText(item, 1));
        }
    }

    void watch_frame() {
        auto* frame = dynamic_cast<CMainFrame*>(ui::AfxGetMainWnd());
        if (frame == nullptr) {
            return;
        }
        if (!maximised_ && frame->GetQWidget()->isMaximized()) {
            maximised_ = true;
            say("frame maximised");
        }
        if (maximised_ && !online_ && frame->is_quote_online()) {
            online_ = true;
            say("quotes online");
            // Time for the first quotes to reach the window.
            const std::string close = env_or("QRX_E2E_CLOSE", "");
            const bool closing = close == "1" || (close == "relogin" && restarted_);
            const int command = std::atoi(env_or("QRX_E2E_COMMAND", "0").c_str());
            closing_after_command_ = closing && command != 0;
            const bool log = env_or("QRX_E2E_LOG", "") == "1";
            QTimer::singleShot(1500, &timer_, [this, closing, command, log] {
                if (outcome_.deadline_passed) {
                    return;
                }
                if (auto* shown = dynamic_cast<CMainFrame*>(ui::AfxGetMainWnd())) {
                    save_picture(*shown, "frame.png", outcome_);
                    if (trade_ != nullptr) {
                        trade_->start();
                        return;
                    }
                    CBottomView* bottom = g_bottom_view;
                    if (log && bottom != nullptr) {
                        // The activity log's tab, the last.
                        e2e_steps::click_bottom_tab(bottom->tab_count() - 1);
                    }
                }
                // The log page laid out and painted before it is read.
                QTimer::singleShot(log ? 200 : 0, &timer_, [this, closing, command, log] {
                    if (auto* shown = dynamic_cast<CMainFrame*>(ui::AfxGetMainWnd())) {
                        if (log) {
                            report_log();
                            save_picture(*shown, "log.png", outcome_);
                        }
                        if (command != 0) {
                            shown->PostMessage(ui::WM_COMMAND, static_cast<ui::WPARAM>(command));
                        } else if (closing) {
                            shown->PostMessage(ui::WM_CLOSE);
                        }
                    }
                });
            });
        }
    }

    const bool restarted_;
    run_outcome& outcome_;
    first_paint_watch paint_watch_;
    QTimer timer_;
    std::set<ui::HWND> answered_;
    const std::string hold_ = env_or("QRX_E2E_HOLD", "");
    struct held_box {
        run_clock::time_point since;
        // As it went: whether the session was still on (held_box_watch).
        std::shared_ptr<std::optional<bool>> went_in_session;
    };
    std::map<ui::HWND, held_box> held_;  // the boxes held open
    std::set<ui::HWND> submitted_;
    std::set<ui::HWND> cancelled_;  // the dialogs cancelled after the deadline
    bool frame_closed_ = false;
    std::set<std::string> before_login_;  // the messages shown before any login was tried
    bool login_rested_ = false;
    bool maximised_ = false;
    bool online_ = false;
    bool closing_after_command_ = false;
    ui::HWND query_ = 0;  // the fund-flow query whose worker runs
    std::unique_ptr<trade_driver> trade_;
};

// Time for the windows the driver closed at the deadline to go and for the shutdown to run.
constexpr std::chrono::seconds shutdown_allowance{10};

// Ends the program when it is still running `shutdown_allowance` after the deadline: a wait
// indicator or another modal loop may keep the driver from closing the client, or keep the
// user-interface thread from serving it at all, so this watch runs on a thread of its own.
class deadline_guard {
public:
    deadline_guard(run_clock::time_point deadline, long seconds)
        : watch_([this, deadline, seconds] { watch(deadline + shutdown_allowance, seconds); }) {}
    ~deadline_guard() {
        {
            const std::lock_guard<std::mutex> held(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        watch_.join();
    }
    deadline_guard(const deadline_guard&) = delete;
    deadline_guard& operator=(const deadline_guard&) = delete;

private:
    void watch(run_clock::time_point last, long seconds) {
        std::unique_lock<std::mutex> held(mutex_);
        if (changed_.wait_until(held, last, [this] { return ended_; })) {
            return;
        }
        say("client ended");
        std::fprintf(stderr,
                     "e2e_client: %s, nor %lld seconds later, when its windows should have "
                     "closed (a wait indicator or another modal loop held them): its lines above "
                     "say how far it came; the client was ended\n",
                     deadline_missed(seconds).c_str(),
                     static_cast<long long>(shutdown_allowance.count()));
        std::_Exit(1);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread watch_;  // last: it starts once the members it uses are there
};

class driven_app final : public Cqrx_clientApp {
public:
    driven_app(int& argc, char** argv, run_clock::time_point deadline, long deadline_seconds)
        : Cqrx_clientApp(argc, argv),
          restarted_(command_line(argc, argv) == relogin_line),
          deadline_(deadline) {
        outcome_.deadline = deadline_seconds;
    }

    int ExitInstance() override {
        say("exit");
        const int code = Cqrx_clientApp::ExitInstance();
        drive_.reset();
        return code;
    }

    const run_outcome& outcome() const { return outcome_; }

protected:
    // The driver needs the Qt application, which start-up has made by now.
    ui::INT_PTR run_login() override {
        drive_ = std::make_unique<driver>(restarted_, outcome_, deadline_);
        return Cqrx_clientApp::run_login();
    }

    // Called once the login was accepted.
    std::unique_ptr<ui::CWnd> create_main_frame() override {
        main_frame_options options;
        if (const std::string ms = env_or("QRX_E2E_NOTICE_MS", ""); !ms.empty()) {
            options.notice_poll_ms = std::atoi(ms.c_str());
        }
        options.start_process = [this, start = options.start_process](
                                    const std::string& program,
                                    const std::optional<std::string>& argument) {
            // The new client has what is left of the run's deadline.
            const auto left = std::chrono::ceil<std::chrono::seconds>(deadline_ - run_clock::now());
            setenv(deadline_variable, std::to_string(std::max<long>(left.count(), 1)).c_str(), 1);
            const platform::start_result started = start(program, argument);
            outcome_.restarted = outcome_.restarted || started.ok();
            return started;
        };
        auto frame = std::make_unique<CMainFrame>(options);
        if (!frame->LoadFrame(CMainFrame::IDR_MAINFRAME,
                              ui::WS_OVERLAPPEDWINDOW | ui::FWS_ADDTOTITLE)) {
            return nullptr;
        }
        outcome_.logged_in = true;
        return frame;
    }

private:
    const bool restarted_;
    const run_clock::time_point deadline_;
    run_outcome outcome_;
    std::unique_ptr<driver> drive_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const std::optional<long> deadline = deadline_seconds();
    if (!deadline) {
        std::fprintf(stderr, "e2e_client: %s is not a positive whole number of seconds\n",
                     deadline_variable);
        return 2;
    }
    const run_clock::time_point ends = run_clock::now() + std::chrono::seconds(*deadline);
    const deadline_guard guard(ends, *deadline);
    driven_app app(argc, argv, ends, *deadline);
    const int code = app.InitInstance() ? app.Run() : app.ExitInstance();
    const std::string failure = app.outcome().failure();
    if (failure.empty()) {
        return code;
    }
    std::fprintf(stderr, "e2e_client: %s\n", failure.c_str());
    return code != 0 ? code : 1;
}
