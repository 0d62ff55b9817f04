#include "tests/queries/tree_click.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>

namespace queries_test {

void click_tree_cell(CColumnTreeCtrl& host, ui::HTREEITEM row, int column) {
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    ui::CRect item;
    ASSERT_TRUE(tree.GetItemRect(row, &item, ui::FALSE));
    const QPoint at(host.GetColumnLeft(column) + host.GetColumnWidth(column) / 2 -
                        host.GetHorizontalOffset(),
                    (item.top + item.bottom) / 2);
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
}

}  // namespace queries_test
