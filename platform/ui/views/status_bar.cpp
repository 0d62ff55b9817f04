/*
 * Draws a status bar as a row of panes, each with an id, a style, a width and a text, read and
 * changed only on the user-interface thread. SetIndicators builds the panes from an id list. The
 * first separator becomes the borderless stretching pane, lock indicators are sized for their
 * label, and other ids take their string-table text as width and text. boxes turns the panes into
 * rectangles for a given bar size, and both painting and GetItemRect use it, so they agree. The
 * widget watches the lock keys; on a change, update_lock_indicators rereads them and repaints only
 * when an indicator's text changed.
 */
#include "platform/ui/views/status_bar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/string_table.h"
#include "platform/ui/core/wnd_widget.h"
#include "platform/ui/desktop/lock_keys.h"

namespace ui {
namespace {

// The texts a lock indicator is as wide as.
std::string lock_indicator_text(UINT id) {
    // These labels both size the indicator and are its text while the lock is on.
    switch (id) {
        case ID_INDICATOR_CAPS: return "CAP";
        case ID_INDICATOR_NUM: return "NUM";
        case ID_INDICATOR_SCRL: return "SCRL";
        default: return {};
    }
}

// An id is a lock indicator exactly when it has a label.
bool is_lock_indicator(UINT id) { return !lock_indicator_text(id).empty(); }

// Whether the lock of indicator `id` is on.
bool lock_on(const lock_keys& keys, UINT id) {
    switch (id) {
        case ID_INDICATOR_CAPS: return keys.caps;
        case ID_INDICATOR_NUM: return keys.num;
        // Reached only for lock indicators, so the remaining case is the scroll lock.
        default: return keys.scroll;
    }
}

}  // namespace

class CStatusBar::bar_widget : public wnd_widget<QWidget> {
public:
    bar_widget(CWnd* owner, QWidget* parent) : wnd_widget<QWidget>(owner, parent) {
        // The owner may no longer be a CStatusBar; then the change is ignored.
        watch_lock_keys(*this, [this] {
            if (auto* bar = dynamic_cast<CStatusBar*>(this->owner())) {
                bar->update_lock_indicators();
            }
        });
    }

    QSize sizeHint() const override {
        // Height is one text line plus margin and inset above and below; width is left to the
        // frame's layout.
        return QSize(0, fontMetrics().height() + 2 * (margin + inset));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (const auto* bar = dynamic_cast<const CStatusBar*>(owner())) {
            bar->paint(this);
        }
    }
};

QWidget* CStatusBar::CreateWidget(QWidget* parent) { return new bar_widget(this, parent); }

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The zero rectangle is replaced when the frame lays out its bars.
    return CWnd::Create("", dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    // Bad arguments fail on the caller's thread without touching the panes.
    if (lpIDArray == nullptr || nIDCount < 0) {
        return FALSE;
    }
    return OnUiThread(
        [&](CWnd& w) {
            auto& bar = static_cast<CStatusBar&>(w);
            bar.m_panes.clear();
            bool stretched = false;
            for (int i = 0; i < nIDCount; ++i) {
                pane p;
                p.id = lpIDArray[i];
                // Only the first separator stretches; later ones keep the pane defaults.
                if (p.id == ID_SEPARATOR) {
                    if (!stretched) {
                        p.style = SBPS_STRETCH | SBPS_NOBORDERS;
                        stretched = true;
                    }
                } else if (is_lock_indicator(p.id)) {
                    // Sized for the label whether lit or not, so the panes do not shift when a
                    // lock toggles; the text comes from update_lock_indicators below.
                    p.width = bar.text_width(lock_indicator_text(p.id));
                } else {
                    p.text = load_string(p.id);
                    p.width = bar.text_width(p.text);
                }
                bar.m_panes.push_back(p);
            }
            bar.Invalidate();
            // Run after all panes exist, so every lock indicator shows the current key state at
            // once.
            bar.update_lock_indicators();
            return TRUE;
        },
        FALSE);
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    return OnUiThread(
        [nIDFind](CWnd& w) {
            const auto& panes = static_cast<CStatusBar&>(w).m_panes;
            for (std::size_t i = 0; i < panes.size(); ++i) {
                if (panes[i].id == nIDFind) {
                    return static_cast<int>(i);
                }
            }
            // -1 when the id is absent; with duplicates the first pane wins.
            return -1;
        },
        -1);
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    OnUiThread(
        [=](CWnd& w) {
            auto& bar = static_cast<CStatusBar&>(w);
            if (nIndex < 0 || nIndex >= static_cast<int>(bar.m_panes.size())) {
                return false;
            }
            pane& p = bar.m_panes[static_cast<std::size_t>(nIndex)];
            p.id = nID;
            p.style = nStyle;
            // The style is replaced as a whole and the text is kept; the lock state is reread in
            // case the new id is a lock indicator.
            p.width = std::max(0, cxWidth);
            bar.Invalidate();
            bar.update_lock_indicators();
            return true;
        },
        false);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    const pane found = OnUiThread(
        [nIndex](CWnd& w) {
            const auto& panes = static_cast<CStatusBar&>(w).m_panes;
            return nIndex >= 0 && nIndex < static_cast<int>(panes.size())
                       ? panes[static_cast<std::size_t>(nIndex)]
                       : pane{};
        },
        pane{});
    // An out-of-range index yields the values of a default pane.
    nID = found.id;
    nStyle = found.style;
    cxWidth = found.width;
}

BOOL CStatusBar::SetPaneText(int nIndex, const std::string& text, BOOL bUpdate) {
    return OnUiThread(
        [&](CWnd& w) {
            auto& bar = static_cast<CStatusBar&>(w);
            if (nIndex < 0 || nIndex >= static_cast<int>(bar.m_panes.size())) {
                return FALSE;
            }
            bar.m_panes[static_cast<std::size_t>(nIndex)].text = text;
            // Without bUpdate the new text appears only at the next repaint.
            if (bUpdate) {
                bar.Invalidate();
            }
            return TRUE;
        },
        FALSE);
}

std::string CStatusBar::GetPaneText(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            const auto& panes = static_cast<CStatusBar&>(w).m_panes;
            return nIndex >= 0 && nIndex < static_cast<int>(panes.size())
                       ? panes[static_cast<std::size_t>(nIndex)].text
                       : std::string();
        },
        std::string());
}

