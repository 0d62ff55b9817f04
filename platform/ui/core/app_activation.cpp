/*
 * Sends WM_ACTIVATEAPP to every top-level window owned by a CWnd, either on demand or when the
 * application becomes active or inactive. watch_app_activation connects to the application object
 * once and keeps the last state, so only real changes reach SendActivateApp.
 */
#include "platform/ui/core/app_activation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

void SendActivateApp(BOOL bActive) {
    // Called from any other thread it does nothing.
    if (!is_ui_thread()) {
        return;
    }
    // Handles first: a window may end itself, or others, on the message.
    std::vector<HWND> windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (CWnd* wnd = detail::owner_of(top)) {
            windows.push_back(wnd->GetSafeHwnd());
        }
    }
    // Each handle is looked up again, so a window destroyed by an earlier delivery is skipped.
    for (const HWND h : windows) {
        if (CWnd* wnd = CWnd::FromHandle(h)) {
            deliver_message(*wnd, WM_ACTIVATEAPP, bActive ? TRUE : FALSE, 0);
        }
    }
}

namespace detail {

void watch_app_activation() {
    // QPointer turns null when the application object is destroyed, so a new one is connected
    // again.
    static QPointer<QGuiApplication> watched;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr || watched == app) {
        return;
    }
    watched = app;
    QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                     [active = app->applicationState() ==
                               Qt::ApplicationActive](Qt::ApplicationState state) mutable {
                         const bool now = state == Qt::ApplicationActive;
                         if (now != active) {
                             active = now;
                             SendActivateApp(now ? TRUE : FALSE);
                         }
                     });
}

}  // namespace detail
}  // namespace ui
