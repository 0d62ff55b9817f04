#pragma once

// The two controls dialogs cannot do without: a push button and a one-line edit field.
// Only what dialogs need of them here: text, click and change notifications to the parent,
// and their part in the dialog keys. The full standard controls build on these.

#include "platform/ui/wnd.h"

namespace ui {

// WM_GETDLGCODE answers of buttons.
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;

// Push button: BN_CLICKED to the parent when clicked.
class CButton : public CWnd {
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// One-line edit: EN_CHANGE to the parent when its text changes; ES_PASSWORD masks it,
// ES_READONLY keeps the user from changing it.
class CEdit : public CWnd {
protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui
