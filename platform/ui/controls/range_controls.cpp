/*
 * Implements the progress bar, scroll bar and spin button on Qt widgets. Calls that read or change
 * a control's values run inside OnUiThread with a default result, directly or through
 * SetScrollInfo and GetScrollInfo. The scroll bar keeps its own SCROLLINFO, pushes it to the
 * QScrollBar in apply, and turns slider actions into WM_HSCROLL or WM_VSCROLL to the control's
 * parent. The spin button keeps its range, position and buddy handle itself; each arrow click
 * first asks the parent with UDN_DELTAPOS, then moves and reports with a scroll message. Qt signal
 * lambdas find their control through detail::owner_of and reach it through small access classes.
 */
#include "platform/ui/controls/range_controls.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>
#include <string>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// ---- progress bar ----

namespace {
// Valid only for a control whose widget is the QProgressBar made in CreateWidget.
QProgressBar* bar(const CWnd& w) { return static_cast<QProgressBar*>(w.GetQWidget()); }
}  // namespace

QWidget* CProgressCtrl::CreateWidget(QWidget* parent) {
    auto* b = new wnd_widget<QProgressBar>(this, parent);
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    OnUiThread(
        [=](CWnd& w) {
            // An upper bound below the lower is raised to it, so SetRange32(10, 5) gives 10..10.
            bar(w)->setRange(nLower, std::max(nLower, nUpper));
            return true;
        },
        false);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    const auto range = OnUiThread(
        [](CWnd& w) {
            return std::pair{bar(w)->minimum(), bar(w)->maximum()};
        },
        std::pair{0, 0});
    nLower = range.first;
    nUpper = range.second;
}

int CProgressCtrl::SetPos(int nPos) {
    return OnUiThread(
        [nPos](CWnd& w) {
            QProgressBar* b = bar(w);
            // A value below the minimum, as QProgressBar has after reset, reads as the minimum.
            // The new position is clamped, so SetPos(150) on 0..100 shows 100.
            const int before = b->value() < b->minimum() ? b->minimum() : b->value();
            b->setValue(std::clamp(nPos, b->minimum(), b->maximum()));
            return before;
        },
        0);
}

int CProgressCtrl::GetPos() const {
    return OnUiThread(
        [](CWnd& w) {
            return bar(w)->value() < bar(w)->minimum() ? bar(w)->minimum() : bar(w)->value();
        },
        0);
}

// ---- scroll bar ----

class scroll_access {
public:
    static void action(CScrollBar& s, int qt_action) { s.action(qt_action); }
};

namespace {

QScrollBar* scroller(const CWnd& w) { return static_cast<QScrollBar*>(w.GetQWidget()); }

// The highest position the thumb can reach: nMax - nPage + 1 when a page is set, never below nMin.
// With 0..100 and page 10 it is 91; with page 0 it is 100.
int highest_pos(const SCROLLINFO& info) {
    const int page = static_cast<int>(std::max(info.nPage, 1u));
    return std::max(info.nMin, info.nMax - (info.nPage == 0 ? 0 : page - 1));
}

}  // namespace

QWidget* CScrollBar::CreateWidget(QWidget* parent) {
    // Orientation comes from the style at creation; m_info starts as 0..100 with no page, matching
    // the slider's first range.
    const Qt::Orientation o = (GetStyle() & SBS_VERT) ? Qt::Vertical : Qt::Horizontal;
    auto* s = new wnd_widget<QScrollBar>(this, o, parent);
    m_info = SCROLLINFO{};
    m_info.nMax = 100;
    // A widget whose control is gone does nothing; -1 stands for the end of a drag, which Qt gives
    // no action code.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [s](int a) {
        if (auto* self = static_cast<CScrollBar*>(detail::owner_of(s))) {
            scroll_access::action(*self, a);
        }
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [s] {
        if (auto* self = static_cast<CScrollBar*>(detail::owner_of(s))) {
            scroll_access::action(*self, -1);
        }
    });
    s->setRange(0, 100);
    return s;
}

void CScrollBar::apply() {
    QScrollBar* s = scroller(*this);
    // setSliderPosition can trigger a SliderMove action, and m_applying keeps that from being sent
    // to the parent as a user scroll.
    m_applying = true;
    s->setRange(m_info.nMin, highest_pos(m_info));
    s->setPageStep(static_cast<int>(std::max(m_info.nPage, 1u)));
    s->setValue(m_info.nPos);
    s->setSliderPosition(m_info.nPos);
    m_applying = false;
}

