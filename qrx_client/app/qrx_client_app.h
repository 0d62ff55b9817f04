#pragma once

// Cqrx_clientApp: the client program's application object. It owns the order of start-up
// (crash capture, one running instance, the Qt application, the plug-ins, the login, the
// main frame) and of shutdown (the event dispatcher, the plug-ins), and the About command.
//
// Start-up and shutdown run on the user-interface thread. ExitInstance runs after a start
// that returned FALSE as well (a second instance, a cancelled login), and copes with any
// step not having run.

#include <memory>
#include <string>
#include <vector>

#include "platform/base/named_mutex.h"
#include "platform/gdi/gdiplus_types.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/desktop/instance_raise.h"

class QApplication;
class client_frame_dialogs;

class Cqrx_clientApp : public ui::CWinApp {
public:
    static constexpr const char* instance_mutex_name = "QRX_FE_EXE_MUTX";
    static constexpr const char* main_window_title = "禾悦宝交易系统";
    // The whole argument line of a start that must wait for the ending instance.
    static constexpr const char* relogin_line = "RELOGIN";
    static constexpr int relogin_poll_ms = 100;
    static constexpr int ID_APP_ABOUT = 57664;
    static constexpr int ID_FILE_NEW = 57600;
    static constexpr int ID_FILE_OPEN = 57601;
    // The program's profile lives under this key, with the standard settings' recent-file list
    // of this many entries.
    static constexpr const char* profile_key = "应用程序向导生成的本地应用程序";
    static constexpr ui::UINT recent_file_count = 4;

    // argc and argv: the program's own, for the Qt application start-up makes when the
    // process has none yet. They must outlive the object.
    Cqrx_clientApp(int& argc, char** argv);
    ~Cqrx_clientApp() override;

    ui::BOOL InitInstance() override;
    int ExitInstance() override;
    ui::BOOL OnCommand(ui::UINT nID) override;

    void OnAppAbout();

    // Set while the main frame is destroyed (the frame sets it): a crash from then on is not
    // reported.
    static bool exiting();

    // The arguments after the program's name joined by blanks, as the command line reads.
    static std::string command_line(int argc, char** argv);

protected:
    // The login dialog, modal without a parent; its result.
    virtual ui::INT_PTR run_login();
    // The main frame loaded from resource 128; null when it failed to load.
    virtual std::unique_ptr<ui::CWnd> create_main_frame();

private:
    // Step 2: false when another instance runs (its window has been asked to come forward).
    bool take_instance_lock();
    void start_qt();
    void start_plugins();

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<platform::named_mutex> instance_lock_;
    std::unique_ptr<ui::raise_listener> raise_listener_;
    // Registered from start-up until shutdown, when the frame goes.
    std::unique_ptr<client_frame_dialogs> dialogs_;
    // The main window's object; its window ends the message loop when it is destroyed.
    std::unique_ptr<ui::CWnd> frame_;
    Gdiplus::ULONG_PTR m_gdiplusToken = 0;
    bool plugins_started_ = false;
};
