// CWnd: the window's own scroll bars (those of a scrolling view).

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <utility>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/view_widget.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

const QScrollBar* own_bar(const CWnd& w, int nBar) {
    auto* area = qobject_cast<QAbstractScrollArea*>(w.GetQWidget());
    if (area == nullptr) {
        return nullptr;
    }
    // The bars follow the rows once they are laid out.
    if (auto* view = dynamic_cast<owed_layout*>(area)) {
        view->lay_out_owed();
    }
    return nBar == SB_VERT   ? area->verticalScrollBar()
           : nBar == SB_HORZ ? area->horizontalScrollBar()
                             : nullptr;
}

}  // namespace

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const {
    const auto range = OnUiThread(
        [nBar](CWnd& w) {
            const QScrollBar* bar = own_bar(w, nBar);
            if (bar == nullptr || bar->maximum() <= bar->minimum()) {
                return std::pair{0, 0};
            }
            // Qt's maximum is the last position; the system's range ends with the page.
            return std::pair{bar->minimum(), bar->maximum() + bar->pageStep() - 1};
        },
        std::pair{0, 0});
    if (lpMinPos != nullptr) {
        *lpMinPos = range.first;
    }
    if (lpMaxPos != nullptr) {
        *lpMaxPos = range.second;
    }
}

int CWnd::GetScrollPos(int nBar) const {
    return OnUiThread(
        [nBar](CWnd& w) {
            const QScrollBar* bar = own_bar(w, nBar);
            return bar != nullptr ? bar->value() : 0;
        },
        0);
}

}  // namespace ui
