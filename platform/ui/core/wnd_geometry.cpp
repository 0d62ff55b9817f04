// CWnd: state, geometry, shape and repainting of a window.

#include <QAbstractScrollArea>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/core/kept_picture.h"
#include "platform/ui/core/window_input_gate.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace {

CRect to_rect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace

// ---- state and geometry ----

BOOL CWnd::EnableWindow(BOOL bEnable) {
    return OnUiThread(
        [bEnable](CWnd& w) {
            const BOOL was_disabled = (w.m_style.load() & WS_DISABLED) != 0 ? TRUE : FALSE;
            detail::set_window_enabled(*w.m_widget, bEnable != FALSE);
            w.m_style =
                bEnable ? (w.m_style.load() & ~WS_DISABLED) : (w.m_style.load() | WS_DISABLED);
            // A window whose state changed hears it, as composite controls pass it on to
            // their parts.
            if ((bEnable != FALSE) == (was_disabled != FALSE)) {
                deliver_message(w, WM_ENABLE, bEnable != FALSE ? TRUE : FALSE, 0);
            }
            return was_disabled;
        },
        FALSE);
}

// The window's own state, as its style holds it: Qt's isEnabled() is false too while only an
// ancestor is disabled (the controls of a dialog under a modal box).
BOOL CWnd::IsWindowEnabled() const {
    return OnUiThread([](CWnd& w) { return (w.m_style.load() & WS_DISABLED) != 0 ? FALSE : TRUE; },
                      FALSE);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return OnUiThread(
        [nCmdShow](CWnd& w) {
            QWidget* qw = w.m_widget;
            const BOOL was_visible = qw->isVisible() ? TRUE : FALSE;
            switch (nCmdShow) {
                case SW_HIDE: qw->hide(); break;
                case SW_SHOWMINIMIZED:
                case SW_MINIMIZE: qw->showMinimized(); break;
                case SW_SHOWMAXIMIZED: qw->showMaximized(); break;
                case SW_SHOWNOACTIVATE:
                    qw->setAttribute(Qt::WA_ShowWithoutActivating);
                    qw->show();
                    break;
                case SW_RESTORE:
                case SW_SHOWNORMAL: qw->isWindow() ? qw->showNormal() : qw->show(); break;
                default: qw->show(); break;
            }
            w.m_style = qw->isVisible() ? (w.m_style.load() | WS_VISIBLE)
                                        : (w.m_style.load() & ~WS_VISIBLE);
            return was_visible;
        },
        FALSE);
}

BOOL CWnd::IsWindowVisible() const {
    return OnUiThread([](CWnd& w) { return w.m_widget->isVisible() ? TRUE : FALSE; }, FALSE);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    OnUiThread(
        [=](CWnd& w) {
            QWidget* qw = w.m_widget;
            if (qw->isWindow()) {
                // The rectangle is the outer one: frame included.
                const QRect frame = qw->frameGeometry();
                const QRect inner = qw->geometry();
                qw->move(x, y);
                qw->resize(nWidth - (frame.width() - inner.width()),
                           nHeight - (frame.height() - inner.height()));
            } else {
                qw->setGeometry(x, y, nWidth, nHeight);
            }
            if (bRepaint) {
                detail::note_invalidated(*qw, std::nullopt);
                qw->update();
            }
            return true;
        },
        false);
}

void CWnd::MoveWindow(const RECT& rect, BOOL bRepaint) {
    const CRect r(rect);
    MoveWindow(r.left, r.top, r.Width(), r.Height(), bRepaint);
}

void CWnd::GetClientRect(RECT* rect) const {
    *rect = OnUiThread([](CWnd& w) { return to_rect(w.ClientWidget()->rect()); }, CRect());
}

void CWnd::GetWindowRect(RECT* rect) const {
    *rect = OnUiThread(
        [](CWnd& w) {
            QWidget* qw = w.m_widget;
            if (qw->isWindow()) {
                return to_rect(qw->frameGeometry());
            }
            return to_rect(QRect(qw->mapToGlobal(QPoint(0, 0)), qw->size()));
        },
        CRect());
}

POINT CWnd::map_point(POINT p, bool to_screen) const {
    return OnUiThread(
        [p, to_screen](CWnd& w) {
            const QPoint q = to_screen ? w.m_widget->mapToGlobal(QPoint(p.x, p.y))
                                       : w.m_widget->mapFromGlobal(QPoint(p.x, p.y));
            return POINT{q.x(), q.y()};
        },
        p);
}

void CWnd::ClientToScreen(POINT* point) const { *point = map_point(*point, true); }

void CWnd::ScreenToClient(POINT* point) const { *point = map_point(*point, false); }

