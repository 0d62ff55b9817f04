/*
 * Gives the list tests a parent window that records link clicks, header clicks and NM_CLICK
 * notifications as strings in its log, and helpers that inject mouse events into a view's
 * viewport. view_click sends a move, then a press, then a release to the same point, so code that
 * reacts to hovering sees the pointer before the button goes down.
 */
#include "tests/controls/lists/list_fixture.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMouseEvent>

#include "qrx_client/controls/lists/control_messages.h"

namespace controls_test {

BEGIN_MESSAGE_MAP(CListParent, CWnd)
ON_MESSAGE(WM_LINKLIST_CLICK, &CListParent::OnLinkClick)
ON_MESSAGE(WM_COLUMNTREE_HEADERCLICK, &CListParent::OnHeaderClick)
END_MESSAGE_MAP()

ui::LRESULT CListParent::OnLinkClick(ui::WPARAM row, ui::LPARAM column) {
    // Row and column arrive unchanged in wParam and lParam, so a link in row 2, column 2 logs
    // "link 2 2".
    log.push_back("link " + std::to_string(row) + " " + std::to_string(column));
    return 0;
}

ui::LRESULT CListParent::OnHeaderClick(ui::WPARAM id, ui::LPARAM header) {
    // lParam carries a pointer to an NMHEADER, and only its iItem is logged, next to the id taken
    // from wParam.
    const auto* nm = reinterpret_cast<const ui::NMHEADER*>(header);
    log.push_back("header click " + std::to_string(id) + " " + std::to_string(nm->iItem));
    return 0;
}

ui::BOOL CListParent::OnNotify(ui::WPARAM wParam, ui::LPARAM lParam, ui::LRESULT* pResult) {
    const auto* nm = reinterpret_cast<const ui::NMHDR*>(lParam);
    if (nm->code == ui::NM_CLICK) {
        log.push_back("NM_CLICK from " + std::to_string(nm->idFrom) + " hwnd " +
                      std::to_string(nm->hwndFrom) + " wParam " + std::to_string(wParam));
    }
    // The base handler still runs, so logging does not change how the notification is otherwise
    // handled.
    return CWnd::OnNotify(wParam, lParam, pResult);
}

void view_mouse(ui::CWnd& wnd, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    auto* area = static_cast<QAbstractScrollArea*>(wnd.GetQWidget());
    QWidget* port = area->viewport();
    // at is in the view's client coordinates, and subtracting the viewport's offset inside the
    // scroll area gives the viewport-local point that Qt delivers.
    const QPoint local = at - port->pos();
    // Only a press reports its button as held; a move or a release reports no held buttons.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent e(type, local, port->mapToGlobal(local), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(port, &e);
}

void view_click(ui::CWnd& wnd, QPoint at) {
    view_mouse(wnd, QEvent::MouseMove, at);
    view_mouse(wnd, QEvent::MouseButtonPress, at, Qt::LeftButton);
    view_mouse(wnd, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

}  // namespace controls_test
