/*
 * Answers WM_CTLCOLOR for controls. query_ctl_color dispatches the request to the control's parent
 * first. If the parent's map lets it reach default processing, the parent's OnCtlColor is asked,
 * and CWnd's version of that passes it to the control's reflected entry. The label widget paints a
 * static's text through a CDC whose colours that query may change, and it fills the background
 * with the returned brush.
 */
#include "platform/ui/controls/ctl_color.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_device.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/static_ctrl.h"
#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

CBrush* CWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    if (pWnd == nullptr) {
        return nullptr;
    }
    // The reflected entry is looked up in the control's map, not this window's; without one, null
    // means no background fill.
    const msg_entry* reflect = find_entry(pWnd->GetMessageMap(), WM_CTLCOLOR, 0, 0, true);
    if (reflect == nullptr) {
        return nullptr;
    }
    ctl_color_request request{pDC, pWnd, nCtlColor};
    // The brush pointer travels back in the entry's LRESULT.
    return reinterpret_cast<CBrush*>(
        reflect->call(pWnd, nCtlColor, reinterpret_cast<LPARAM>(&request)));
}

CBrush* query_ctl_color(CWnd& control, CDC& dc, UINT kind) {
    ctl_color_request request{&dc, &control, kind};
    if (CWnd* parent = control_parent(control)) {
        bool reached_default = false;
        const LRESULT answer = detail::dispatch(
            *parent,
            MSG{parent->GetSafeHwnd(), WM_CTLCOLOR, kind, reinterpret_cast<LPARAM>(&request)},
            &reached_default);
        // A handler in the parent's map answered, and its brush, even a null one, is final.
        if (!reached_default) {
            return reinterpret_cast<CBrush*>(answer);
        }
        return parent->OnCtlColor(&dc, &control, kind);
    }
    // Without a parent the control's own OnCtlColor is asked, which reaches its reflected handler.
    return control.OnCtlColor(&dc, &control, kind);
}

namespace {

// A static's text, drawn the way its style and its colours say.
class ctl_color_label final : public wnd_widget<QLabel> {
public:
    ctl_color_label(CStatic* owner, QWidget* parent) : wnd_widget<QLabel>(owner, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        CWnd* self = owner();
        if (self == nullptr) {
            return;
        }
        const DWORD style = self->GetStyle();
        // Alignment comes from the static's type: SS_CENTER and SS_RIGHT map to DT_ flags, and
        // every other type draws left.
        UINT format = (style & SS_TYPEMASK) == SS_CENTER  ? DT_CENTER
                      : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT
                                                          : DT_LEFT;
        // SS_CENTERIMAGE draws a single vertically centred line; otherwise the text wraps at
        // words.
        format |= (style & SS_CENTERIMAGE) ? DT_SINGLELINE | DT_VCENTER : DT_WORDBREAK;
        if (style & SS_NOPREFIX) {
            format |= DT_NOPREFIX;
        }
        const std::string text = qstring_to_gbk(this->text());
        const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                           QPalette::WindowText);
        QPainter painter(this);
        paint_with_dc(this, painter, QPoint(0, 0), [&](dc_device* hdc) {
            CDC dc;
            dc.Attach(hdc);
            hdc->font = font();
            // The text colour and transparent mode are set before the query, so the handlers can
            // override them.
            dc.SetTextColor(colorref(ink.rgb()));
            dc.SetBkMode(TRANSPARENT);
            RECT client{0, 0, width(), height()};
            if (CBrush* brush = query_ctl_color(*self, dc, CTLCOLOR_STATIC)) {
                dc.FillRect(&client, brush);
            }
            dc.DrawText(text, &client, format);
            // The device came from paint_with_dc, so it is detached before dc goes out of scope.
            dc.Detach();
        });
    }
};

}  // namespace

QWidget* make_ctl_color_label(CStatic* owner, QWidget* parent) {
    return new ctl_color_label(owner, parent);
}

}  // namespace ui
