#pragma once

// The controls that show a position in a range: the progress bar, the scroll bar and the
// spin button.
//
// CScrollBar behaves as the system's: a click or a drag does not move it by itself but sends
// WM_HSCROLL (SBS_HORZ) or WM_VSCROLL (SBS_VERT) to the parent with the SB_ code in the low
// word of wParam (the track position in the high word for SB_THUMBTRACK and
// SB_THUMBPOSITION) and the scroll bar's handle in lParam; the parent moves it with
// SetScrollPos. Only the thumb follows a drag. With a page of P the highest position is
// nMax - P + 1.
//
// CSpinButtonCtrl: its arrows ask the parent with UDN_DELTAPOS (NMUPDOWN: position and
// +1/-1; a nonzero answer refuses), then move the position within the range (with UDS_WRAP
// round it), write it into the buddy window with UDS_SETBUDDYINT, and send WM_VSCROLL
// (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION. The range starts as 0 to 100.

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CProgressCtrl : public CWnd {
public:
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // the position before
    int GetPos() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;
};

class CScrollBar : public CWnd {
public:
    BOOL SetScrollInfo(const SCROLLINFO* lpScrollInfo, BOOL bRedraw = TRUE);
    BOOL GetScrollInfo(SCROLLINFO* lpScrollInfo, UINT nMask = SIF_ALL) const;
    void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
    void GetScrollRange(int* lpMinPos, int* lpMaxPos) const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);  // the position before
    int GetScrollPos() const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class scroll_access;
    void apply();
    void action(int qt_action);

    SCROLLINFO m_info;  // nMin, nMax, nPage, nPos as the window's code set them
    bool m_applying = false;
};

class CSpinButtonCtrl : public CWnd {
public:
    CWnd* SetBuddy(CWnd* pWndBuddy);  // the buddy before
    CWnd* GetBuddy() const;
    void SetRange32(int nLower, int nUpper);
    void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
    void GetRange32(int& nLower, int& nUpper) const;
    int SetPos32(int nPos);  // the position before
    int SetPos(int nPos) { return SetPos32(nPos); }
    int GetPos32() const;
    int GetPos() const { return GetPos32(); }

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class spin_access;
    void step(int delta);

    HWND m_buddy = 0;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};

}  // namespace ui

namespace ui::map {

template <class T, class B>
msg_entry scroll(UINT message, void (B::*fn)(UINT, UINT, CScrollBar*)) {
    return raw(message, [fn](CWnd* w, WPARAM wp, LPARAM lp) {
        (as<T, B>(w)->*fn)(LOWORD(wp), HIWORD(wp),
                           dynamic_cast<CScrollBar*>(CWnd::FromHandle(static_cast<HWND>(lp))));
        return LRESULT{0};
    });
}

}  // namespace ui::map

// void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar): pScrollBar is null when
// the message comes from a spin button or another window.
#define ON_WM_HSCROLL() ::ui::map::scroll<ThisClass>(::ui::WM_HSCROLL, &ThisClass::OnHScroll),
#define ON_WM_VSCROLL() ::ui::map::scroll<ThisClass>(::ui::WM_VSCROLL, &ThisClass::OnVScroll),
