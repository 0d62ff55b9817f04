#pragma once

// Frame windows: a window with a menu bar at the top, a status bar at the bottom (its child
// with id AFX_IDW_STATUS_BAR), the docking areas that EnableDocking makes on its sides, and a
// client window (its child with id AFX_IDW_PANE_FIRST, a splitter or the MDI client) in what
// is left, re-laid out whenever the frame changes size.
//
// Title: the frame keeps its own title (GetTitle: the resource string it was loaded with, or
// what SetTitle gave it). With FWS_ADDTOTITLE its window text is that title with the title of
// what it shows added (for an MDI frame, the active child's title): "own - added", or with
// FWS_PREFIXTITLE "added - own"; the own title alone when there is nothing to add. Without
// FWS_ADDTOTITLE the window text is left as it is. The text follows the style, SetTitle and
// the activation of a child.
//
// Command routing: a command from the menu bar or an accelerator (WM_COMMAND with no control
// handle) goes to the active view first, then to the frame's own handlers; a top-level frame
// then offers it to the application object. A control's notification goes to the frame's own
// handlers only, as in any window.
//
// The views/ folder holds the frame, MDI, menu and status-bar windows; it builds on the core
// of platform/ui (CWnd, messages, threads) and knows nothing of the client.

#include <QPointer>
#include <string>

#include "platform/ui/core/wnd.h"

class QMenuBar;

namespace ui {

class CMenu;

// Frame styles: the title of what the frame shows goes into its title, after its own title
// or (with FWS_PREFIXTITLE too) before it.
inline constexpr DWORD FWS_ADDTOTITLE = 0x00008000u;
inline constexpr DWORD FWS_PREFIXTITLE = 0x00004000u;

// The sides EnableDocking makes docking areas on.
inline constexpr DWORD CBRS_ALIGN_LEFT = 0x1000u;
inline constexpr DWORD CBRS_ALIGN_TOP = 0x2000u;
inline constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000u;
inline constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000u;
inline constexpr DWORD CBRS_ALIGN_ANY = 0xF000u;

// The docking areas' child ids.
inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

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

    // Places the menu bar, the status bar, the docking areas and the client window for the
    // current size.
    virtual void RecalcLayout();

    // Makes a docking area on each side that dwDockStyle names (CBRS_ALIGN_...), a child with
    // id AFX_IDW_DOCKBAR_<side>: the bars put into it line that side of the frame, under the
    // menu bar and above the status bar, the top and bottom areas across the whole width.
    // An area takes the room its visible bars need, none while it is empty. A side that has an
    // area already keeps it. User-interface thread.
    void EnableDocking(DWORD dwDockStyle);

    // The frame's own title (see above). User-interface thread.
    void SetTitle(const std::string& title);
    std::string GetTitle() const { return m_title; }

protected:
    // Called from WM_CREATE; FALSE makes the creation fail. By default nothing is made.
    virtual BOOL OnCreateClient(CREATESTRUCT* lpcs, CCreateContext* pContext);
    // Sets the window text from the title and the style (see above). A plain frame has nothing
    // to add to its own title.
    virtual void OnUpdateFrameTitle();
    // The window text for `added` (the title of what the frame shows; empty for none).
    void UpdateFrameTitleForDocument(const std::string& added);
    // A command from a menu or an accelerator: TRUE when a handler on the route took it.
    virtual BOOL RouteCommand(WPARAM wParam);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(CREATESTRUCT* lpcs);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnStyleChanged(WPARAM wParam, LPARAM lParam);
    // The default close: the frame is destroyed.
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    void build_menu_bar();
    // Sends WM_GETMINMAXINFO and applies its minimum track size.
    void apply_min_max_info();

    // The client window's rectangle: `area` less the room of the docking areas, which are
    // placed along its sides.
    CRect place_docking_areas(CRect area);

    std::string m_title;
    CMenu* m_menu = nullptr;
    QPointer<QMenuBar> m_menu_bar;
    HWND m_active_view = 0;
    CCreateContext* m_create_context = nullptr;
};

}  // namespace ui
