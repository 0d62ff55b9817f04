#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

#include "platform/ui/core/control_defs.h"
#include "tests/queries/tree_click.h"

namespace queries_test {

bool send_tree_cell_click(CColumnTreeCtrl& host, ui::HTREEITEM row, int column) {
    // A cell beyond the shown width is scrolled into view first, as the user drags the bar.
    ui::CRect client;
    host.GetClientRect(&client);
    const int left = host.GetColumnLeft(column);
    const int offset = host.GetHorizontalOffset();
    if (left < offset || left + host.GetColumnWidth(column) > offset + client.Width()) {
        host.SendMessage(ui::WM_HSCROLL, ui::MAKEWPARAM(ui::SB_THUMBTRACK, left), 0);
    }
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    ui::CRect item;
    if (!tree.GetItemRect(row, &item, ui::FALSE)) {
        return false;
    }
    // The tree spans the columns' whole width, moved left by the host's offset: its own
    // coordinates are the columns'.
    const QPoint at(left + host.GetColumnWidth(column) / 2, (item.top + item.bottom) / 2);
    auto* area = static_cast<QAbstractScrollArea*>(tree.GetQWidget());
    QWidget* port = area->viewport();
    const QPoint local = at - port->pos();
    QCursor::setPos(port->mapToGlobal(local));
    for (const auto type :
         {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress
                                          ? Qt::MouseButtons(Qt::LeftButton)
                                          : Qt::MouseButtons();
        QMouseEvent e(type, local, port->mapToGlobal(local), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    }
    return true;
}

}  // namespace queries_test
