#pragma once

// CView: a window that fills a pane of a frame or a splitter. Views are made with `new` and
// live for their window: the object deletes itself once the window is gone. The frame that
// made them sends them WM_INITIALUPDATE when every pane exists, which runs OnInitialUpdate.

#include "platform/ui/core/wnd.h"

namespace ui {

// A frame's views set themselves up (all panes exist by then).
inline constexpr UINT WM_INITIALUPDATE = 0x0364;

class CView : public CWnd {
public:
    CView() = default;
    ~CView() override;

    virtual void OnInitialUpdate();

protected:
    // Deletes the object, unless its destruction is what ended the window.
    void PostNcDestroy() override;
    // As CWnd's, for the destructor of a view class: the object is already being deleted.
    void DestroyInDestructor();

    DECLARE_MESSAGE_MAP()

private:
    LRESULT HandleInitialUpdate(WPARAM, LPARAM);

    bool m_in_destructor = false;
};

}  // namespace ui
