/*
 * Keeps a list of tools (window handle, id, rectangle or whole client area, text) and answers Qt's
 * tooltip events for the tools' windows from it. AddTool installs one tip_filter on each watched
 * window's widget. On a QEvent::ToolTip the filter finds the tooltip by its handle, asks tip_at
 * for the first tool under the mouse, and shows or hides QToolTip's text. The methods that read or
 * change the tool list do so inside OnUiThread lambdas. Text arrives as GBK and is stored
 * converted to QString.
 */
#include "platform/ui/controls/tool_tip_ctrl.h"

#include <QHelpEvent>
#include <QPointer>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// Answers the tool windows' tooltip requests from the tooltip's tools.
class tip_filter final : public QObject {
public:
    tip_filter(HWND tooltip, QObject* parent) : QObject(parent), tooltip_(tooltip) {}

    // Only tooltip events are handled. Returning true for every one, even when no tool matches,
    // keeps Qt from showing the widget's own tooltip.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) {
            return false;
        }
        // The tooltip is looked up by handle on each event rather than held as a pointer; when no
        // tooltip object is found the event is left to Qt.
        auto* tip = static_cast<CToolTipCtrl*>(CWnd::FromHandle(tooltip_));
        auto* widget = qobject_cast<QWidget*>(watched);
        // Tools are keyed by window handle, so the widget that got the event is turned back into
        // the CWnd that owns it.
        CWnd* window = detail::owner_of(widget);
        if (tip == nullptr || window == nullptr) {
            return false;
        }
        auto* help = static_cast<QHelpEvent*>(e);
        QString text;
        CRect rect;
        // help->pos() is in the widget's coordinates, which tip_at takes as the window's client
        // coordinates.
        if (tip->tip_at(window->GetSafeHwnd(), CPoint(help->pos().x(), help->pos().y()), text,
                        rect)) {
            // Passing the tool's rectangle makes Qt hide the tip once the mouse leaves that
            // rectangle.
            QToolTip::showText(help->globalPos(), wrap(text, tip->m_max_width), widget,
                               QRect(rect.left, rect.top, rect.Width(), rect.Height()));
        } else {
            QToolTip::hideText();
        }
        return true;
    }

private:
    // Lines longer than `width` pixels are broken before the word (or character) that does
    // not fit.
    static QString wrap(const QString& text, int width) {
        // A negative width, such as the -1 default, means no limit, so the text comes back
        // unchanged.
        if (width < 0) {
            return text;
        }
        const QFontMetrics metrics(QToolTip::font());
        QString out;
        QString line;
        for (const QChar c : text) {
            if (c == QLatin1Char('\n')) {
                // An explicit newline ends the line and measurement starts again from empty.
                out += line + c;
                line.clear();
                continue;
            }
            // The non-empty check keeps at least one character on each line, so a character wider
            // than `width` still gets a line of its own.
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
                const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
                // Example: "ab cde" where "ab cd" fits but "ab cde" does not: at 'e' the line
                // breaks after "ab", giving "ab\ncde". A space at index 0 is not used as a break;
                // a space that overflows ends the whole line and is then dropped.
                if (space > 0 && !c.isSpace()) {
                    out += line.left(space) + QLatin1Char('\n');
                    line = line.mid(space + 1);
                } else {
                    out += line + QLatin1Char('\n');
                    line.clear();
                }
                if (c.isSpace()) {
                    continue;
                }
            }
            line += c;
        }
        return out + line;
    }

    HWND tooltip_;
};

// Only the low 16 bits of dwStyle, the TTS_ bits, are kept; the window is a zero-sized popup tool
// window with an empty title.
BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    return CreateEx(WS_EX_TOOLWINDOW, std::string(), WS_POPUP | (dwStyle & 0xFFFFu),
                    RECT{0, 0, 0, 0}, pParentWnd, 0);
}

// The pointer points into m_tools and stays good only until the vector is next grown or erased
// from.
CToolTipCtrl::tool* CToolTipCtrl::find(HWND hwnd, UINT_PTR id) {
    const auto it = std::find_if(m_tools.begin(), m_tools.end(),
                                 [&](const tool& t) { return t.hwnd == hwnd && t.id == id; });
    return it == m_tools.end() ? nullptr : &*it;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, const std::string& text, const RECT* lpRectTool,
                           UINT_PTR nIDTool) {
    if (pWnd == nullptr) {
        return FALSE;
    }
    // The tool is filled in, and its text converted, on the calling thread; only the list change
    // happens in the lambda.
    tool t;
    t.hwnd = pWnd->GetSafeHwnd();
    t.id = nIDTool;
    t.whole_client = lpRectTool == nullptr;
    if (lpRectTool != nullptr) {
        t.rect = *lpRectTool;
    }
    t.text = gbk_to_qstring(text);
    return OnUiThread(
        [&t](CWnd& w) {
            auto& self = static_cast<CToolTipCtrl&>(w);
            CWnd* target = FromHandle(t.hwnd);
            // A window without a widget cannot carry the event filter, so the tool is refused.
            if (target == nullptr || target->GetQWidget() == nullptr) {
                return FALSE;
            }
            // Adding the same (window, id) again replaces that tool in place, so the list holds
            // each pair at most once and the tool keeps its place in the order.
            if (tool* same = self.find(t.hwnd, t.id)) {
                *same = t;
                return TRUE;
            }
            // Checked before push_back, so the filter is installed only with a window's first tool
            // and each widget gets one filter however many tools it has.
            const bool watched = std::any_of(self.m_tools.begin(), self.m_tools.end(),
                                             [&t](const tool& o) { return o.hwnd == t.hwnd; });
            self.m_tools.push_back(t);
            if (!watched) {
                // The filter goes with the tooltip's widget; Qt drops it from the target then.
                target->GetQWidget()->installEventFilter(
                    new tip_filter(self.GetSafeHwnd(), self.GetQWidget()));
            }
            return TRUE;
        },
        FALSE);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    // A null window gives handle 0. The filter installed for a window stays after its last tool is
    // deleted and keeps answering its tooltip events with nothing.
    const HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : 0;
    OnUiThread(
        [h, nIDTool](CWnd& w) {
            auto& tools = static_cast<CToolTipCtrl&>(w).m_tools;
            std::erase_if(tools, [&](const tool& t) { return t.hwnd == h && t.id == nIDTool; });
            return true;
        },
        false);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, const RECT* lpRect) {
    if (pWnd == nullptr || lpRect == nullptr) {
        return;
    }
    const HWND h = pWnd->GetSafeHwnd();
    // The rectangle is copied now, by value, into the lambda; setting a rectangle also turns
    // whole-client coverage off for that tool.
    const CRect r(*lpRect);
    OnUiThread(
        [h, nIDTool, r](CWnd& w) {
            if (tool* t = static_cast<CToolTipCtrl&>(w).find(h, nIDTool)) {
                t->rect = r;
                t->whole_client = false;
            }
            return true;
        },
        false);
}

void CToolTipCtrl::UpdateTipText(const std::string& text, CWnd* pWnd, UINT_PTR nIDTool) {
    if (pWnd == nullptr) {
        return;
    }
    const HWND h = pWnd->GetSafeHwnd();
    // The text is converted before the call and the lambda reads it by reference.
    const QString q = gbk_to_qstring(text);
    OnUiThread(
        [h, nIDTool, &q](CWnd& w) {
            if (tool* t = static_cast<CToolTipCtrl&>(w).find(h, nIDTool)) {
                t->text = q;
            }
            return true;
        },
        false);
}

int CToolTipCtrl::GetToolCount() const {
    return OnUiThread(
        [](CWnd& w) { return static_cast<int>(static_cast<CToolTipCtrl&>(w).m_tools.size()); }, 0);
}

void CToolTipCtrl::Activate(BOOL bActivate) {
    OnUiThread(
        [bActivate](CWnd& w) {
            // Deactivating both makes tip_at answer nothing and hides any tip already showing;
            // reactivating shows nothing until the next tooltip event.
            static_cast<CToolTipCtrl&>(w).m_active = bActivate != FALSE;
            if (!bActivate) {
                QToolTip::hideText();
            }
            return true;
        },
        false);
}

int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
    return OnUiThread(
        [iWidth](CWnd& w) {
            auto& self = static_cast<CToolTipCtrl&>(w);
            const int before = self.m_max_width;
            // The new width is used at the next tip shown; a tip already showing keeps its
            // wrapping.
            self.m_max_width = iWidth;
            return before;
        },
        -1);
}

void CToolTipCtrl::RelayEvent(MSG* pMsg) {
    if (pMsg == nullptr) {
        return;
    }
    // Only button presses and releases hide the tip; tips are shown by Qt's own tooltip events, so
    // other relayed messages have nothing to do.
    switch (pMsg->message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
            OnUiThread(
                [](CWnd&) {
                    QToolTip::hideText();
                    return true;
                },
                false);
            break;
        default: break;
    }
}

// Tools are scanned in list order and the first tool of `hwnd` that contains the point wins.
// Whole-client tools take the client rectangle at each query, so they follow resizes. Example:
// tool A at (0,0,50,20) and whole-client tool B in a 100x100 window: (10,10) gives A's text,
// (60,10) gives B's.
bool CToolTipCtrl::tip_at(HWND hwnd, CPoint point, QString& text, CRect& rect) const {
    if (!m_active) {
        return false;
    }
    for (const tool& t : m_tools) {
        if (t.hwnd != hwnd) {
            continue;
        }
        CRect r = t.rect;
        if (t.whole_client) {
            CWnd* w = FromHandle(hwnd);
            w->GetClientRect(&r);
        }
        if (r.PtInRect(point)) {
            text = t.text;
            rect = r;
            return true;
        }
    }
    return false;
}

}  // namespace ui
