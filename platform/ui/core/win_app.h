#pragma once

// CWinApp: the application object. It owns the program's message loop, which ends on
// WM_QUIT (PostQuitMessage), and names the main window: the default owner of modal windows,
// whose destruction ends the loop. An exit request from outside (Qt's quit, the window
// system's log-out) reaches the main window as WM_CLOSE, so the window decides, as it does
// for its close box.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"

class QEventLoop;

namespace platform {
class profile_settings;
}

namespace ui {

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // User-interface thread. Destroying it ends the message loop.
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance();
    // Serves the user-interface thread until WM_QUIT, then returns ExitInstance(). A WM_QUIT
    // posted before returns at once.
    virtual int Run();
    // The exit code WM_QUIT carried.
    virtual int ExitInstance();
    // The last stop of a menu command that no window of the top-level frame's route handled
    // (frame_wnd.h); TRUE when the application handled it.
    virtual BOOL OnCommand(UINT nID);

    // The framework's New and Open commands, for an application whose command map names them.
    // This framework keeps no document types: New makes no document and Open has none to open,
    // so both are handled and change nothing.
    void OnFileNew();
    void OnFileOpen();

    // The program's profile is kept under `key` (GBK): the file "<program name>.ini" in the
    // folder `key` of the user's configuration folder. Before LoadStdProfileSettings.
    void SetRegistryKey(const std::string& key);
    // Opens the profile and reads the standard settings: the recent-file list, of at most
    // nMaxMRU entries. When the profile cannot be opened the list is kept for this run alone
    // (the failure is logged).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // Puts a file (GBK path) first in the recent-file list; the same path further down moves up,
    // and an entry beyond the list's size drops off. Nothing before LoadStdProfileSettings.
    virtual void AddToRecentFileList(const std::string& lpszPathName);
    // The recent files, the newest first.
    const std::vector<std::string>& recent_files() const { return m_recent_files; }

protected:
    // Writes the recent-file list to the profile; ExitInstance does it.
    void SaveStdProfileSettings();

    int m_exit_code = 0;

private:
    std::string m_registry_key;
    std::unique_ptr<platform::profile_settings> m_profile;
    std::vector<std::string> m_recent_files;
    UINT m_max_recent_files = 0;
};

// The application object, null when none exists.
CWinApp* AfxGetApp();

// Qt's own texts (the standard dialogs' buttons and captions) in the desktop's language: installs
// Qt's translations for the user's locale (LANG and LC_* as the desktop sets them), kept with the
// Qt application object. English needs none; where Qt has no translations for the locale its
// dialogs keep its English, and a warning says so. Once, after the Qt application object is
// made; throws std::logic_error without one.
void load_qt_translations();
// The application's main window; null without one. User-interface thread.
CWnd* AfxGetMainWnd();

// Ends the message loop with `nExitCode` once the messages queued before it are handled;
// modal loops on the user-interface thread end with it (their DoModal answers -1). Any
// thread.
void PostQuitMessage(int nExitCode);

namespace detail {
// Called as each window is destroyed: the main window's end ends the loop.
void window_destroyed(CWnd* wnd);
// Runs a modal loop on the user-interface thread; false when WM_QUIT ended it (or was
// already pending, in which case it does not start).
bool run_modal_loop(QEventLoop& loop);
// Whether a modal loop runs on the user-interface thread now.
bool modal_loops_running();
}  // namespace detail

}  // namespace ui
