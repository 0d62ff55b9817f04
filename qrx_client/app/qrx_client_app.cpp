#include "qrx_client/app/qrx_client_app.h"

#include <QApplication>
#include <chrono>
#include <clocale>
#include <thread>

#include "qrx_client/app/about_dlg.h"
#include "qrx_client/app/client_frame_dialogs.h"
#include "qrx_client/foundation/crash/crash_reporter.h"
#include "qrx_client/foundation/loader/dll_manager.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/split_layout.h"
#include "qrx_client/login/login_dlg.h"
#include "qrx_client/queries/query_pages.h"

namespace {

// How long a second start waits for the running instance to answer.
constexpr int raise_answer_ms = 2000;

std::unique_ptr<platform::named_mutex> open_instance_lock() {
    try {
        return std::make_unique<platform::named_mutex>(Cqrx_clientApp::instance_mutex_name);
    } catch (const std::exception& e) {
        // Nothing to wait for or to defer to: this start goes on alone.
        qCritical("The single-instance lock could not be opened: %s", e.what());
        return nullptr;
    }
}

}  // namespace

Cqrx_clientApp::Cqrx_clientApp(int& argc, char** argv) : argc_(argc), argv_(argv) {}

Cqrx_clientApp::~Cqrx_clientApp() {
    frame_.reset();
    raise_listener_.reset();
    qt_.reset();
}

std::string Cqrx_clientApp::command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return line;
}

bool Cqrx_clientApp::exiting() { return CCrashReporter::exiting != 0; }

ui::BOOL Cqrx_clientApp::InitInstance() {
    install_crash_handler();
    if (!take_instance_lock()) {
        return ui::FALSE;
    }
    start_qt();
    start_plugins();
    // The session's views, which the frame makes when its session starts, the list pages the
    // bottom view makes with them, and the dialogs of the frame's commands.
    install_split_layout();
    register_query_pages();
    dialogs_ = std::make_unique<client_frame_dialogs>();
    set_frame_dialogs(dialogs_.get());
    if (run_login() != ui::IDOK) {
        return ui::FALSE;
    }
    frame_ = create_main_frame();
    if (frame_ == nullptr) {
        return ui::FALSE;
    }
    m_pMainWnd = frame_.get();
    frame_->ShowWindow(ui::SW_SHOWMAXIMIZED);
    frame_->UpdateWindow();
    return ui::TRUE;
}

bool Cqrx_clientApp::take_instance_lock() {
    if (command_line(argc_, argv_) == relogin_line) {
        // The instance that asked for this start is still ending: wait for it, however long.
        for (;;) {
            instance_lock_.reset();
            instance_lock_ = open_instance_lock();
            if (instance_lock_ == nullptr || instance_lock_->owned()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(relogin_poll_ms));
        }
    }
    instance_lock_ = open_instance_lock();
    if (instance_lock_ != nullptr && instance_lock_->already_existed()) {
        ui::ask_running_instance_to_raise(instance_mutex_name, raise_answer_ms);
        instance_lock_.reset();
        return false;
    }
    return true;
}

void Cqrx_clientApp::start_qt() {
    if (QCoreApplication::instance() == nullptr) {
        // On an X server Qt hands its pictures over in shared memory and then, before it paints
        // again where the last picture went, waits for the server to have read it: a round
        // trip for every repaint of the scrolling notice line, ten a second while the client
        // rests. Over the connection the small rectangles of such repaints cost less and need
        // no answer. A setting of the user's own is kept.
        if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
            qputenv("QT_XCB_NO_MITSHM", "1");
        }
        qt_ = std::make_unique<QApplication>(argc_, argv_);
        // The standard dialogs (saving a list, printing) speak the desktop's language.
        ui::load_qt_translations();
    }
    // Numbers are read and written with a point whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    if (instance_lock_ != nullptr) {
        raise_listener_ =
            std::make_unique<ui::raise_listener>(instance_mutex_name, main_window_title);
    }
    SetRegistryKey(profile_key);
    LoadStdProfileSettings(recent_file_count);
    const Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
}

void Cqrx_clientApp::start_plugins() {
    // Each step logs its own failures; start-up goes on without what did not load.
    vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
    plugins_started_ = true;
    manager->load_system_modules();
    manager->get_main_object()->events().start();
    manager->load_components();
    vex::tt::init_context ctx{};
    manager->fill_init_context(&ctx);
    manager->init_components(&ctx);
}

ui::INT_PTR Cqrx_clientApp::run_login() {
    CLoginDlg dlg;
    return dlg.DoModal();
}

std::unique_ptr<ui::CWnd> Cqrx_clientApp::create_main_frame() {
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(CMainFrame::IDR_MAINFRAME,
                          ui::WS_OVERLAPPEDWINDOW | ui::FWS_ADDTOTITLE)) {
        return nullptr;
    }
    return frame;
}

int Cqrx_clientApp::ExitInstance() {
    // The frame's object ends its threads before the plug-ins they use go. From its
    // destruction on, a crash is part of the teardown and is not reported.
    m_pMainWnd = nullptr;
    set_frame_dialogs(nullptr);
    if (frame_ != nullptr) {
        CCrashReporter::exiting = 1;
        frame_.reset();
    }
    if (plugins_started_) {
        plugins_started_ = false;
        vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
        manager->get_main_object()->events().stop();
        manager->release_components();
        manager->release_system_modules();
        vex::tt::dll_manager::delete_instance();
    }
    if (m_gdiplusToken != 0) {
        Gdiplus::GdiplusShutdown(m_gdiplusToken);
        m_gdiplusToken = 0;
    }
    raise_listener_.reset();
    return ui::CWinApp::ExitInstance();
}

ui::BOOL Cqrx_clientApp::OnCommand(ui::UINT nID) {
    switch (nID) {
        case ID_APP_ABOUT: OnAppAbout(); return ui::TRUE;
        case ID_FILE_NEW: OnFileNew(); return ui::TRUE;
        case ID_FILE_OPEN: OnFileOpen(); return ui::TRUE;
        default: return ui::CWinApp::OnCommand(nID);
    }
}

void Cqrx_clientApp::OnAppAbout() {
    CAboutDlg about;
    about.DoModal();
}
