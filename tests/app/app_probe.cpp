// The client's application object with its login and main frame stood in for, so a test can
// watch start-up and shutdown from outside. It prints one line per event on standard output:
//   "login <argument line>"  the login dialog would open here;
//   "frame"                  the stand-in main window opened (minimised);
//   "restored"               something brought that window back to its normal state; the
//                            probe then closes it;
//   "exit"                   ExitInstance runs.
// QRX_PROBE_LOGIN=ok lets the login succeed (otherwise it is cancelled); QRX_PROBE_TITLE
// names the stand-in window (otherwise it carries the client's title). QRX_PROBE_CRASH=login
// crashes the probe where the login would run ("crashing" first), QRX_PROBE_CRASH=frame
// closes the stand-in window at once and crashes while its object is destroyed.
// QRX_PROBE_RECENT="a|b|..." prints, where the login would run, "recent " and the recent-file
// list that start-up read from the profile (joined by "|"), then adds those files to it in that
// order.

#include <QTimer>
#include <algorithm>
#include <csignal>
#include <string>

#include "platform/ui/core/wnd.h"
#include "qrx_client/app/qrx_client_app.h"
#include "qrx_client/foundation/crash/crash_reporter.h"
#include "tests/app/probe_lines.h"

namespace {

void crash_if(const char* where) {
    if (env_or("QRX_PROBE_CRASH", "") == where) {
        say("crashing");
        std::raise(SIGSEGV);
    }
}

class stand_in_frame final : public ui::CWnd {
public:
    ~stand_in_frame() override { crash_if("frame"); }
};

class probe_app final : public Cqrx_clientApp {
public:
    probe_app(int& argc, char** argv) : Cqrx_clientApp(argc, argv), argc_(argc), argv_(argv) {}

    int ExitInstance() override {
        say("exit");
        return Cqrx_clientApp::ExitInstance();
    }

protected:
    ui::INT_PTR run_login() override {
        say("login " + command_line(argc_, argv_));
        // The error report's own program would wait for a user; this one just ends.
        CCrashReporter::set_error_report_program("/bin/true");
        crash_if("login");
        const std::string recent = env_or("QRX_PROBE_RECENT", "");
        if (!recent.empty()) {
            std::string shown;
            for (const std::string& file : recent_files()) {
                shown += (shown.empty() ? "" : "|") + file;
            }
            say("recent " + shown);
            for (std::size_t at = 0; at <= recent.size();) {
                const std::size_t bar = std::min(recent.find('|', at), recent.size());
                AddToRecentFileList(recent.substr(at, bar - at));
                at = bar + 1;
            }
        }
        return env_or("QRX_PROBE_LOGIN", "") == "ok" ? ui::IDOK : ui::IDCANCEL;
    }

    std::unique_ptr<ui::CWnd> create_main_frame() override {
        auto window = std::make_unique<stand_in_frame>();
        if (!window->CreateEx(0, env_or("QRX_PROBE_TITLE", main_window_title),
                              ui::WS_OVERLAPPEDWINDOW, ui::CRect(0, 0, 400, 300), nullptr, 0)) {
            return nullptr;
        }
        ui::CWnd* shown = window.get();
        // Once start-up has shown it, the window goes to the task bar; from then on the
        // probe waits for it to come back.
        QTimer::singleShot(0, [shown] {
            say("frame");
            if (env_or("QRX_PROBE_CRASH", "") == "frame") {
                shown->DestroyWindow();
                return;
            }
            shown->ShowWindow(ui::SW_MINIMIZE);
            auto* watch = new QTimer(shown->GetQWidget());
            QObject::connect(watch, &QTimer::timeout, [shown, watch] {
                if (!shown->GetQWidget()->isMinimized()) {
                    watch->stop();
                    say("restored");
                    shown->DestroyWindow();
                }
            });
            watch->start(10);
        });
        return window;
    }

private:
    int& argc_;
    char** argv_;
};

}  // namespace

int main(int argc, char* argv[]) {
    probe_app app(argc, argv);
    if (!app.InitInstance()) {
        return app.ExitInstance();
    }
    return app.Run();
}
