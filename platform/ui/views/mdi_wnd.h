#pragma once

// The multiple-document frame and its child frames. The MDI frame's client window (its pane
// AFX_IDW_PANE_FIRST, the grey work area) holds the child frames; a maximised child fills it
// and follows its size, a restored one keeps its own rectangle. Children draw no caption of
// their own; with FWS_ADDTOTITLE the active child's title (GetTitle) is what the frame adds to
// its own title, nothing while it is empty (frame_wnd.h). The frame routes a command to its
// active child (which offers it to its active view, then to its own handlers) before its own
// handlers (frame_wnd.h).

#include <memory>

#include "platform/ui/views/frame_wnd.h"

namespace ui {

class CMDIChildWnd;

namespace detail {
class mdi_client;
}

class CMDIFrameWnd : public CFrameWnd {
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    // The child created or activated last that still exists; null for none.
    CMDIChildWnd* MDIGetActive() const;
    void MDIActivate(CMDIChildWnd* pChild);

protected:
    // Makes the client window that holds the children.
    BOOL OnCreateClient(CREATESTRUCT* lpcs, CCreateContext* pContext) override;
    BOOL RouteCommand(WPARAM wParam) override;
    void OnUpdateFrameTitle() override;

private:
    friend class CMDIChildWnd;
    std::unique_ptr<detail::mdi_client> m_client;
    HWND m_active_child = 0;
};

// A child frame. Made with `new`: the object deletes itself when its window is destroyed.
class CMDIChildWnd : public CFrameWnd {
public:
    // Creates the child (string nIDResource as title) in the client window of pParentWnd,
    // which must be a CMDIFrameWnd, over the whole work area; it becomes the active child.
    // The child is hidden until ShowWindow.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                   CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;

    // SW_SHOWMAXIMIZED fills the work area from now on; SW_SHOWNORMAL and SW_RESTORE give the
    // child its own rectangle back. Other commands as for any window.
    BOOL ShowWindow(int nCmdShow);
    BOOL IsZoomed() const { return m_maximized ? TRUE : FALSE; }

protected:
    void PostNcDestroy() override;
    // The child's title changed: the frame's title follows.
    void OnUpdateFrameTitle() override;

private:
    friend class detail::mdi_client;
    HWND m_frame = 0;
    bool m_maximized = false;  // user-interface thread
};

}  // namespace ui
