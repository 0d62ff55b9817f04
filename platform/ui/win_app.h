#pragma once

// CWinApp: the application object. It owns the program's message loop, which ends on
// WM_QUIT (PostQuitMessage), and names the main window: the default owner of modal windows,
// whose destruction ends the loop. An exit request from outside (Qt's quit, the window
// system's log-out) reaches the main window as WM_CLOSE, so the window decides, as it does
// for its close box.

#include "platform/ui/win_types.h"

class QEventLoop;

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

protected:
    int m_exit_code = 0;
};

// The application object, null when none exists.
CWinApp* AfxGetApp();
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
}  // namespace detail

}  // namespace ui
