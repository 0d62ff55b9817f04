/*
 * Runs the multiple-document frame and its child frames. The frame's OnCreateClient makes a grey
 * client window in which each child frame is created hidden. A maximised child is resized to that
 * window whenever the window changes size. The frame keeps its active child as a window handle and
 * looks it up again on every use. Title changes go from the child up to the frame, and commands go
 * from the frame down to its active child before the frame's own handlers.
 */
#include "platform/ui/views/mdi_wnd.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace detail {

// The work area of an MDI frame.
class mdi_client : public CWnd {
protected:
    QWidget* CreateWidget(QWidget* parent) override {
        auto* w = new wnd_widget<QWidget>(this, parent);
        // The application work space's grey shows where no child covers the area.
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, QColor(171, 171, 171));
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        return w;
    }

    // Only maximised child frames follow the work area's new size; restored ones keep their
    // rectangle.
    void OnSize(UINT, int cx, int cy) {
        for (QObject* child : GetQWidget()->children()) {
            // Only the work area's child frames pass this cast; other child objects are skipped.
            auto* frame = dynamic_cast<CMDIChildWnd*>(owner_of(qobject_cast<QWidget*>(child)));
            if (frame != nullptr && frame->m_maximized) {
                frame->MoveWindow(0, 0, cx, cy);
            }
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(mdi_client, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

}  // namespace detail

CMDIFrameWnd::CMDIFrameWnd() = default;

CMDIFrameWnd::~CMDIFrameWnd() {
    // The children go with the frame's window, while the client object still stands.
    DestroyInDestructor();
}

BOOL CMDIFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext*) {
    m_client = std::make_unique<detail::mdi_client>();
    CRect area;
    GetClientRect(&area);
    // The work area starts as the frame's whole client rectangle; its pane id lets RecalcLayout
    // place it later.
    return m_client->Create("", WS_CHILD | WS_VISIBLE, area, this, AFX_IDW_PANE_FIRST);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    return dynamic_cast<CMDIChildWnd*>(FromHandle(m_active_child));
}

void CMDIFrameWnd::MDIActivate(CMDIChildWnd* pChild) {
    // A handle rather than a pointer, so a destroyed child no longer comes back as a live
    // CMDIChildWnd through MDIGetActive.
    m_active_child = pChild != nullptr ? pChild->GetSafeHwnd() : 0;
    OnUpdateFrameTitle();
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
    const CMDIChildWnd* child = MDIGetActive();
    UpdateFrameTitleForDocument(child != nullptr ? child->GetTitle() : std::string());
}

BOOL CMDIFrameWnd::RouteCommand(WPARAM wParam) {
    CMDIChildWnd* child = MDIGetActive();
    // A nonzero answer means the child's route (its view, then its handlers) took the command;
    // otherwise the frame's own route gets it.
    if (child != nullptr && child->SendMessage(WM_COMMAND, wParam, 0) != 0) {
        return TRUE;
    }
    return CFrameWnd::RouteCommand(wParam);
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    // A call from another thread runs the whole creation on the user-interface thread and returns
    // its result.
    if (!is_ui_thread()) {
        return call_on_ui(
            [&] { return LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext); }, FALSE);
    }
    auto* frame = dynamic_cast<CMDIFrameWnd*>(pParentWnd);
    // The parent must be an MDI frame whose work area already exists, that is, one whose own
    // creation has finished.
    if (frame == nullptr || frame->m_client == nullptr || frame->m_client->GetSafeHwnd() == 0) {
        return FALSE;
    }
    // Forced to be a child of the work area and hidden: WS_OVERLAPPEDWINDOW | WS_VISIBLE becomes
    // WS_OVERLAPPEDWINDOW | WS_CHILD.
    const DWORD style = (dwDefaultStyle | WS_CHILD) & ~WS_VISIBLE;
    if (!CFrameWnd::LoadFrame(nIDResource, style, frame->m_client.get(), pContext)) {
        return FALSE;
    }
    m_frame = frame->GetSafeHwnd();
    // Activation also makes the frame rebuild its title from this child's title.
    frame->MDIActivate(this);
    return TRUE;
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    return dynamic_cast<CMDIFrameWnd*>(FromHandle(m_frame));
}

BOOL CMDIChildWnd::ShowWindow(int nCmdShow) {
    if (!is_ui_thread()) {
        return call_on_ui([&] { return ShowWindow(nCmdShow); }, FALSE);
    }
    // Maximising is done by size: set the flag first so later work-area resizes keep the child
    // filling it, then size it now and show it plainly.
    if (nCmdShow == SW_SHOWMAXIMIZED) {
        m_maximized = true;
        if (CWnd* area = GetParent()) {
            CRect rect;
            area->GetClientRect(&rect);
            MoveWindow(rect);
        }
        return CWnd::ShowWindow(SW_SHOW);
    }
    // SW_HIDE, SW_SHOW and other commands leave the maximised state as it is.
    if (nCmdShow == SW_SHOWNORMAL || nCmdShow == SW_RESTORE) {
        m_maximized = false;
    }
    return CWnd::ShowWindow(nCmdShow);
}

void CMDIChildWnd::PostNcDestroy() { delete this; }

void CMDIChildWnd::OnUpdateFrameTitle() {
    // The child's own text is set first, then the frame's, whose added part is the active child's
    // title.
    CFrameWnd::OnUpdateFrameTitle();
    if (CMDIFrameWnd* frame = GetMDIFrame()) {
        frame->OnUpdateFrameTitle();
    }
}

}  // namespace ui
