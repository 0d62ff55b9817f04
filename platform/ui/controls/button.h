#pragma once

// CButton: push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons,
// chosen by the BS_ type in the style. A click sends BN_CLICKED to the parent. Auto check
// boxes toggle and auto radio buttons check themselves (and uncheck the other auto radio
// buttons of their group: the siblings from the last WS_GROUP window up to the next) before
// the parent hears of the click; the other kinds change only through SetCheck.
//
// An owner-drawn button (BS_OWNERDRAW, also when added later with ModifyStyle or
// SetButtonStyle) paints nothing itself: DrawItem gets the whole client rectangle and the
// item state (ODS_SELECTED while pressed, ODS_DISABLED, ODS_FOCUS).

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

// WM_GETDLGCODE answers of buttons.
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

class CButton : public CWnd {
public:
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; 0 for push buttons.
    int GetCheck() const;
    void SetCheck(int nCheck);
    // The check state with BST_PUSHED while the button is held down and BST_FOCUS while it
    // has the focus.
    UINT GetState() const;
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);

    // Owner-drawn buttons: draws the button. Called on the user-interface thread while the
    // button paints.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class button_access;
    void clicked();
    void uncheck_group_siblings();
};

}  // namespace ui
