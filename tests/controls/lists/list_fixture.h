#pragma once

// What the list and column tree tests share: a parent that logs the list messages and the
// notifications forwarded to it, and mouse input into a view's client area.

#include <QEvent>
#include <QPoint>
#include <string>
#include <vector>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/wnd.h"

namespace controls_test {

class CListParent : public ui::CWnd {
public:
    std::vector<std::string> log;

protected:
    ui::LRESULT OnLinkClick(ui::WPARAM row, ui::LPARAM column);
    ui::LRESULT OnHeaderClick(ui::WPARAM id, ui::LPARAM header);
    ui::BOOL OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* pResult) override;
    DECLARE_MESSAGE_MAP()
};

// A mouse event at `at`, in the client coordinates of the view `wnd` (a list or a tree),
// delivered where Qt delivers it: to the view's viewport.
void view_mouse(ui::CWnd& wnd, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton);
void view_click(ui::CWnd& wnd, QPoint at);

}  // namespace controls_test
