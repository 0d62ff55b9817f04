#pragma once

// WM_CTLCOLOR: how a control asks for its colours while it paints. The parent's
// ON_WM_CTLCOLOR handler, HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor), answers
// first; CWnd::OnCtlColor, its default, hands the question to the control's own
// ON_WM_CTLCOLOR_REFLECT handler, HBRUSH CtlColor(CDC* pDC, UINT nCtlColor). Without either
// the control keeps the colours it started with and fills no background.

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/message_map.h"

class QWidget;

namespace ui {

class CDC;
class CBrush;
class CStatic;

inline constexpr UINT WM_CTLCOLOR = 0x0019;

// The parameter of WM_CTLCOLOR (lParam); wParam is the CTLCOLOR_ kind.
struct ctl_color_request {
    CDC* dc = nullptr;
    CWnd* control = nullptr;
    UINT kind = 0;
};

// The brush `control` fills its background with (null: none), after the parent and the
// control have set `dc`'s colours and mode.
CBrush* query_ctl_color(CWnd& control, CDC& dc, UINT kind);

// The widget of a text static that paints with those colours.
QWidget* make_ctl_color_label(CStatic* owner, QWidget* parent);

namespace map {

template <class T, class B>
msg_entry ctl_color(CBrush* (B::*fn)(CDC*, CWnd*, UINT)) {
    return raw(WM_CTLCOLOR, [fn](CWnd* w, WPARAM, LPARAM lp) {
        auto* r = reinterpret_cast<ctl_color_request*>(lp);
        return reinterpret_cast<LRESULT>((as<T, B>(w)->*fn)(r->dc, r->control, r->kind));
    });
}

template <class T, class B>
msg_entry ctl_color_reflect(CBrush* (B::*fn)(CDC*, UINT)) {
    return {WM_CTLCOLOR, 0, 0, true, [fn](CWnd* w, WPARAM, LPARAM lp) {
                auto* r = reinterpret_cast<ctl_color_request*>(lp);
                return reinterpret_cast<LRESULT>((as<T, B>(w)->*fn)(r->dc, r->kind));
            }};
}

}  // namespace map
}  // namespace ui

#define ON_WM_CTLCOLOR() ::ui::map::ctl_color<ThisClass>(&ThisClass::OnCtlColor),
#define ON_WM_CTLCOLOR_REFLECT() ::ui::map::ctl_color_reflect<ThisClass>(&ThisClass::CtlColor),
