/*
 * Gathers every open on-screen keyboard by passing each top-level widget through
 * ui::detail::owner_of and keeping those that cast to CPopupKeyBoard.
 */
#pragma once

// The on-screen keyboards open at the moment.

#include <QApplication>
#include <QWidget>
#include <vector>

#include "platform/ui/core/wnd_widget.h"
#include "qrx_client/controls/inputs/popup_key_board.h"

namespace controls_test {

inline std::vector<CPopupKeyBoard*> open_keyboards() {
    std::vector<CPopupKeyBoard*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A result that is not a keyboard, null included, fails the dynamic_cast and is skipped.
        if (auto* keyboard = dynamic_cast<CPopupKeyBoard*>(ui::detail::owner_of(w))) {
            found.push_back(keyboard);
        }
    }
    return found;
}

}  // namespace controls_test