void CStatusBar::GetItemRect(int nIndex, RECT* lpRect) const {
    if (lpRect == nullptr) {
        return;
    }
    *lpRect = OnUiThread(
        [nIndex](CWnd& w) {
            const auto& bar = static_cast<CStatusBar&>(w);
            const QWidget* widget = bar.GetQWidget();
            // Computed from the widget's current size, exactly as paint does.
            const std::vector<CRect> all = bar.boxes(widget->width(), widget->height());
            return nIndex >= 0 && nIndex < static_cast<int>(all.size())
                       ? all[static_cast<std::size_t>(nIndex)]
                       : CRect();
        },
        CRect());
}

void CStatusBar::update_lock_indicators() {
    const bool any = std::any_of(m_panes.begin(), m_panes.end(),
                                 [](const pane& p) { return is_lock_indicator(p.id); });
    // The key state is read only when some pane shows it.
    if (!any) {
        return;
    }
    const std::optional<lock_keys> keys = read_lock_keys();
    for (pane& p : m_panes) {
        if (!is_lock_indicator(p.id)) {
            continue;
        }
        // When the key state cannot be read, every lock indicator goes blank.
        std::string text = keys && lock_on(*keys, p.id) ? lock_indicator_text(p.id) : "";
        if (text != p.text) {
            p.text = std::move(text);
            Invalidate();
        }
    }
}

int CStatusBar::text_width(const std::string& text) const {
    return QFontMetrics(GetQWidget()->font()).horizontalAdvance(gbk_to_qstring(text));
}

// Example: a 400-wide bar with a stretch pane and two 30-wide panes. Fixed is 60 + 4·inset, gaps
// is 2·gap, and the stretch pane gets 400 − 2·margin − 2·gap − 60 − 4·inset. Boxes run left to
// right, gap apart.
std::vector<CRect> CStatusBar::boxes(int bar_width, int bar_height) const {
    std::vector<CRect> out;
    int fixed = 0;
    for (const pane& p : m_panes) {
        if (!(p.style & SBPS_STRETCH)) {
            fixed += p.width + 2 * inset;
        }
    }
    const int gaps = m_panes.empty() ? 0 : gap * static_cast<int>(m_panes.size() - 1);
    // Never negative: in a bar too narrow for the fixed panes the stretch pane is empty and the
    // rest run past the right edge.
    const int stretch = std::max(0, bar_width - 2 * margin - gaps - fixed);
    int x = margin;
    for (const pane& p : m_panes) {
        const int w = (p.style & SBPS_STRETCH) ? stretch : p.width + 2 * inset;
        // The bottom never goes above the top, even in a bar shorter than two margins.
        out.emplace_back(x, margin, x + w, std::max(margin, bar_height - margin));
        x += w + gap;
    }
    return out;
}

void CStatusBar::paint(QWidget* widget) const {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), QColor(240, 240, 240));
    const std::vector<CRect> all = boxes(widget->width(), widget->height());
    painter.setPen(Qt::black);
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        const pane& p = m_panes[i];
        // boxes returns one rectangle per pane, in pane order.
        const CRect& r = all[i];
        if (!(p.style & SBPS_NOBORDERS)) {
            // A sunken box: shadow above and left, light below and right.
            painter.setPen(QColor(160, 160, 160));
            painter.drawLine(r.left, r.top, r.right - 1, r.top);
            painter.drawLine(r.left, r.top, r.left, r.bottom - 1);
            painter.setPen(Qt::white);
            painter.drawLine(r.left, r.bottom - 1, r.right - 1, r.bottom - 1);
            painter.drawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
            painter.setPen(Qt::black);
        }
        // Text sits inset inside its box; a box narrower than two insets gets an empty text area.
        const QRect text_area(r.left + inset, r.top, std::max(0, r.Width() - 2 * inset),
                              r.Height());
        painter.drawText(text_area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         gbk_to_qstring(p.text));
    }
}

}  // namespace ui
