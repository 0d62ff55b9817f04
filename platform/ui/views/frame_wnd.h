#pragma once

// Frame windows: a window with a menu bar at the top, a status bar at the bottom (its child
// with id AFX_IDW_STATUS_BAR) and a client window (its child with id AFX_IDW_PANE_FIRST, a
// splitter or the MDI client) in what is left, re-laid out whenever the frame changes size.
//
// Command routing: a command from the menu bar or an accelerator (WM_COMMAND with no control
// handle) goes to the active view first, then to the frame's own handlers; a top-level frame
// then offers it to the application object. A control's notification goes to the frame's own
// handlers only, as in any window.
//
// The views/ folder holds the frame, MDI, menu and status-bar windows; it builds on the core
// of platform/ui (CWnd, messages, threads) and knows nothing of the client.

#include <QPointer>

#include "platform/ui/core/wnd.h"

class QMenuBar;

namespace ui {

class CMenu;

// Frame style: the open document's name goes into the title. This program opens no
// documents, so the frame's title is its resource string alone.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000u;

// What a frame's creation hands to OnCreateClient. The frames of this program make their
// views themselves, so it carries nothing.
struct CCreateContext {};

class CFrameWnd : public CWnd {
public:
    // Creates the frame with string nIDResource as its title (string_table.h). The style
    // decides: WS_CHILD makes it a child of pParentWnd, else a top-level window it owns.
    // After WM_CREATE the frame answers WM_GETMINMAXINFO, and its minimum track size becomes
    // the least size the user can give it.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd = nullptr,
                           CCreateContext* pContext = nullptr);

    // Shows `pMenu` as the frame's menu bar (null takes it away). The frame keeps the pointer:
    // the caller keeps the menu alive while the frame shows it. User-interface thread.
    BOOL SetMenu(CMenu* pMenu);
    CMenu* GetMenu() const { return m_menu; }

    // The view that gets commands first; null for none. User-interface thread.
    void SetActiveView(CWnd* pView);
    CWnd* GetActiveView() const;

    // Places the menu bar, the status bar and the client window for the current size.
    virtual void RecalcLayout();

protected:
    // Called from WM_CREATE; FALSE makes the creation fail. By default nothing is made.
    virtual BOOL OnCreateClient(CREATESTRUCT* lpcs, CCreateContext* pContext);
    // A command from a menu or an accelerator: TRUE when a handler on the route took it.
    virtual BOOL RouteCommand(WPARAM wParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(CREATESTRUCT* lpcs);
    void OnSize(UINT nType, int cx, int cy);
    // The default close: the frame is destroyed.
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void build_menu_bar();
    // Sends WM_GETMINMAXINFO and applies its minimum track size.
    void apply_min_max_info();

    CMenu* m_menu = nullptr;
    QPointer<QMenuBar> m_menu_bar;
    HWND m_active_view = 0;
    CCreateContext* m_create_context = nullptr;
};

}  // namespace ui
