#pragma once

// The dialog of a class that shows on screen and that the test has not dealt with yet.

#include <QApplication>
#include <QWidget>
#include <set>

#include "platform/ui/core/win_types.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui_test {

template <class Dialog>
Dialog* visible_dialog(const std::set<ui::HWND>& dealt_with) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            auto* dialog = dynamic_cast<Dialog*>(ui::detail::owner_of(widget));
            if (dialog != nullptr && dealt_with.count(dialog->GetSafeHwnd()) == 0) {
                return dialog;
            }
        }
    }
    return nullptr;
}

}  // namespace ui_test
