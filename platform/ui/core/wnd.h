#pragma once

// CWnd: the base of every window object. A window object owns one widget on the
// user-interface thread and a handle in the table of live windows.
//
// Thread rules: the public operations may be called from any thread. Off the
// user-interface thread those that return something, or whose effect the caller relies on
// (text, state, geometry, timers, creation and destruction), run there while the caller
// waits; repaint requests are queued. On a window that is gone they do nothing and return
// the "no window" result (0, FALSE, empty text, null). Handlers always run on the
// user-interface thread.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/core/message_map.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/runtime_class.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/win_types.h"
#include "platform/ui/core/window_registry.h"
#include "platform/ui/core/worker_tie.h"

class QRegion;

namespace ui {

class CBrush;
class CDC;
class CFont;

namespace detail {
class widget_bridge;
struct dispatch_frame;
}  // namespace detail

class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)

public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // 0 while the object has no window.
    std::atomic<HWND> m_hWnd{0};
    HWND GetSafeHwnd() const { return m_hWnd.load(); }
    // User-interface thread: the object of a live window, null for a dead handle.
    static CWnd* FromHandle(HWND hwnd);

    // Creation. A child's rectangle is in its parent's client coordinates; a top-level
    // window's (WS_POPUP, or no parent) in screen coordinates, its parent being its owner.
    BOOL CreateEx(DWORD dwExStyle, const std::string& windowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID);
    BOOL Create(const std::string& windowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID);
    // Destroys the window and its children: their handles die first, so that nothing queued
    // reaches them any more, then WM_DESTROY, then PostNcDestroy.
    BOOL DestroyWindow();
    // Takes over the child control `nID` that a dialog template made in `pParent`: this
    // object's widget replaces it with the same handle, place, text, style and state.
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    // Text, in GBK.
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void GetWindowText(std::string& text) const { text = GetWindowText(); }
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

    // The font the window draws its text with. The window keeps the pointer, not a copy: the
    // caller keeps the font alive while the window uses it. Null gives the default font back.
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    // The font SetFont gave; null while the window draws with the default font.
    CFont* GetFont() const;

    // State and geometry.
    BOOL EnableWindow(BOOL bEnable = TRUE);  // nonzero when the window was disabled before
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);  // nonzero when the window was visible before
    BOOL IsWindowVisible() const;
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    // Over the owner (or `pAlternateOwner`), else over the screen; a child in its parent.
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void SetForegroundWindow();
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd);
    // Only the part of the window inside `region` (client coordinates) is drawn and takes
    // input; null gives the whole rectangle back.
    int SetWindowRgn(const QRegion* region, BOOL bRedraw);
    // With LWA_ALPHA the whole window is drawn `alpha`/255 opaque (WS_EX_LAYERED needed).
    BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE alpha, DWORD dwFlags);

    // Repainting: queued from any thread; RDW_UPDATENOW paints before returning.
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL bErase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // Stops drawing the window until UnlockWindowUpdate, which draws it as it then is. One
    // window at a time: FALSE while another one is locked. Any thread.
    BOOL LockWindowUpdate();
    void UnlockWindowUpdate();
    // Sends WM_SETREDRAW: FALSE stops drawing the window, TRUE draws it again. Any thread.
    void SetRedraw(BOOL bRedraw = TRUE);

    // The range of the window's own scroll bar (SB_HORZ or SB_VERT), as the system gives it:
    // the last position is the maximum less the page plus one; 0 to 0 while the window has
    // nothing to scroll that way (its bar is hidden) or is no scrolling window.
    void GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const;
    int GetScrollPos(int nBar) const;

    // Family.
    int GetDlgCtrlID() const { return static_cast<int>(m_id.load()); }
    CWnd* GetDlgItem(int nID) const;
    CWnd* GetParent() const;  // a child's parent, a top-level window's owner
    // Sends `message` to each child window, and with bDeep to their children too, parents
    // before children.
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL bDeep = TRUE);
    void SetDlgItemText(int nID, const std::string& text);
    int GetDlgItemText(int nID, std::string& text) const;

    // Messages and timers.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Returns nIDEvent, the id WM_TIMER carries and KillTimer takes; re-setting an id restarts
    // it. 0 when the window is gone or nIDEvent is 0.
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Focus and capture.
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();

    // User-interface thread: the widget, for the drawing and control layers.
    QWidget* GetQWidget() const { return m_widget.data(); }

    // The tie of the workers that the window starts for itself (worker_tie.h), for this life
    // of its window: it goes with the window, or with the tree the window lies in, and a
    // window made again on the same object starts a new one. Any thread.
    worker_tie workers() const;

    // The message entry point: dispatches through the message maps.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called for queued and input messages to this window or a descendant, innermost first;
    // TRUE takes the message out of the loop.
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The colours of a child control that paints (ctl_color.h): the default answer is the
    // control's own reflected one.
    CBrush* OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