// Maps a Qt slider action to a scroll code; only drags carry a thumb position, kept in nTrackPos
// for GetScrollInfo with SIF_TRACKPOS.
void CScrollBar::action(int qt_action) {
    if (m_applying) {
        return;
    }
    QScrollBar* s = scroller(*this);
    UINT code = SB_ENDSCROLL;
    int track = 0;
    switch (qt_action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            track = s->sliderPosition();
            break;
        case -1:  // released after a drag
            code = SB_THUMBPOSITION;
            track = s->sliderPosition();
            break;
        // Any other action sends nothing.
        default: return;
    }
    // The handle is taken first and checked with IsWindow after messages, since the parent's
    // handler may destroy this control.
    const HWND self = GetSafeHwnd();
    const UINT message = (GetStyle() & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    m_info.nTrackPos = track;
    if (CWnd* parent = control_parent(*this)) {
        deliver_message(*parent, message, MAKEWPARAM(code, static_cast<unsigned>(track)),
                        static_cast<LPARAM>(self));
        // A release sends SB_THUMBPOSITION, then SB_ENDSCROLL; every other code sends one message.
        if (code == SB_THUMBPOSITION && IsWindow(self)) {
            deliver_message(*parent, message, MAKEWPARAM(SB_ENDSCROLL, 0),
                            static_cast<LPARAM>(self));
        }
    }
    // The bar shows what the parent made of it; only a dragged thumb follows the mouse.
    if (IsWindow(self) && code != SB_THUMBTRACK) {
        // apply moves the thumb to whatever m_info.nPos holds after the parent ran, so a click the
        // parent ignores leaves the thumb where it was.
        apply();
    }
}

BOOL CScrollBar::SetScrollInfo(const SCROLLINFO* lpScrollInfo, BOOL) {
    if (lpScrollInfo == nullptr) {
        return FALSE;
    }
    // Only fMask's fields are taken. nMax is raised to nMin if smaller, and the position is
    // clamped into nMin..highest_pos even when only range or page changed: range 0..100, page 10
    // and position 95 give 91.
    const SCROLLINFO in = *lpScrollInfo;
    return OnUiThread(
        [in](CWnd& w) {
            auto& self = static_cast<CScrollBar&>(w);
            if (in.fMask & SIF_RANGE) {
                self.m_info.nMin = in.nMin;
                self.m_info.nMax = std::max(in.nMin, in.nMax);
            }
            if (in.fMask & SIF_PAGE) {
                self.m_info.nPage = in.nPage;
            }
            if (in.fMask & SIF_POS) {
                self.m_info.nPos = in.nPos;
            }
            self.m_info.nPos =
                std::clamp(self.m_info.nPos, self.m_info.nMin, highest_pos(self.m_info));
            self.apply();
            return TRUE;
        },
        FALSE);
}

// An empty optional, the default passed to OnUiThread, gives FALSE and leaves the struct
// untouched; otherwise fMask is set to nMask and only masked fields are written.
BOOL CScrollBar::GetScrollInfo(SCROLLINFO* lpScrollInfo, UINT nMask) const {
    if (lpScrollInfo == nullptr) {
        return FALSE;
    }
    const auto info =
        OnUiThread([](CWnd& w) { return std::optional(static_cast<CScrollBar&>(w).m_info); },
                   std::optional<SCROLLINFO>());
    if (!info) {
        return FALSE;
    }
    lpScrollInfo->fMask = nMask;
    if (nMask & SIF_RANGE) {
        lpScrollInfo->nMin = info->nMin;
        lpScrollInfo->nMax = info->nMax;
    }
    if (nMask & SIF_PAGE)
        lpScrollInfo->nPage = info->nPage;
    if (nMask & SIF_POS)
        lpScrollInfo->nPos = info->nPos;
    if (nMask & SIF_TRACKPOS)
        lpScrollInfo->nTrackPos = info->nTrackPos;
    return TRUE;
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = nMinPos;
    info.nMax = nMaxPos;
    SetScrollInfo(&info, bRedraw);
}

void CScrollBar::GetScrollRange(int* lpMinPos, int* lpMaxPos) const {
    SCROLLINFO info;
    GetScrollInfo(&info, SIF_RANGE);
    if (lpMinPos != nullptr)
        *lpMinPos = info.nMin;
    if (lpMaxPos != nullptr)
        *lpMaxPos = info.nMax;
}

// Returns the position read before the change; the new one may be clamped by SetScrollInfo.
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
    const int before = GetScrollPos();
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = nPos;
    SetScrollInfo(&info, bRedraw);
    return before;
}

int CScrollBar::GetScrollPos() const {
    SCROLLINFO info;
    GetScrollInfo(&info, SIF_POS);
    return info.nPos;
}

// ---- spin button ----

class spin_access {
public:
    static void step(CSpinButtonCtrl& s, int delta) { s.step(delta); }
};

