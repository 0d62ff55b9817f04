// Qt events of window widgets turned into the messages window code handles.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/kept_picture.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace detail {
namespace {

// Counts the widget events nested on this thread; inside_widget_event reports a depth above zero,
// so a handler running inside another one still sees it.
thread_local int event_depth = 0;

// Raises the depth for one event and lowers it on every way out of handle_event, returns and
// exceptions alike.
class depth_scope {
public:
    depth_scope() { ++event_depth; }
    ~depth_scope() { --event_depth; }
    depth_scope(const depth_scope&) = delete;
    depth_scope& operator=(const depth_scope&) = delete;
};

// The paints being handled on this thread, innermost last (a paint handler may make another
// widget paint itself into a picture).
struct paint_in_progress {
    const QWidget* widget;
    QRegion covered;  // client coordinates
    QImage* target;   // where the handlers draw; null: on the window
    QPoint origin;    // the client point at the target's top left
};
// Only paint_scope pushes and pops here, so the stack follows the nesting of paint handlers and
// the last entry is the innermost paint.
thread_local std::vector<paint_in_progress> paints;

class paint_scope {
public:
    paint_scope(const QWidget* widget, QRegion covered, QImage* target, QPoint origin) {
        // A scrolling view paints its viewport; its client area starts above and left of it.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
        // The region is shifted only while the viewport is in its own paint event; a viewport at
        // (2, 2), for example, moves a covered rectangle at (0, 0) to (2, 2) in client
        // coordinates.
        if (area != nullptr && area->viewport()->testAttribute(Qt::WA_WState_InPaintEvent)) {
            covered.translate(area->viewport()->pos());
        }
        paints.push_back({widget, std::move(covered), target, origin});
    }
    // Scopes end in reverse order of their start, so popping the last entry removes the one this
    // scope pushed.
    ~paint_scope() { paints.pop_back(); }
    paint_scope(const paint_scope&) = delete;
    paint_scope& operator=(const paint_scope&) = delete;
};

// Maps a Qt key to the system's virtual-key code. Letters and top-row digits use their uppercase
// ASCII code, so Key_C gives 'C' (0x43). A keypad digit or period gets a code of its own. Any key
// not listed gives 0, which handle_event takes as "no key message".
UINT virtual_key(int key, Qt::KeyboardModifiers mods) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return static_cast<UINT>((mods & Qt::KeypadModifier) ? 0x60 + (key - Qt::Key_0)
                                                             : '0' + (key - Qt::Key_0));
    }
    // F1 to F12 are consecutive in both Qt and the system's codes, so Key_F5 gives VK_F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    }
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        // Shift+Tab arrives from Qt as Backtab and is still the Tab key.
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_CapsLock: return VK_CAPITAL;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Period: return (mods & Qt::KeypadModifier) ? VK_DECIMAL : 0xBE;
        // The punctuation keys of the US layout.
        case Qt::Key_Semicolon: return 0xBA;
        case Qt::Key_Equal: return 0xBB;
        case Qt::Key_Comma: return 0xBC;
        case Qt::Key_Minus: return 0xBD;
        case Qt::Key_Slash: return 0xBF;
        case Qt::Key_QuoteLeft: return 0xC0;
        case Qt::Key_BracketLeft: return 0xDB;
        case Qt::Key_Backslash: return 0xDC;
        case Qt::Key_BracketRight: return 0xDD;
        case Qt::Key_Apostrophe: return 0xDE;
        default: return 0;
    }
}

// The WM_CHAR bytes a key press types: its text in GBK, one message per byte (a Chinese
// character is two), or the control character of Ctrl+letter and of the editing keys.
std::string typed_bytes(const QKeyEvent* ke) {
    const Qt::KeyboardModifiers mods = ke->modifiers();
    const int key = ke->key();
    // Ctrl without Alt types only the control character of a letter: Ctrl+C gives byte 3 (1 + 2).
    // Ctrl with any other key types nothing.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) {
            return std::string(1, static_cast<char>(1 + key - Qt::Key_A));
        }
        return {};
    }
    // Alt combinations, Ctrl+Alt included, type nothing; handle_event sends them only as system
    // key messages.
    if (mods & Qt::AltModifier) {
        return {};
    }
    // The editing keys give their control byte directly instead of Qt's text, while Delete and
    // Shift+Tab type nothing.
    switch (key) {
        case Qt::Key_Backspace: return "\x08";
        case Qt::Key_Tab: return "\x09";
        case Qt::Key_Return:
        case Qt::Key_Enter: return "\x0D";
        case Qt::Key_Escape: return "\x1B";
        case Qt::Key_Delete:
        case Qt::Key_Backtab: return {};
        default: break;
    }
    std::string bytes;
    for (const char c : qstring_to_gbk(ke->text())) {
        // Control bytes and 0x7F in the text are dropped. Both bytes of a GBK character are at or
        // above 0x20 and pass.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
            bytes.push_back(c);
        }
    }
    return bytes;
}

// Alt has no flag here; only the three buttons, Shift and Ctrl are reported.
WPARAM mouse_flags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

// Buttons other than left and right, and any other event type, give 0, so those events go to Qt's
// handling unchanged.
UINT mouse_message(const QMouseEvent* me) {
    const bool left = me->button() == Qt::LeftButton;
    const bool right = me->button() == Qt::RightButton;
    switch (me->type()) {
        case QEvent::MouseMove: return WM_MOUSEMOVE;
        case QEvent::MouseButtonPress: return left ? WM_LBUTTONDOWN : right ? WM_RBUTTONDOWN : 0;
        case QEvent::MouseButtonRelease: return left ? WM_LBUTTONUP : right ? WM_RBUTTONUP : 0;
        case QEvent::MouseButtonDblClick:
            return left ? WM_LBUTTONDBLCLK : right ? WM_RBUTTONDOWN : 0;
        default: return 0;
    }
}

// Packs x into the low and y into the high 16 bits, so (10, 20) gives 0x0014000A. A negative
// coordinate keeps its low 16 bits.
LPARAM point_lparam(QPoint p) { return MAKELPARAM(p.x(), p.y()); }

// Serves a widget whose window is being torn down. Input is accepted and dropped, so no parent
// widget gets it. The close box is ignored, so Qt does not close the widget. Every other event
// gets Qt's own handling.
bool dying_event(QWidget* self, QEvent* e, bool (*base)(QWidget*, QEvent*)) {
    switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::ContextMenu: e->accept(); return true;
        case QEvent::Close: e->ignore(); return true;
        default: return base(self, e);
    }
}

}  // namespace

bool inside_widget_event() { return event_depth > 0; }

// The search starts at the innermost paint, so if the widget appears more than once, its newest
// region is the one returned.
std::optional<QRegion> painting_region(const QWidget* widget) {
    for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
        if (it->widget == widget) {
            return it->covered;
        }
    }
    return std::nullopt;
}

// `origin` is written only when the widget is found. A found entry may still give null, meaning
// the handlers draw on the window.
QImage* painting_target(const QWidget* widget, QPoint& origin) {
    for (auto it = paints.rbegin(); it != paints.rend(); ++it) {
        if (it->widget == widget) {
            origin = it->origin;
            return it->target;
        }
    }
    return nullptr;
}

// Unlike the two lookups above, this one checks every entry and matches ancestors too, so a child
// inside a painting parent counts.
bool painting_over(const QWidget* widget) {
    for (const paint_in_progress& p : paints) {
        if (p.widget == widget || p.widget->isAncestorOf(widget)) {
            return true;
        }
    }
    return false;
}

// The bridge is a second base of wnd_widget, so the cross-cast finds it only on widgets this layer
// made.
CWnd* owner_of(const QWidget* widget) {
    const auto* bridge = dynamic_cast<const widget_bridge*>(widget);
    return bridge != nullptr ? bridge->owner() : nullptr;
}

// Starts at `widget` itself and climbs its parents. Gives null for a null widget or when no widget
// on the way has a window object.
CWnd* nearest_owner(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (CWnd* owner = owner_of(widget)) {
            return owner;
        }
    }
    return nullptr;
}

// Offers the message to PreTranslateMessage of the target and then of each window object up the
// parent chain, stopping after a top-level widget or an object without a widget. The first one
// that takes it ends the dispatch with an outcome marked taken.
queued_outcome dispatch_queued(CWnd& target, MSG msg, bool from_input) {
    // The handle comes from the target whatever the caller passed, so every PreTranslateMessage
    // sees the target's handle.
    msg.hwnd = target.GetSafeHwnd();
    for (CWnd* w = &target; w != nullptr;) {
        if (w->PreTranslateMessage(&msg)) {
            return {true, false};
        }
        QWidget* qw = w->GetQWidget();
        if (qw == nullptr || qw->isWindow()) {
            break;
        }
        w = nearest_owner(qw->parentWidget());
    }
    // The object is looked up again by its handle. If a handler destroyed the window, no object is
    // found and the message counts as taken with no default processing.
    CWnd* still = CWnd::FromHandle(msg.hwnd);  // PreTranslateMessage may have destroyed it
    if (still == nullptr) {
        return {true, false};
    }
    queued_outcome outcome;
    // The outcome records whether the message reached its default processing.
    dispatch(*still, msg, &outcome.reached_default, from_input);
    return outcome;
}

// Runs when Qt destroys the widget while a window object still owns it; after cut() it does
// nothing.
void widget_bridge::widget_destroyed() {
    if (owner_ != nullptr) {
        owner_->detach_tree(false);
    }
}

bool widget_bridge::handle_event(QWidget* self, QEvent* e, base_event base) {
    // The owner is read once, because handlers may cut the bridge during dispatch. Later steps
    // compare owner_ with this copy to see whether the object still owns the widget.
    CWnd* wnd = owner_;
    if (wnd == nullptr) {
        return base(self, e);
    }
    depth_scope depth;
    const HWND hwnd = wnd->GetSafeHwnd();
    if (window_from_handle(hwnd) != wnd) {
        // The window's tear-down has begun (its handle is gone) and a handler of it serves
        // events meanwhile: nothing reaches the object any more, input and the close box are
        // dropped, and Qt keeps only painting the widget.
        return dying_event(self, e, base);
    }
    // Qt's own handling runs only while the window object still owns the widget.
    auto base_if = [&](bool pass) {
        // Qt's handling is skipped when a handler did the work without default processing, or when
        // the bridge was cut meanwhile.
        if (pass && owner_ == wnd) {
            base(self, e);
        }
        // Input handled here is not offered to the parent widget again.
        e->accept();
        // Returning true tells Qt the event was handled, whether or not Qt's own handler ran.
        return true;
    };
    switch (e->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            const UINT message = mouse_message(me);
            if (message == 0) {
                return base(self, e);
            }
            const WPARAM flags = mouse_flags(me->buttons(), me->modifiers());
            // The position is in the widget's own coordinates, which serve as client coordinates.
            return base_if(
                dispatch_queued(
                    *wnd, MSG{hwnd, message, flags, point_lparam(me->position().toPoint())}, true)
                    .reached_default);
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            const WPARAM flags = mouse_flags(we->buttons(), we->modifiers());
            // The low word carries the flags and the high word the vertical wheel delta. One notch
            // down, -120, keeps its low 16 bits as 0xFF88. Horizontal wheeling is not sent.
            const WPARAM wp = MAKEWPARAM(static_cast<unsigned>(flags),
                                         static_cast<unsigned>(we->angleDelta().y()));
            // Unlike a click, the wheel message carries the cursor's screen position.
            return base_if(dispatch_queued(*wnd,
                                           MSG{hwnd, WM_MOUSEWHEEL, wp,
                                               point_lparam(we->globalPosition().toPoint())},
                                           true)
                               .reached_default);
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            const bool press = e->type() == QEvent::KeyPress;
            const bool alt = (ke->modifiers() & Qt::AltModifier) != 0;
            const UINT vk = virtual_key(ke->key(), ke->modifiers());
            // Follows the system's keystroke lParam: repeat count 1, the scan code's low byte in
            // bits 16 to 23, bit 29 for Alt, bit 30 for an auto-repeat or a release, and bit 31
            // for a release. A press of scan code 0x1E gives 0x001E0001, and its release gives
            // 0xC01E0001.
            auto bits = static_cast<std::uint32_t>(1u | ((ke->nativeScanCode() & 0xFFu) << 16));
            if (alt)
                bits |= 1u << 29;
            if (!press || ke->isAutoRepeat())
                bits |= 1u << 30;
            if (!press)
                bits |= 1u << 31;
            const auto lp = static_cast<LPARAM>(bits);
            queued_outcome key;
            // Starts as reached, so for a key with no virtual code, which sends no key message,
            // the typed characters alone decide whether Qt's handling runs.
            key.reached_default = true;
            if (vk != 0) {
                const UINT message =
                    press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
                key = dispatch_queued(*wnd, MSG{hwnd, message, vk, lp}, true);
            }
            bool pass = key.reached_default;
            // A key-down taken out of the loop is not translated into characters.
            if (press && !key.taken) {
                for (const char c : typed_bytes(ke)) {
                    // A handler of an earlier message may have cut the widget from its window
                    // object; the remaining bytes are then dropped.
                    if (owner_ != wnd) {
                        break;
                    }
                    // The dispatch comes before `&& pass`, so the bytes after one that skipped
                    // default processing are still sent. Qt's handling runs only if every message
                    // reached its default.
                    pass = dispatch_queued(
                               *wnd, MSG{hwnd, WM_CHAR, static_cast<unsigned char>(c), lp}, true)
                               .reached_default &&
                           pass;
                }
            }
            return base_if(pass);
        }
        case QEvent::InputMethod: {
            auto* ime = static_cast<QInputMethodEvent*>(e);
            // Starts true, so an empty commit string sends nothing and leaves the event to Qt.
            bool pass = true;
            for (const char c : qstring_to_gbk(ime->commitString())) {
                if (owner_ != wnd) {
                    break;
                }
                // An lParam of 1 is a repeat count of one with no scan code, since committed text
                // comes from no single key.
                pass = dispatch_queued(*wnd, MSG{hwnd, WM_CHAR, static_cast<unsigned char>(c), 1},
                                       true)
                           .reached_default &&
                       pass;
            }
            return base_if(pass);
        }
        case QEvent::ContextMenu: {
            auto* ce = static_cast<QContextMenuEvent*>(e);
            // wParam is the window's own handle, and lParam is the screen position of the request.
            return base_if(
                dispatch_queued(
                    *wnd, MSG{hwnd, WM_CONTEXTMENU, hwnd, point_lparam(ce->globalPos())}, true)
                    .reached_default);
        }
        case QEvent::Paint: {
            // window_paint decides which part of the event's region is drawn and where. When
            // nothing is left to draw, no message is sent and pass stays false, so Qt's handling
            // is skipped.
            window_paint paint(*self, static_cast<QPaintEvent*>(e)->region());
            bool pass = false;
            if (!paint.to_draw().isEmpty()) {
                // The scope spans both messages, so painting_region and painting_target answer for
                // this widget while they are handled. It ends before finish runs.
                const paint_scope painting(self, paint.to_draw(), paint.target(),
                                           paint.origin());
                dispatch(*wnd, MSG{hwnd, WM_ERASEBKGND, 0, 0});
                // The erase handler may have cut the widget from its object; WM_PAINT is then not
                // sent.
                if (owner_ == wnd) {
                    dispatch(*wnd, MSG{hwnd, WM_PAINT, 0, 0}, &pass);
                }
            }
            // finish runs even when nothing was drawn, and is told whether default processing was
            // reached.
            paint.finish(pass);
            return base_if(pass);
        }
        case QEvent::Show: {
            // A window shown is drawn anew, as it was invalidated.
            note_invalidated(*self, std::nullopt);
            return base(self, e);
        }
        case QEvent::Resize: {
            // Qt handles the resize first, so size() and the window state are current when WM_SIZE
            // goes out. A size of 640 by 480 gives lParam 0x01E00280.
            const bool result = base(self, e);
            const QSize s = self->size();
            const WPARAM kind = self->isMinimized()   ? SIZE_MINIMIZED
                                : self->isMaximized() ? SIZE_MAXIMIZED
                                                      : SIZE_RESTORED;
            dispatch(*wnd, MSG{hwnd, WM_SIZE, kind, MAKELPARAM(s.width(), s.height())});
            return result;
        }
        case QEvent::FocusIn: {
            const bool result = base(self, e);
            dispatch(*wnd, MSG{hwnd, WM_SETFOCUS, 0, 0});
            return result;
        }
        case QEvent::FocusOut: {
            const bool result = base(self, e);
            // wParam names the window that now has focus. It is 0 when focus left every window
            // object, or when it stays within this one, such as on a plain child widget.
            CWnd* next = nearest_owner(QApplication::focusWidget());
            const HWND to = next != nullptr && next != wnd ? next->GetSafeHwnd() : 0;
            dispatch(*wnd, MSG{hwnd, WM_KILLFOCUS, to, 0});
            return result;
        }
        case QEvent::Leave: {
            const bool result = base(self, e);
            if (owner_ == wnd && QWidget::mouseGrabber() == self) {
                // The window holding the capture hears the mouse wherever it goes; where the
                // X server told only that it left (its pointer grab refused or lost), the move
                // out is passed on as such.
                dispatch_queued(*wnd,
                                MSG{hwnd, WM_MOUSEMOVE,
                                    mouse_flags(QGuiApplication::mouseButtons(),
                                                QGuiApplication::keyboardModifiers()),
                                    point_lparam(self->mapFromGlobal(QCursor::pos()))},
                                true);
            }
            if (owner_ == wnd && wnd->m_track_leave) {
                // Tracking fires once. It is cleared before the message, so a handler can arm it
                // again and it stays armed.
                wnd->m_track_leave = false;
                dispatch_queued(*wnd, MSG{hwnd, WM_MOUSELEAVE, 0, 0}, true);
            }
            return result;
        }
        case QEvent::Timer: {
            bool ours = false;
            // timer_event sets `ours` when it handled the timer; otherwise Qt's handling runs.
            wnd->timer_event(static_cast<QTimerEvent*>(e)->timerId(), &ours);
            return ours ? true : base(self, e);
        }
        case QEvent::Close:
            // The close box: the window decides, as with WM_CLOSE from anywhere else.
            dispatch(*wnd, MSG{hwnd, WM_CLOSE, 0, 0});
            // Ignoring the event keeps Qt from closing the widget itself, so the window's WM_CLOSE
            // handling alone decides.
            e->ignore();
            return true;
        default: return base(self, e);
    }
}

}  // namespace detail
}  // namespace ui
