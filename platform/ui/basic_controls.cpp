/*
 * Minimal button and edit windows over QPushButton and QLineEdit. Each CreateWidget builds the
 * widget, ties it to its window and turns a Qt signal into a WM_COMMAND through notify_parent. The
 * text overrides move window text to and from the widget, and DefWindowProc answers WM_GETDLGCODE
 * for the dialog's keys.
 */
#include "platform/ui/basic_controls.h"

#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/dispatch.h"
#include "platform/ui/wnd_widget.h"

namespace ui {
namespace {

// WM_COMMAND with `code` from the control that owns `widget` to its parent window.
void notify_parent(QWidget* widget, UINT code) {
    CWnd* control = detail::owner_of(widget);
    if (control == nullptr) {
        return;
    }
    // The parent is the nearest window found from the widget's Qt parent; the notification is
    // dropped when either side has no window.
    CWnd* parent = detail::nearest_owner(widget->parentWidget());
    if (parent == nullptr) {
        return;
    }
    const HWND from = control->GetSafeHwnd();
    // WPARAM carries the control ID in its low word and the code in its high word; LPARAM carries
    // the sender's handle.
    deliver_message(*parent, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(control->GetDlgCtrlID()), code),
                    static_cast<LPARAM>(from));
}

}  // namespace

QWidget* CButton::CreateWidget(QWidget* parent) {
    auto* button = new wnd_widget<QPushButton>(this, parent);
    // Enter is the dialog's business, not the button's.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [button] { notify_parent(button, BN_CLICKED); });
    return button;
}

QString CButton::WidgetText() const { return static_cast<QPushButton*>(GetQWidget())->text(); }

void CButton::SetWidgetText(const QString& text) { static_cast<QPushButton*>(GetQWidget())->setText(text); }

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        CWnd::DefWindowProc(message, wParam, lParam);
        // The base handler still runs, but its answer is replaced: BS_DEFPUSHBUTTON in the low
        // four style bits reports the default button, and anything else reports an ordinary one.
        return (GetStyle() & 0x0F) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

QWidget* CEdit::CreateWidget(QWidget* parent) {
    auto* edit = new wnd_widget<QLineEdit>(this, parent);
    const DWORD style = GetStyle();
    if (style & ES_PASSWORD) {
        edit->setEchoMode(QLineEdit::Password);
    }
    edit->setReadOnly((style & ES_READONLY) != 0);
    // textChanged also fires when the text is set in code, so SetWindowText notifies the parent
    // too.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { notify_parent(edit, EN_CHANGE); });
    return edit;
}

QString CEdit::WidgetText() const { return static_cast<QLineEdit*>(GetQWidget())->text(); }

void CEdit::SetWidgetText(const QString& text) { static_cast<QLineEdit*>(GetQWidget())->setText(text); }

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        CWnd::DefWindowProc(message, wParam, lParam);
        // Tells the dialog the edit wants typed characters and arrow keys for itself.
        return DLGC_WANTCHARS | DLGC_WANTARROWS;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
