#include "platform/ui/core/win_app.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base/profile_settings.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

std::atomic<CWinApp*> the_app{nullptr};

// What WM_QUIT has done so far; user-interface thread only.
struct quit_state {
    std::optional<int> pending;            // WM_QUIT arrived and no loop took it yet
    bool running = false;                  // CWinApp::Run is inside the application's loop
    int run_level = 0;                     // the thread's loop level inside that loop
    std::vector<QEventLoop*> modal_loops;  // innermost last
};

quit_state& quitting() {
    static auto* state = new quit_state;
    return *state;
}

// The application's loop ends only from its own level: ending it from a nested loop would
// end that loop too, and every loop started after it (a serving wait in a destructor) until
// the application's loop has returned. So the nested loops that WM_QUIT ends go first, and
// the application's loop ends once control is back in it.
void end_loops() {
    quit_state& q = quitting();
    if (!q.pending) {
        return;
    }
    for (QEventLoop* loop : q.modal_loops) {
        loop->exit(-1);
    }
    if (!q.running) {
        return;
    }
    if (QThread::currentThread()->loopLevel() <= q.run_level) {
        QCoreApplication::exit(*q.pending);
    } else {
        QTimer::singleShot(1, [] { end_loops(); });
    }
}

class quit_event final : public queued_event {
public:
    explicit quit_event(int code) : code_(code) {}
    void deliver() override {
        quitting().pending = code_;
        end_loops();
    }

private:
    int code_;
};

// Qt's quit and the window system's log-out arrive as QEvent::Quit for the application
// object; Qt would close every window and end the loop. The main window decides instead.
class exit_request_filter final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // Qt drops a quit still queued when it shows a new top-level window (a wait
            // indicator a worker asked for): the quit is taken now, before that happens.
            QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::Quit);
            return false;
        }
        if (e->type() != QEvent::Quit || watched != QCoreApplication::instance()) {
            return false;
        }
        CWnd* main = AfxGetMainWnd();
        if (main == nullptr || !ui::PostMessage(main->GetSafeHwnd(), WM_CLOSE)) {
            PostQuitMessage(0);
        }
        e->ignore();  // not ended here: the loop ends when the main window is gone
        return true;
    }
};

}  // namespace

CWinApp::CWinApp() { the_app = this; }

CWinApp::~CWinApp() {
    CWinApp* self = this;
    the_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    quit_state& q = quitting();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !is_ui_thread()) {
        return ExitInstance();
    }
    if (!q.pending) {
        exit_request_filter filter;
        app->installEventFilter(&filter);
        // Only WM_QUIT ends the program: closing its last window does not.
        if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
            gui->setQuitOnLastWindowClosed(false);
        }
        q.running = true;
        q.run_level = QThread::currentThread()->loopLevel() + 1;
        const int code = QCoreApplication::exec();
        q.running = false;
        app->removeEventFilter(&filter);
        if (!q.pending) {
            q.pending = code;  // the loop ended without WM_QUIT (the application's exit)
        }
    }
    m_exit_code = *q.pending;
    q.pending.reset();
    return ExitInstance();
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return m_exit_code;
}

BOOL CWinApp::OnCommand(UINT) { return FALSE; }

CWinApp* AfxGetApp() { return the_app.load(); }

void load_qt_translations() {
    QCoreApplication* qt = QCoreApplication::instance();
    if (qt == nullptr) {
        throw std::logic_error("Qt's translations are loaded into a Qt application object");
    }
    const QLocale locale = QLocale::system();
    if (locale.language() == QLocale::English || locale.language() == QLocale::C) {
        return;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>(qt);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        qWarning("Qt has no translations for the locale %s in %s: its dialogs speak English",
                 qPrintable(locale.name()), qPrintable(folder));
        return;
    }
    QCoreApplication::installTranslator(translator.release());
}

CWnd* AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pMainWnd : nullptr;
}

void PostQuitMessage(int nExitCode) {
    // After everything queued before it, as WM_QUIT comes after the posted messages.
    post_queued(std::make_unique<quit_event>(nExitCode), Qt::LowEventPriority);
}

namespace detail {

void window_destroyed(CWnd* wnd) {
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == wnd) {
        app->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
}

bool run_modal_loop(QEventLoop& loop) {
    quit_state& q = quitting();
    if (q.pending) {
        return false;
    }
    q.modal_loops.push_back(&loop);
    loop.exec();
    q.modal_loops.erase(std::find(q.modal_loops.begin(), q.modal_loops.end(), &loop));
    return !q.pending;
}

bool modal_loops_running() { return !quitting().modal_loops.empty(); }

}  // namespace detail
}  // namespace ui
