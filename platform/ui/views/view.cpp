/*
 * Ties a view's lifetime to its window: the frame's WM_INITIALUPDATE runs OnInitialUpdate, and
 * PostNcDestroy deletes the object unless its own destructor began the destruction.
 */
#include "platform/ui/views/view.h"

namespace ui {

BEGIN_MESSAGE_MAP(CView, CWnd)
ON_MESSAGE(WM_INITIALUPDATE, &CView::HandleInitialUpdate)
END_MESSAGE_MAP()

CView::~CView() { DestroyInDestructor(); }

void CView::DestroyInDestructor() {
    m_in_destructor = true;
    CWnd::DestroyInDestructor();
}

void CView::OnInitialUpdate() {}

LRESULT CView::HandleInitialUpdate(WPARAM, LPARAM) {
    OnInitialUpdate();
    return 0;
}

void CView::PostNcDestroy() {
    if (!m_in_destructor) {
        delete this;
    }
}

}  // namespace ui