void CWnd::ClientToScreen(RECT* rect) const {
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ScreenToClient(RECT* rect) const {
    POINT a{rect->left, rect->top};
    POINT b{rect->right, rect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *rect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    const HWND alternate = pAlternateOwner != nullptr ? pAlternateOwner->GetSafeHwnd() : 0;
    OnUiThread(
        [alternate](CWnd& w) {
            QWidget* qw = w.m_widget;
            QRect area;
            CWnd* other = alternate != 0 ? FromHandle(alternate) : nullptr;
            if (!qw->isWindow()) {
                area = qw->parentWidget()->rect();
            } else if (other != nullptr && other->m_widget != nullptr) {
                area = other->m_widget->window()->frameGeometry();
            } else if (qw->parentWidget() != nullptr) {
                area = qw->parentWidget()->window()->frameGeometry();
            } else if (QScreen* screen = qw->screen()) {
                area = screen->availableGeometry();
            }
            const QRect frame = qw->isWindow() ? qw->frameGeometry() : qw->geometry();
            qw->move(area.left() + (area.width() - frame.width()) / 2,
                     area.top() + (area.height() - frame.height()) / 2);
            return true;
        },
        false);
}

void CWnd::SetForegroundWindow() {
    OnUiThread(
        [](CWnd& w) {
            QWidget* top = w.m_widget->window();
            top->raise();
            top->activateWindow();
            return true;
        },
        false);
}

DWORD CWnd::GetStyle() const { return m_style.load(); }
DWORD CWnd::GetExStyle() const { return m_ex_style.load(); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd) {
    return OnUiThread(
        [=](CWnd& w) {
            const DWORD before = w.m_style.load();
            w.m_style = (before & ~dwRemove) | dwAdd;
            if (w.m_style.load() == before) {
                return FALSE;
            }
            w.apply_style();
            // Controls take their own style bits up again (tree buttons, full-row selection).
            deliver_message(w, WM_STYLECHANGED, 0, 0);
            return TRUE;
        },
        FALSE);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd) {
    return OnUiThread(
        [=](CWnd& w) {
            const DWORD before = w.m_ex_style.load();
            w.m_ex_style = (before & ~dwRemove) | dwAdd;
            if ((before & WS_EX_LAYERED) && !(w.m_ex_style.load() & WS_EX_LAYERED)) {
                w.m_widget->setWindowOpacity(1.0);
            }
            return w.m_ex_style.load() != before ? TRUE : FALSE;
        },
        FALSE);
}

int CWnd::SetWindowRgn(const QRegion* region, BOOL bRedraw) {
    const QRegion copy = region != nullptr ? *region : QRegion();
    const bool clear = region == nullptr;
    return OnUiThread(
        [&](CWnd& w) {
            if (clear) {
                w.m_widget->clearMask();
            } else {
                w.m_widget->setMask(copy);
            }
            if (bRedraw) {
                detail::note_invalidated(*w.m_widget, std::nullopt);
                w.m_widget->update();
            }
            return 1;
        },
        0);
}

BOOL CWnd::SetLayeredWindowAttributes(COLORREF crKey, BYTE alpha, DWORD dwFlags) {
    (void)crKey;  // no colour key: only the constant alpha is in use
    if (dwFlags & LWA_COLORKEY) {
        return FALSE;
    }
    return OnUiThread(
        [=](CWnd& w) {
            if (!(w.m_ex_style.load() & WS_EX_LAYERED) || !w.m_widget->isWindow()) {
                return FALSE;
            }
            if (dwFlags & LWA_ALPHA) {
                w.m_widget->setWindowOpacity(alpha / 255.0);
            }
            return TRUE;
        },
        FALSE);
}

// ---- repainting ----

namespace {
// The part of a window to repaint: none stands for the whole window; an empty rectangle is
// an empty part, so nothing is repainted.
using paint_area = std::optional<QRect>;

paint_area area_of(const RECT* r) {
    if (r == nullptr) {
        return std::nullopt;
    }
    return QRect(r->left, r->top, r->right - r->left, r->bottom - r->top);
}

void update_widget(QWidget& widget, const paint_area& area) {
    // A window that invalidates itself or a child while it erases or paints asks for nothing
    // more: what its paint covers is being drawn now, its children within it after it, and
    // nothing outside it was drawn over. Asking again would repaint the window (or, behind a
    // child that is not wholly opaque, its parent) and so erase it again, for ever.
    if (detail::painting_over(&widget)) {
        return;
    }
    detail::note_invalidated(widget, area);
    if (!area) {
        widget.update();
    } else if (!area->isEmpty()) {
        widget.update(*area);
    }
    // A scrolling view's client area is mostly its viewport, a child that paints itself (the
    // rows of a tree or a list): it is repainted too, at its place in the client area.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(&widget)) {
        QWidget* port = view->viewport();
        if (!area) {
            port->update();
        } else if (!area->isEmpty()) {
            port->update(area->translated(-port->pos()));
        }
    }
}

// Repaint requests from workers are queued: nothing waits for a repaint. One repaint at
// most waits per window; requests made meanwhile widen it, so a worker that invalidates in
// a loop does not fill the queue.
void queue_update(HWND h, const paint_area& area) {
    if (area && area->isEmpty()) {
        return;
    }
    const std::shared_ptr<detail::window_queue> queue = detail::queue_of(h);
    if (queue == nullptr) {
        return;
    }
    {
        std::lock_guard guard(queue->repaint_lock);
        if (!area) {
            queue->repaint_whole = true;
        } else if (!queue->repaint_whole) {
            RECT& pending = queue->repaint_area;
            const QRect merged =
                pending.right > pending.left && pending.bottom > pending.top
                    ? area->united(QRect(pending.left, pending.top, pending.right - pending.left,
                                         pending.bottom - pending.top))
                    : *area;
            pending = RECT{merged.left(), merged.top(), merged.left() + merged.width(),
                           merged.top() + merged.height()};
        }
        if (queue->repaint_queued) {
            return;
        }
        queue->repaint_queued = true;
    }
    const bool queued = post_to_ui([h, queue] {
        paint_area merged;
        {
            std::lock_guard guard(queue->repaint_lock);
            const RECT r = queue->repaint_area;
            if (!queue->repaint_whole) {
                merged = QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
            queue->repaint_queued = false;
            queue->repaint_whole = false;
            queue->repaint_area = RECT{0, 0, 0, 0};
        }
        if (CWnd* w = CWnd::FromHandle(h); w != nullptr && w->GetQWidget() != nullptr) {
            update_widget(*w->GetQWidget(), merged);
        }
    });
    if (!queued) {
        std::lock_guard guard(queue->repaint_lock);
        queue->repaint_queued = false;
    }
}
}  // namespace

void CWnd::Invalidate(BOOL bErase) { InvalidateRect(nullptr, bErase); }

void CWnd::InvalidateRect(const RECT* rect, BOOL) {
    const paint_area area = area_of(rect);
    if (!is_ui_thread()) {
        queue_update(m_hWnd.load(), area);
        return;
    }
    if (m_widget != nullptr) {
        update_widget(*m_widget, area);
    }
}

void CWnd::UpdateWindow() {
    OnUiThread(
        [](CWnd& w) {
            w.m_widget->repaint();
            return true;
        },
        false);
}

BOOL CWnd::RedrawWindow(const RECT* rect, UINT flags) {
    if (!(flags & RDW_UPDATENOW)) {
        if (flags & RDW_INVALIDATE) {
            InvalidateRect(rect, (flags & RDW_ERASE) ? TRUE : FALSE);
        }
        return IsWindow(m_hWnd.load());
    }
    const paint_area area = area_of(rect);
    return OnUiThread(
        [&area](CWnd& w) {
            detail::note_invalidated(*w.m_widget, area);
            if (!area) {
                w.m_widget->repaint();
            } else if (!area->isEmpty()) {
                w.m_widget->repaint(*area);
            }
            return TRUE;
        },
        FALSE);
}

// ---- stopping and resuming drawing ----

namespace {
// The window LockWindowUpdate locked; user-interface thread only.
HWND locked_window = 0;
}  // namespace

void CWnd::apply_redraw() {
    if (m_widget != nullptr) {
        m_widget->setUpdatesEnabled(!m_redraw_off && locked_window != m_hWnd.load());
    }
}

BOOL LockWindowUpdate(HWND hWndLock) { return CWnd::lock_window_update(hWndLock); }

BOOL CWnd::lock_window_update(HWND hWndLock) {
    return call_on_ui(
        [hWndLock] {
            if (hWndLock == 0) {
                const HWND was = std::exchange(locked_window, 0);
                if (CWnd* w = CWnd::FromHandle(was)) {
                    w->apply_redraw();
                }
                return TRUE;
            }
            CWnd* w = CWnd::FromHandle(hWndLock);
            // A lock whose window died has ended with it.
            if (w == nullptr || (locked_window != 0 && IsWindow(locked_window))) {
                return FALSE;
            }
            locked_window = hWndLock;
            w->apply_redraw();
            return TRUE;
        },
        FALSE);
}

BOOL CWnd::LockWindowUpdate() {
    const HWND h = m_hWnd.load();
    return h != 0 ? ui::LockWindowUpdate(h) : FALSE;
}

void CWnd::UnlockWindowUpdate() { ui::LockWindowUpdate(0); }

void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw ? TRUE : FALSE); }

}  // namespace ui
