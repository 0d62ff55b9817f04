/*
 * Presents Qt screens as monitors: a monitor handle is the QScreen pointer itself, checked against
 * the current screen list before use. MonitorFromWindow picks the screen that shares the most area
 * with the window's widget. GetMonitorInfo fills in a screen's full and available rectangles.
 */
#include "platform/ui/desktop/monitor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// QRect's right and bottom are inclusive, RECT's exclusive, so both gain one: a 1920x1080 screen
// at the origin has right() 1919 and becomes {0, 0, 1920, 1080}.
RECT rect_of(const QRect& r) { return RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// A handle whose screen is no longer in the list gives null rather than being used as a pointer.
QScreen* screen_of(HMONITOR hMonitor) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (reinterpret_cast<HMONITOR>(screen) == hMonitor) {
            return screen;
        }
    }
    return nullptr;
}

}  // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    return call_on_ui(
        [hwnd, dwFlags]() -> HMONITOR {
            CWnd* wnd = CWnd::FromHandle(hwnd);
            QWidget* widget = wnd != nullptr ? wnd->GetQWidget() : nullptr;
            if (widget == nullptr) {
                return 0;
            }
            // The widget's rectangle in global coordinates: its top-left corner mapped to the
            // screen, with its own size.
            const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
            QScreen* best = nullptr;
            long long best_overlap = 0;
            for (QScreen* screen : QGuiApplication::screens()) {
                const QRect common = screen->geometry().intersected(area);
                // The product is taken in long long so that large areas cannot overflow int.
                const long long overlap = static_cast<long long>(common.width()) * common.height();
                // The strict comparison keeps the first screen on a tie, and an empty
                // intersection, at 0, never wins.
                if (overlap > best_overlap) {
                    best = screen;
                    best_overlap = overlap;
                }
            }
            // No screen overlaps the window, for example when it sits wholly off every screen.
            if (best == nullptr) {
                if (dwFlags == MONITOR_DEFAULTTONULL) {
                    return 0;
                }
                // Nearest takes the widget's own screen rather than measuring distance. Any other
                // flag except MONITOR_DEFAULTTONULL falls back to the primary screen.
                best = dwFlags == MONITOR_DEFAULTTONEAREST ? widget->screen()
                                                           : QGuiApplication::primaryScreen();
            }
            return reinterpret_cast<HMONITOR>(best);
        },
        HMONITOR{0});
}

BOOL GetMonitorInfo(HMONITOR hMonitor, MONITORINFO* lpmi) {
    if (lpmi == nullptr) {
        return FALSE;
    }
    return call_on_ui(
        [hMonitor, lpmi] {
            QScreen* screen = screen_of(hMonitor);
            if (screen == nullptr) {
                return FALSE;
            }
            lpmi->rcMonitor = rect_of(screen->geometry());
            lpmi->rcWork = rect_of(screen->availableGeometry());
            // Set to 0 for a screen that is not the primary one, so a value left from an earlier
            // call does not remain.
            lpmi->dwFlags = screen == QGuiApplication::primaryScreen() ? MONITORINFOF_PRIMARY : 0;
            return TRUE;
        },
        FALSE);
}

}  // namespace ui
