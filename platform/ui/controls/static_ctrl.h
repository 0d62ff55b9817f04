#pragma once

// CStatic: a text label (SS_LEFT, SS_CENTER, SS_RIGHT; SS_CENTERIMAGE centres it vertically)
// or an etched line (SS_ETCHEDHORZ). A "&" in its text marks the next character as a mnemonic
// ("&&" shows one "&") unless SS_NOPREFIX is set, as for texts that come from elsewhere. With
// SS_NOTIFY a press sends STN_CLICKED and a double
// click STN_DBLCLK to the parent.
//
// While it paints, a text static asks for its colours the way statics always have: the
// parent's ON_WM_CTLCOLOR handler gets CTLCOLOR_STATIC with a device context to set the
// text colour and background mode in, and answers the brush the background is filled with
// (null: no fill, the parent shows through); without such a handler, or when the handler calls
// CWnd::OnCtlColor, the static's own ON_WM_CTLCOLOR_REFLECT handler answers.

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui
