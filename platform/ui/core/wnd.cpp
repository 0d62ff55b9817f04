/*
 * Implements the window object: it builds and registers a Qt widget for a window, tears a whole
 * tree of windows down, and routes messages through message maps to DefWindowProc. Public calls
 * made off the user-interface thread are handed to it through call_on_ui or OnUiThread, each given
 * a fallback value. Creation runs PreCreateWindow, then CreateWidget, attach (which registers the
 * handle) and apply_style, then PreSubclassWindow and WM_CREATE. Tear-down in detach_tree ends
 * worker ties, dismisses owned modals, unregisters handles, delivers WM_DESTROY, then clears
 * widgets and runs the per-window callbacks, children first.
 */
#include "platform/ui/core/wnd.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/ui/core/app_activation.h"
#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/kept_picture.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/core/window_input_gate.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace {

// The bounds the system puts on a timer's interval, in milliseconds.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;
// Equal to the largest int, so the cast in SetTimer's startTimer call cannot overflow.
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Every window widget under `root`, parents before children.
void collect_tree(QWidget* root, std::vector<CWnd*>& out) {
    // Plain Qt widgets are walked through but not listed; the depth-first walk puts each window
    // before its descendants, which detach_tree reverses for its children-first pass.
    if (CWnd* w = detail::owner_of(root)) {
        out.push_back(w);
    }
    for (QObject* child : root->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child)) {
            collect_tree(cw, out);
        }
    }
}

// Hidden at once so it disappears now, even when its deletion must wait for the event loop.
void dispose_widget(QWidget* w) {
    if (detail::inside_widget_event()) {
        w->hide();
        w->deleteLater();  // the widget may be on the stack of the event being handled
    } else {
        delete w;
    }
}

}  // namespace

IMPLEMENT_DYNAMIC(CWnd, CObject)

const message_map& CWnd::GetThisMessageMap() {
    // An empty map: find_entry finds nothing in it, so a plain CWnd leaves every ordinary message
    // to DefWindowProc.
    static const message_map none{nullptr, {}};
    return none;
}
const message_map* CWnd::GetMessageMap() const { return &GetThisMessageMap(); }

CWnd::CWnd() = default;

CWnd::~CWnd() { DestroyInDestructor(); }

// An object that never got a handle and holds no template children skips the trip to the
// user-interface thread.
void CWnd::DestroyInDestructor() {
    if (m_hWnd.load() == 0 && m_template_children.empty()) {
        return;
    }
    call_on_ui(
        [this] {
            detach_tree(true);
            return true;
        },
        false);
}

CWnd* CWnd::FromHandle(HWND hwnd) { return detail::window_from_handle(hwnd); }

// ---- creation and destruction ----

BOOL CWnd::Create(const std::string& windowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID) {
    return CreateEx(0, windowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const std::string& windowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID) {
    // Runs the whole creation again on the user-interface thread with the same arguments.
    if (!is_ui_thread()) {
        return call_on_ui(
            [&] { return CreateEx(dwExStyle, windowName, dwStyle, rect, pParentWnd, nID); }, FALSE);
    }
    // One handle per object: creating again while a window exists fails.
    if (m_hWnd.load() != 0) {
        return FALSE;
    }
    const CRect r(rect);
    CREATESTRUCT cs;
    cs.hwndParent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : 0;
    cs.x = r.left;
    cs.y = r.top;
    cs.cx = r.Width();
    cs.cy = r.Height();
    cs.style = dwStyle;
    cs.dwExStyle = dwExStyle;
    cs.id = nID;
    // PreCreateWindow may edit `cs`; every later step reads `cs`, not the arguments, so an
    // override that clears WS_VISIBLE keeps the window hidden.
    if (!PreCreateWindow(cs)) {
        return FALSE;
    }
    QWidget* parent_widget = nullptr;
    // A parent handle that is no longer live, or whose widget is gone, fails the creation rather
    // than making an unparented window.
    if (cs.hwndParent != 0) {
        CWnd* parent = FromHandle(cs.hwndParent);
        if (parent == nullptr || parent->m_widget == nullptr) {
            return FALSE;
        }
        parent_widget = parent->ClientWidget();
    }
    const bool child = (cs.style & WS_CHILD) != 0;
    if (child && parent_widget == nullptr) {
        return FALSE;
    }
    m_style = cs.style;
    m_ex_style = cs.dwExStyle;
    m_id = cs.id;
    // A child goes into the parent's client widget; a top-level window given a parent gets that
    // parent's top-level widget as its Qt parent, and without one it has none.
    QWidget* w =
        CreateWidget(child ? parent_widget : (parent_widget ? parent_widget->window() : nullptr));
    attach(w);
    if (!child) {
        Qt::WindowFlags flags(TopLevelKind());
        // The frame stays only when every bit of WS_CAPTION is set; a partial caption style gives
        // a frameless window.
        if ((cs.style & WS_CAPTION) != WS_CAPTION) {
            flags |= Qt::FramelessWindowHint;
        }
        if (cs.dwExStyle & WS_EX_TOOLWINDOW) {
            flags |= Qt::Tool;
        }
        if (cs.dwExStyle & WS_EX_TOPMOST) {
            flags |= Qt::WindowStaysOnTopHint;
        }
        w->setWindowFlags(flags);
        detail::watch_app_activation();
    }
    // Geometry is set after the flags, because changing the window flags re-parents the widget in
    // Qt and hides it.
    w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    SetWidgetText(gbk_to_qstring(windowName));
    apply_style();
    PreSubclassWindow();
    // `cs` is passed by address and lives only for this call. A WM_CREATE handler returning -1
    // destroys the window, and Create fails.
    if (deliver_message(*this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow();
        return FALSE;
    }
    // The widget is checked again because a WM_CREATE handler may have destroyed the window; the
    // result likewise reports whether the handle survived.
    if (m_widget != nullptr && (m_style.load() & WS_VISIBLE)) {
        m_widget->show();
    }
    return m_hWnd.load() != 0 ? TRUE : FALSE;
}

// A copy is returned so the caller can end the tie without holding the lock.
worker_tie CWnd::workers() const {
    std::lock_guard lock(m_workers_lock);
    return m_workers;
}

void CWnd::attach(QWidget* widget) {
    {
        std::lock_guard lock(m_workers_lock);
        if (m_workers.going()) {
            m_workers = worker_tie();
        }
    }
    m_widget = widget;
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_InputMethodEnabled);
    // The handle is registered last, after the widget is set, so FromHandle never resolves this
    // object before it has a widget.
    m_hWnd = detail::register_window(this);
}

void CWnd::apply_style() {
    const DWORD style = m_style.load();
    // A top-level window only starts refusing input and keeps its look; a child is disabled in Qt.
    detail::set_window_enabled(*m_widget, (style & WS_DISABLED) == 0);
    if (m_widget->isWindow()) {
        // A top-level window takes the focus when it is activated, but a click on its own
        // surface leaves the focus with the child that has it, as on the system the client
        // was written for.
        m_widget->setFocusPolicy(Qt::TabFocus);
    } else {
        m_widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    }
    // Visibility of a top-level window is left to CreateEx and ShowWindow.
    if (!m_widget->isWindow()) {
        m_widget->setVisible((style & WS_VISIBLE) != 0);
    }
}

BOOL CWnd::DestroyWindow() {
    if (!is_ui_thread()) {
        return call_on_ui([this] { return DestroyWindow(); }, FALSE);
    }
    // A handle already gone while the widget is still here: the tear-down is under way
    // (a handler of it is serving events), and a second one would end it twice.
    if (m_widget == nullptr || detail::window_from_handle(m_hWnd.load()) != this) {
        return FALSE;
    }
    detach_tree(true);
    return TRUE;
}

void CWnd::detach_tree(bool delete_widget) {
    // Held by QPointer because ending ties or dismissing modals may delete the root widget; the
    // pointer then reads null and the later steps skip it.
    QPointer<QWidget> root = m_widget;
    std::vector<CWnd*> tree;
    if (root != nullptr) {
        // The tree's workers are cut off first: their modals end, and nothing that follows
        // waits for a worker that waits for this thread.
        collect_tree(root, tree);
        std::vector<worker_tie> ties;
        for (const CWnd* w : tree) {
            ties.push_back(w->workers());
        }
        // The list is dropped and rebuilt before each later step, because the step in between may
        // have destroyed windows and left the earlier pointers dangling.
        tree.clear();
        // Ending a tie ends its modals, which may take windows of the tree with them.
        for (const worker_tie& tie : ties) {
            tie.end();
        }
    }
    if (root != nullptr && detail::owned_modals_open()) {
        // The modals that windows of the tree own are dismissed first, while the tree still
        // stands, so that each ends with its dismissal's answer rather than as a window that
        // went away with its owner's.
        collect_tree(root, tree);
        std::vector<HWND> owners;
        for (const CWnd* w : tree) {
            owners.push_back(w->m_hWnd.load());
        }
        detail::dismiss_owned_modals(owners);
        tree.clear();
    }
    if (root != nullptr) {
        collect_tree(root, tree);
    }
    // Handles die first: queued calls and messages from workers find no window from here on.
    for (CWnd* w : tree) {
        detail::unregister_window(w->m_hWnd.load());
    }
    for (CWnd* w : tree) {
        deliver_message(*w, WM_DESTROY, 0, 0);
    }
    for (CWnd* w : tree) {
        // Timers are stopped by their Qt ids, and cutting the bridge stops the widget from calling
        // back into an object that no longer owns it.
        if (QWidget* qw = w->m_widget) {
            for (const auto& [id, qt_id] : w->m_timers) {
                qw->killTimer(qt_id);
            }
            if (auto* bridge = dynamic_cast<detail::widget_bridge*>(qw)) {
                bridge->cut();
            }
        }
        w->m_timers.clear();
        w->m_widget = nullptr;
        w->m_hWnd = 0;
        w->m_track_leave = false;
    }
    // Only the root is disposed; Qt deletes its child widgets with it.
    if (delete_widget && root != nullptr) {
        dispose_widget(root);
    }
    // Children first, as their windows go before their parent's.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        (*it)->m_template_children.clear();
        (*it)->OnWindowGone();
        detail::window_destroyed(*it);
        (*it)->PostNcDestroy();
    }
    // With no widget the tree is empty, but the template children are still dropped, which
    // destroys their objects.
    if (tree.empty()) {
        m_template_children.clear();
    }
}

// Takes over a template child's window: the new widget copies its parent, geometry and font, comes
// after it in the tab order and sits just under it, and the handle moves to this object before the
// old widget is disposed.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!is_ui_thread()) {
        return call_on_ui([&] { return SubclassDlgItem(nID, pParent); }, FALSE);
    }
    if (m_hWnd.load() != 0 || pParent == nullptr || pParent->m_widget == nullptr) {
        return FALSE;
    }
    auto& owned = pParent->m_template_children;
    const auto it = std::find_if(owned.begin(), owned.end(), [nID](const std::unique_ptr<CWnd>& c) {
        return c->m_id.load() == nID && c->m_widget != nullptr;
    });
    if (it == owned.end()) {
        return FALSE;
    }
    std::unique_ptr<CWnd> old = std::move(*it);
    owned.erase(it);
    QWidget* before = old->m_widget;
    m_id = old->m_id.load();
    m_style = old->m_style.load();
    m_ex_style = old->m_ex_style.load();
    QWidget* now = CreateWidget(before->parentWidget());
    now->setGeometry(before->geometry());
    now->setFont(before->font());
    now->setMouseTracking(true);
    now->setAttribute(Qt::WA_InputMethodEnabled);
    QWidget::setTabOrder(before, now);
    now->stackUnder(before);
    m_widget = now;
    SetWidgetText(old->WidgetText());
    // The handle carries over: the window is the same, only its object changed.
    const HWND h = old->m_hWnd.exchange(0);
    detail::rebind_window(h, this);
    m_hWnd = h;
    if (auto* bridge = dynamic_cast<detail::widget_bridge*>(before)) {
        bridge->cut();
    }
    old->m_widget = nullptr;
    dispose_widget(before);
    apply_style();
    PreSubclassWindow();
    return TRUE;
}

// ---- text ----

QString CWnd::WidgetText() const { return m_text; }

void CWnd::SetWidgetText(const QString& text) {
    m_text = text;
    // Only a top-level window shows the text as its title; in every case the widget is then marked
    // for repaint.
    if (m_widget->isWindow()) {
        m_widget->setWindowTitle(text);
    }
    detail::note_invalidated(*m_widget, std::nullopt);
    m_widget->update();
}

void CWnd::SetWindowText(const std::string& text) {
    OnUiThread(
        [&](CWnd& w) {
            // Text crosses this interface as GBK bytes and is held in the widget as a QString.
            w.SetWidgetText(gbk_to_qstring(text));
            return true;
        },
        false);
}

std::string CWnd::GetWindowText() const {
    return OnUiThread([](CWnd& w) { return qstring_to_gbk(w.WidgetText()); }, std::string());
}

void CWnd::SetDlgItemText(int nID, const std::string& text) {
    OnUiThread(
        [&](CWnd& w) {
            CWnd* c = w.child_by_id(nID);
            if (c != nullptr) {
                c->SetWidgetText(gbk_to_qstring(text));
            }
            return c != nullptr;
        },
        false);
}

int CWnd::GetDlgItemText(int nID, std::string& text) const {
    text = OnUiThread(
        [&](CWnd& w) {
            CWnd* c = w.child_by_id(nID);
            return c != nullptr ? qstring_to_gbk(c->WidgetText()) : std::string();
        },
        std::string());
    // The byte length of the GBK text, 0 both for an empty text and for a missing child.
    return static_cast<int>(text.size());
}

// ---- family ----

CWnd* CWnd::child_by_id(int id) const {
    // Only direct children of the client widget are searched, and the first with a matching id
    // wins when ids repeat.
    for (QObject* child : ClientWidget()->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child)) {
            CWnd* w = detail::owner_of(cw);
            if (w != nullptr && static_cast<int>(w->m_id.load()) == id) {
                return w;
            }
        }
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return OnUiThread([nID](CWnd& w) { return w.child_by_id(nID); }, static_cast<CWnd*>(nullptr));
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
    OnUiThread(
        [=](CWnd& w) {
            std::vector<CWnd*> tree;
            collect_tree(w.m_widget, tree);
            std::vector<HWND> targets;
            for (CWnd* d : tree) {
                // Without bDeep only windows whose nearest window ancestor is `w` are sent to, so
                // those inside plain container widgets count as direct children.
                if (d != &w && (bDeep || d->GetParent() == &w)) {
                    targets.push_back(d->GetSafeHwnd());
                }
            }
            // By handle: a handler may destroy windows further down the list.
            for (HWND h : targets) {
                if (CWnd* d = FromHandle(h)) {
                    deliver_message(*d, message, wParam, lParam);
                }
            }
            return true;
        },
        false);
}

CWnd* CWnd::GetParent() const {
    return OnUiThread([](CWnd& w) { return detail::nearest_owner(w.m_widget->parentWidget()); },
                      static_cast<CWnd*>(nullptr));
}

// ---- messages and timers ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ui::SendMessage(m_hWnd.load(), message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ui::PostMessage(m_hWnd.load(), message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse) {
    // A window's timer is known only by the id it was set with (WM_TIMER's wParam, KillTimer's
    // argument), so that id is the answer; 0 is no id and is refused like any failure.
    if (nIDEvent == 0) {
        return 0;
    }
    return OnUiThread(
        [=](CWnd& w) -> UINT_PTR {
            auto it = w.m_timers.find(nIDEvent);
            // Setting an id already in use restarts it with the new interval, keeping one Qt timer
            // per id.
            if (it != w.m_timers.end()) {
                w.m_widget->killTimer(it->second);
                w.m_timers.erase(it);
            }
            // A shorter interval would spin the user-interface thread; a longer one does not
            // fit Qt's interval.
            const UINT elapse = std::clamp<UINT>(nElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
            const int qt_id = w.m_widget->startTimer(static_cast<int>(elapse));
            // Qt's startTimer yields 0 when it cannot start a timer.
            if (qt_id == 0) {
                return 0;
            }
            w.m_timers.emplace(nIDEvent, qt_id);
            return nIDEvent;
        },
        UINT_PTR{0});
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return OnUiThread(
        [=](CWnd& w) {
            auto it = w.m_timers.find(nIDEvent);
            if (it == w.m_timers.end()) {
                return FALSE;
            }
            w.m_widget->killTimer(it->second);
            w.m_timers.erase(it);
            return TRUE;
        },
        FALSE);
}

LRESULT CWnd::timer_event(int qt_timer_id, bool* ours) {
    // Maps a Qt timer id back to the id the window set; `ours` tells the caller whether the event
    // was one of this window's timers.
    for (const auto& [id, qt_id] : m_timers) {
        if (qt_id == qt_timer_id) {
            *ours = true;
            detail::dispatch_unsent(*this, MSG{m_hWnd.load(), WM_TIMER, id, 0});
            return 0;
        }
    }
    *ours = false;
    return 0;
}

// ---- focus and capture ----

CWnd* CWnd::SetFocus() {
    return OnUiThread(
        [](CWnd& w) {
            // The previous focus window is read on the user-interface thread just before focus
            // moves.
            CWnd* before = GetFocus();
            w.m_widget->setFocus(Qt::OtherFocusReason);
            return before;
        },
        static_cast<CWnd*>(nullptr));
}

CWnd* CWnd::GetFocus() {
    return call_on_ui([] { return detail::nearest_owner(QApplication::focusWidget()); },
                      static_cast<CWnd*>(nullptr));
}

CWnd* CWnd::SetCapture() {
    return OnUiThread(
        [](CWnd& w) {
            CWnd* before = GetCapture();
            w.m_widget->grabMouse();
            return before;
        },
        static_cast<CWnd*>(nullptr));
}

CWnd* CWnd::GetCapture() {
    // owner_of rather than nearest_owner: a grab held by a plain widget reports no window, whereas
    // GetFocus maps focus inside a plain widget to its window.
    return call_on_ui([] { return detail::owner_of(QWidget::mouseGrabber()); },
                      static_cast<CWnd*>(nullptr));
}

BOOL ReleaseCapture() {
    return call_on_ui(
        [] {
            if (QWidget* grabber = QWidget::mouseGrabber()) {
                grabber->releaseMouse();
            }
            return TRUE;
        },
        FALSE);
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) {
        return FALSE;
    }
    // An empty result is the fallback, so it reports a failure rather than a position.
    const std::optional<QPoint> at =
        call_on_ui([] { return std::optional<QPoint>(QCursor::pos()); }, std::optional<QPoint>());
    if (!at) {
        return FALSE;
    }
    *point = POINT{at->x(), at->y()};
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
    if (tme == nullptr || tme->cbSize != sizeof(TRACKMOUSEEVENT)) {
        return FALSE;
    }
    // The handle and flags are copied so the queued call keeps no pointer into the caller's
    // record.
    const HWND h = tme->hwndTrack;
    const DWORD flags = tme->dwFlags;
    return call_on_ui(
        [h, flags] {
            CWnd* w = CWnd::FromHandle(h);
            // Only leave tracking is supported; TME_CANCEL turns it off and a dead handle fails.
            if (w == nullptr || !(flags & TME_LEAVE)) {
                return FALSE;
            }
            w->m_track_leave = (flags & TME_CANCEL) == 0;
            return TRUE;
        },
        FALSE);
}

// ---- message processing ----

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::OnWindowGone() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
int CWnd::TopLevelKind() const { return Qt::Window; }

QWidget* CWnd::CreateWidget(QWidget* parent) { return new wnd_widget<QWidget>(this, parent); }

QWidget* CWnd::ClientWidget() const { return m_widget.data(); }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The message map gets first chance; DefWindowProc runs only when no handler took the message.
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, pResult);
    }
    // Codes and ids of 0 make ordinary messages match by message number alone.
    const msg_entry* entry = find_entry(GetMessageMap(), message, 0, 0, false);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->call(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    // A nonzero lParam names the control that sent the command; that control gets first chance
    // through OnChildNotify, and the parent's map only if it declines.
    if (lParam != 0) {
        CWnd* child = FromHandle(static_cast<HWND>(lParam));
        LRESULT ignored = 0;
        if (child != nullptr && child->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) {
            return TRUE;
        }
    }
    // Matched by control id and notification code, for example wParam MAKEWPARAM(1001, 0) gives id
    // 1001 and code 0.
    const msg_entry* entry = find_entry(GetMessageMap(), WM_COMMAND, code, id, false);
    if (entry == nullptr) {
        return FALSE;
    }
    entry->call(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    // lParam must point at a record that begins with NMHDR and lives for the whole call.
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    if (CWnd* child = FromHandle(header->hwndFrom)) {
        // The child is given idFrom as wParam, not the wParam of the WM_NOTIFY itself.
        if (child->OnChildNotify(WM_NOTIFY, header->idFrom, lParam, pResult)) {
            return TRUE;
        }
    }
    const msg_entry* entry = find_entry(GetMessageMap(), WM_NOTIFY, header->code,
                                        static_cast<UINT>(header->idFrom), false);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->call(this, header->idFrom, lParam);
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const UINT code =
        message == WM_COMMAND ? HIWORD(wParam) : reinterpret_cast<NMHDR*>(lParam)->code;
    // The last argument selects reflected entries, keyed on the message and code only, since a
    // control's own map needs no id.
    const msg_entry* entry = find_entry(GetMessageMap(), message, code, 0, true);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->call(this, wParam, lParam);
    return TRUE;
}

LRESULT CWnd::Default() {
    detail::dispatch_frame* frame = detail::current_frame();
    // Default only replays the message currently being dispatched to this window; for any other
    // window, or outside dispatch, it returns 0.
    if (frame == nullptr || frame->wnd != this) {
        return 0;
    }
    return DefWindowProc(frame->msg.message, frame->msg.wParam, frame->msg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM) {
    if (detail::dispatch_frame* frame = detail::current_frame();
        frame != nullptr && frame->wnd == this) {
        // Records in the current frame that default processing ran for this window's message.
        frame->reached_default = true;
    }
    switch (message) {
        case WM_CLOSE: DestroyWindow(); return 0;
        case WM_SETREDRAW:
            // FALSE turns redraw off and any other value turns it back on.
            m_redraw_off = wParam == FALSE;
            apply_redraw();
            return 0;
        case WM_SYSKEYDOWN:
            // Alt+F4 asks the top-level window to close, which becomes WM_CLOSE and then
            // DestroyWindow unless a handler stops it first.
            if (wParam == VK_F4) {
                CWnd* top =
                    detail::nearest_owner(m_widget != nullptr ? m_widget->window() : nullptr);
                if (top != nullptr) {
                    top->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
                }
            }
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits are masked off before the command is matched.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE: return SendMessage(WM_CLOSE);
                case SC_MINIMIZE: ShowWindow(SW_MINIMIZE); return 0;
                case SC_MOVE:
                    // startSystemMove needs the native window, which may not exist before the
                    // widget is first shown.
                    if (m_widget != nullptr && m_widget->window()->windowHandle() != nullptr) {
                        m_widget->window()->windowHandle()->startSystemMove();
                    }
                    return 0;
                default: return 0;
            }
        default: return 0;
    }
}

}  // namespace ui