protected:
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // After creation and after SubclassDlgItem, before the window is shown.
    virtual void PreSubclassWindow();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A notification this window sent to its parent comes back here first (reflection).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Last call after the window is gone; an object that lives for its window deletes itself.
    virtual void PostNcDestroy();
    // Default processing of the message being handled, from inside its handler.
    LRESULT Default();

    // The widget this class of window is made of (a detail::wnd_widget<...>).
    virtual QWidget* CreateWidget(QWidget* parent);
    // The widget that holds the window's child windows and whose rectangle is its client
    // area: the window's own widget, or the viewport of a scrolling view.
    virtual QWidget* ClientWidget() const;
    // Top-level widgets only: the Qt window kind (Qt::Window, Qt::Dialog, ...).
    virtual int TopLevelKind() const;
    // Controls keep their text in their widget; plain windows keep it here.
    virtual QString WidgetText() const;
    virtual void SetWidgetText(const QString& text);
    // The object's window is gone (destroyed or taken over); before PostNcDestroy.
    virtual void OnWindowGone();

    static const message_map& GetThisMessageMap();
    virtual const message_map* GetMessageMap() const;

    // Ends the window, if there is one, from the destructor of a class that overrides what the
    // tear-down calls (OnWindowGone, PostNcDestroy, DefWindowProc, WM_DESTROY handlers) or whose
    // object a worker may destroy with its window open: ~CWnd runs after that class's part is
    // gone, and until the window ends the user-interface thread may reach it. Any thread.
    void DestroyInDestructor();

    // Runs `f` with the live window object on the user-interface thread; `none` when the
    // window is gone.
    template <class R, class F>
    R OnUiThread(F&& f, R none) const {
        const HWND h = m_hWnd.load();
        if (h == 0) {
            return none;
        }
        return call_on_ui(
            [h, &f, none]() -> R {
                CWnd* w = detail::window_from_handle(h);
                return w != nullptr ? f(*w) : none;
            },
            none);
    }

    // Child controls made from a dialog template that no member object took over.
    std::vector<std::unique_ptr<CWnd>> m_template_children;

private:
    friend class detail::widget_bridge;
    friend LRESULT deliver_message(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam);
    friend BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
    friend BOOL LockWindowUpdate(HWND hWndLock);

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    void attach(QWidget* widget);
    void detach_tree(bool delete_widget);
    void apply_style();
    CWnd* child_by_id(int id) const;
    POINT map_point(POINT p, bool to_screen) const;
    LRESULT timer_event(int qt_timer_id, bool* ours);
    void apply_redraw();
    static BOOL lock_window_update(HWND hWndLock);

    QPointer<QWidget> m_widget;
    std::atomic<UINT> m_id{0};
    std::atomic<DWORD> m_style{0};
    std::atomic<DWORD> m_ex_style{0};
    QString m_text;
    std::map<UINT_PTR, int> m_timers;
    bool m_track_leave = false;
    bool m_redraw_off = false;  // WM_SETREDRAW FALSE
    mutable std::mutex m_workers_lock;  // guards m_workers
    worker_tie m_workers;
    CFont* m_font = nullptr;
};

// Dispatches one message to `wnd` on the user-interface thread, as a send does.
LRESULT deliver_message(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam);
// TME_LEAVE: one WM_MOUSELEAVE when the mouse next leaves the window; TME_CANCEL withdraws.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
BOOL ReleaseCapture();
// Locks `hWndLock` as CWnd::LockWindowUpdate does; 0 unlocks the locked window.
BOOL LockWindowUpdate(HWND hWndLock);
// The mouse position in screen coordinates.
BOOL GetCursorPos(POINT* point);

}  // namespace ui
