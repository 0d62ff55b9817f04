/*
 * Finds a top-level window by converting each top-level widget's window text from GBK and
 * comparing it with the wanted name, ignoring case.
 */
#include "platform/ui/desktop/find_window.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

CWnd* FindWindow(const char* class_name, const char* window_name) {
    // Class names are never matched, so any non-null one fails at once, and so does a null window
    // name.
    if (class_name != nullptr || window_name == nullptr) {
        return nullptr;
    }
    const QString wanted = gbk_to_qstring(window_name);
    return call_on_ui(
        [&wanted]() -> CWnd* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                CWnd* wnd = detail::owner_of(widget);
                // Widgets without a window object are skipped, and the first match in
                // topLevelWidgets order is returned.
                if (wnd != nullptr && widget->isWindow() &&
                    gbk_to_qstring(wnd->GetWindowText()).compare(wanted, Qt::CaseInsensitive) ==
                        0) {
                    return wnd;
                }
            }
            return nullptr;
        },
        static_cast<CWnd*>(nullptr));
}

}  // namespace ui
