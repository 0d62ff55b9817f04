/*
 * Maps four cursor ids to Qt shapes and applies the chosen shape to a widget. A cursor handle
 * points into the fixed kShapes table, so LoadCursor gives the same handle for an id each time,
 * and cursor_id reads the id back from it. SetCursor records the handle in an atomic, then on the
 * user-interface thread sets the shape on the surface of the window being handled, or of the
 * window under the mouse.
 */
#include "platform/ui/desktop/cursor.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <array>
#include <atomic>

#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

struct cursor_shape {
    int id;
    Qt::CursorShape shape;
};

namespace {

constexpr std::array<cursor_shape, 4> kShapes{{{IDC_ARROW, Qt::ArrowCursor},
                                               {IDC_IBEAM, Qt::IBeamCursor},
                                               {IDC_WAIT, Qt::WaitCursor},
                                               {IDC_HAND, Qt::PointingHandCursor}}};

// Starts at the arrow entry, which GetCursor reports before any SetCursor.
std::atomic<HCURSOR> g_current{&kShapes[0]};

// Where the mouse is drawn over a window: a scrolled view's viewport, else the window.
QWidget* cursor_surface(CWnd* wnd) {
    QWidget* w = wnd != nullptr ? wnd->GetQWidget() : nullptr;
    // qobject_cast gives null both for other widgets and for a null w, so both fall through to
    // return w.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
        return area->viewport();
    }
    return w;
}

CWnd* cursor_window() {
    // Inside a message handler the handled window wins over the mouse's position.
    if (detail::dispatch_frame* frame = detail::current_frame()) {
        return frame->wnd;
    }
    return detail::nearest_owner(QApplication::widgetAt(QCursor::pos()));
}

}  // namespace

HCURSOR LoadCursor(const void*, int id) {
    for (const cursor_shape& s : kShapes) {
        if (s.id == id) {
            return &s;
        }
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // The exchange comes before the user-interface call, so the previous cursor is returned even
    // when no surface takes the shape.
    const HCURSOR before = g_current.exchange(cursor);
    call_on_ui(
        [cursor] {
            if (QWidget* surface = cursor_surface(cursor_window())) {
                // A null handle becomes Qt's blank cursor, which hides the mouse.
                surface->setCursor(cursor != nullptr ? QCursor(cursor->shape)
                                                     : QCursor(Qt::BlankCursor));
            }
            return true;
        },
        false);
    return before;
}

HCURSOR GetCursor() { return g_current.load(); }

int cursor_id(HCURSOR cursor) { return cursor != nullptr ? cursor->id : 0; }

}  // namespace ui
