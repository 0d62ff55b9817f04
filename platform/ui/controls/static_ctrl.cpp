/*
 * Builds a static's widget from its style: a sunken horizontal QFrame line for SS_ETCHEDHORZ,
 * otherwise the label made by make_ctl_color_label. Text reads and writes go to the QLabel when
 * the widget is one, and to CWnd's default otherwise. With SS_NOTIFY, left presses and double
 * clicks become STN_CLICKED and STN_DBLCLK commands to the parent.
 */
#include "platform/ui/controls/static_ctrl.h"

#include <QFrame>
#include <QLabel>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

IMPLEMENT_DYNAMIC(CStatic, CWnd)

QWidget* CStatic::CreateWidget(QWidget* parent) {
    // Only the type bits are compared, so alignment or other SS_ flags set alongside SS_ETCHEDHORZ
    // still give the line.
    if ((GetStyle() & SS_TYPEMASK) == SS_ETCHEDHORZ) {
        auto* frame = new wnd_widget<QFrame>(this, parent);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    }
    return make_ctl_color_label(this, parent);
}

QString CStatic::WidgetText() const {
    auto* label = qobject_cast<QLabel*>(GetQWidget());
    return label != nullptr ? label->text() : CWnd::WidgetText();
}

void CStatic::SetWidgetText(const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(GetQWidget())) {
        label->setText(text);
    } else {
        CWnd::SetWidgetText(text);
    }
}

LRESULT CStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (GetStyle() & SS_NOTIFY) {
        if (message == WM_LBUTTONDOWN) {
            notify_parent_command(*this, STN_CLICKED);
            // Returning 0 here keeps the press from reaching CWnd::DefWindowProc once the parent
            // has been told.
            return 0;
        }
        if (message == WM_LBUTTONDBLCLK) {
            notify_parent_command(*this, STN_DBLCLK);
            return 0;
        }
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
