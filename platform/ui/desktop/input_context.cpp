/*
 * Turns the input method on and off for a window's widget through Qt's WA_InputMethodEnabled
 * attribute. The context handle is the window handle itself, so getting and releasing a context
 * only check that the window has a widget. Turning the method off stores the widget's hints in a
 * dynamic property and applies the sensitive hints. Turning it on puts the stored hints back and
 * clears the property.
 */
#include "platform/ui/desktop/input_context.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QVariant>
#include <QWidget>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// What the window asked of the input method before its context went, kept on its widget.
constexpr char saved_hints[] = "qrx_saved_input_method_hints";

constexpr Qt::InputMethodHints sensitive_hints = Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                                 Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                                 Qt::ImhLatinOnly;

QWidget* widget_of(HWND hWnd) {
    // Off the user-interface thread every lookup gives null, so every function here fails there.
    if (!is_ui_thread()) {
        return nullptr;
    }
    CWnd* wnd = CWnd::FromHandle(hWnd);
    return wnd != nullptr ? wnd->GetQWidget() : nullptr;
}

}  // namespace

HIMC ImmGetContext(HWND hWnd) { return widget_of(hWnd) != nullptr ? HIMC{hWnd} : HIMC{0}; }

BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC) {
    return widget_of(hWnd) != nullptr && hIMC == HIMC{hWnd} ? TRUE : FALSE;
}

HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC) {
    QWidget* widget = widget_of(hWnd);
    // Only 0 or the window's own handle is accepted; a context from another window returns 0 and
    // changes nothing.
    if (widget == nullptr || (hIMC != 0 && hIMC != HIMC{hWnd})) {
        return 0;
    }
    const bool had = widget->testAttribute(Qt::WA_InputMethodEnabled);
    const bool wants = hIMC != 0;
    // Asking for the current state does nothing, so a second disassociation cannot overwrite the
    // saved hints with the sensitive ones.
    if (had != wants) {
        if (wants) {
            const QVariant before = widget->property(saved_hints);
            // With no saved property, for example on a first association, the hints reset to
            // ImhNone.
            widget->setInputMethodHints(before.isValid() ? Qt::InputMethodHints(before.toInt())
                                                         : Qt::ImhNone);
            widget->setProperty(saved_hints, QVariant());
        } else {
            widget->setProperty(saved_hints, static_cast<int>(widget->inputMethodHints()));
            widget->setInputMethodHints(sensitive_hints);
        }
        widget->setAttribute(Qt::WA_InputMethodEnabled, wants);
        // Only the focused widget's state is pushed to the input method now.
        if (widget->hasFocus()) {
            QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
        }
    }
    return had ? HIMC{hWnd} : HIMC{0};
}

}  // namespace ui