// Two auto-repeating arrow buttons laid out by UDS_HORZ; up and right step +1, down and left -1.
// The buttons take no focus, so clicking leaves focus where it was.
QWidget* CSpinButtonCtrl::CreateWidget(QWidget* parent) {
    auto* box = new wnd_widget<QWidget>(this, parent);
    const bool horizontal = (GetStyle() & UDS_HORZ) != 0;
    QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto make = [&](Qt::ArrowType arrow, int delta) {
        auto* b = new QToolButton(box);
        b->setArrowType(arrow);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QObject::connect(b, &QToolButton::clicked, box, [box, delta] {
            if (auto* self = static_cast<CSpinButtonCtrl*>(detail::owner_of(box))) {
                spin_access::step(*self, delta);
            }
        });
        layout->addWidget(b);
    };
    if (horizontal) {
        make(Qt::LeftArrow, -1);
        make(Qt::RightArrow, +1);
    } else {
        make(Qt::UpArrow, +1);
        make(Qt::DownArrow, -1);
    }
    return box;
}

// The parent sees the current position and delta in UDN_DELTAPOS; a nonzero answer refuses the
// step, and iDelta is read back, so a handler that changes it changes the step. The handler may
// also destroy the control, hence IsWindow.
void CSpinButtonCtrl::step(int delta) {
    NMUPDOWN nm;
    nm.iPos = m_pos;
    nm.iDelta = delta;
    const HWND self = GetSafeHwnd();
    if (notify_parent(*this, nm.hdr, UDN_DELTAPOS) != 0 || !IsWindow(self)) {
        return;
    }
    int next = m_pos + nm.iDelta;
    const int low = std::min(m_lower, m_upper);
    const int high = std::max(m_lower, m_upper);
    // Bounds may be in either order. Past the range the position stops at the end, or with
    // UDS_WRAP jumps to the other end: in 0..10, 10 + 1 gives 10, or 0 with wrap.
    if (next < low || next > high) {
        if (!(GetStyle() & UDS_WRAP)) {
            next = std::clamp(next, low, high);
        } else {
            next = next < low ? high : low;
        }
    }
    m_pos = next;
    // With UDS_SETBUDDYINT the buddy shows the new position as decimal text.
    if (GetStyle() & UDS_SETBUDDYINT) {
        if (CWnd* buddy = FromHandle(m_buddy)) {
            buddy->SetWindowText(std::to_string(m_pos));
        }
    }
    if (CWnd* parent = control_parent(*this)) {
        const UINT message = (GetStyle() & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        // The new position goes in the high word of wParam with SB_THUMBPOSITION.
        deliver_message(*parent, message,
                        MAKEWPARAM(SB_THUMBPOSITION, static_cast<unsigned>(m_pos)),
                        static_cast<LPARAM>(self));
    }
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    // Keeps the buddy's handle, not the pointer, with 0 for none; returns the previous buddy as
    // FromHandle finds it.
    const HWND next = pWndBuddy != nullptr ? pWndBuddy->GetSafeHwnd() : 0;
    return OnUiThread(
        [next](CWnd& w) {
            auto& self = static_cast<CSpinButtonCtrl&>(w);
            CWnd* before = FromHandle(self.m_buddy);
            self.m_buddy = next;
            return before;
        },
        static_cast<CWnd*>(nullptr));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return OnUiThread([](CWnd& w) { return FromHandle(static_cast<CSpinButtonCtrl&>(w).m_buddy); },
                      static_cast<CWnd*>(nullptr));
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    OnUiThread(
        [=](CWnd& w) {
            auto& self = static_cast<CSpinButtonCtrl&>(w);
            self.m_lower = nLower;
            self.m_upper = nUpper;
            // Bounds may be given in either order; the position is clamped into them, with no
            // buddy update or message.
            self.m_pos = std::clamp(self.m_pos, std::min(nLower, nUpper), std::max(nLower, nUpper));
            return true;
        },
        false);
}

void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
    const auto range = OnUiThread(
        [](CWnd& w) {
            auto& self = static_cast<CSpinButtonCtrl&>(w);
            return std::pair{self.m_lower, self.m_upper};
        },
        std::pair{0, 0});
    nLower = range.first;
    nUpper = range.second;
}

int CSpinButtonCtrl::SetPos32(int nPos) {
    return OnUiThread(
        [nPos](CWnd& w) {
            auto& self = static_cast<CSpinButtonCtrl&>(w);
            const int before = self.m_pos;
            // Returns the old position; the new one is clamped and shown in the buddy with
            // UDS_SETBUDDYINT, but unlike a click no UDN_DELTAPOS or scroll message is sent.
            self.m_pos = std::clamp(nPos, std::min(self.m_lower, self.m_upper),
                                    std::max(self.m_lower, self.m_upper));
            if (self.GetStyle() & UDS_SETBUDDYINT) {
                if (CWnd* buddy = FromHandle(self.m_buddy)) {
                    buddy->SetWindowText(std::to_string(self.m_pos));
                }
            }
            return before;
        },
        0);
}

int CSpinButtonCtrl::GetPos32() const {
    return OnUiThread([](CWnd& w) { return static_cast<CSpinButtonCtrl&>(w).m_pos; }, 0);
}

}  // namespace ui
