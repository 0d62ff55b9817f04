/*
 * Builds the date picker on a QDateTimeEdit with a calendar pop-up and turns its signals into
 * parent notifications. A date change sends DTN_DATETIMECHANGE unless m_programmatic is above
 * zero. SetTime raises the counter around its own setDateTime, so changes made by a call stay
 * silent. A filter on the pop-up window sends DTN_CLOSEUP when it hides. SetTime and GetTime run
 * through OnUiThread and convert between time_t seconds and the editor's date-time.
 */
#include "platform/ui/controls/date_time_ctrl.h"

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// Gives the widget callbacks access to the control's private counter.
class date_time_access {
public:
    static bool programmatic(const CDateTimeCtrl& c) { return c.m_programmatic > 0; }
    static void hold(CDateTimeCtrl& c, int delta) { c.m_programmatic += delta; }
};

namespace {

QDateTimeEdit* editor(const CWnd& w) { return static_cast<QDateTimeEdit*>(w.GetQWidget()); }

// Sends DTN_CLOSEUP when the calendar's pop-up window hides.
class close_watch final : public QObject {
public:
    close_watch(QWidget* picker, QObject* parent) : QObject(parent), picker_(picker) {}
    // Returning false lets the hide event still reach the pop-up.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide) {
            // picker_ is the edit, whose owner is the control; an edit with no owner sends
            // nothing.
            if (CWnd* self = detail::owner_of(picker_)) {
                NMHDR header;
                notify_parent(*self, header, DTN_CLOSEUP);
            }
        }
        return false;
    }

private:
    QWidget* picker_;
};

}  // namespace

QWidget* CDateTimeCtrl::CreateWidget(QWidget* parent) {
    auto* e = new wnd_widget<QDateTimeEdit>(this, QDateTime::currentDateTime(), parent);
    // Only the date is shown, so the user edits the date while the time of day stays as set.
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    e->setCalendarPopup(true);
    e->setAlignment((GetStyle() & DTS_RIGHTALIGN) ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    // The calendar pop-up is the window around the calendar widget.
    QWidget* popup = e->calendarWidget()->window();
    popup->installEventFilter(new close_watch(e, e));
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [e] {
        auto* self = static_cast<CDateTimeCtrl*>(detail::owner_of(e));
        if (self != nullptr && !date_time_access::programmatic(*self)) {
            NMHDR header;
            notify_parent(*self, header, DTN_DATETIMECHANGE);
        }
    });
    return e;
}

BOOL CDateTimeCtrl::SetTime(std::time_t time) {
    return OnUiThread(
        [time](CWnd& w) {
            auto& self = static_cast<CDateTimeCtrl&>(w);
            // dateTimeChanged fires inside setDateTime on this thread, so the counter raised
            // around it keeps the change from notifying the parent.
            date_time_access::hold(self, 1);
            editor(w)->setDateTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(time)));
            date_time_access::hold(self, -1);
            return TRUE;
        },
        FALSE);
}

DWORD CDateTimeCtrl::GetTime(std::time_t& time) const {
    const auto seconds =
        OnUiThread([](CWnd& w) { return std::optional(editor(w)->dateTime().toSecsSinceEpoch()); },
                   std::optional<qint64>());
    // The empty fallback comes back when OnUiThread cannot run the lambda, which is when the
    // window is gone.
    if (!seconds) {
        return GDT_ERROR;
    }
    time = static_cast<std::time_t>(*seconds);
    return GDT_VALID;
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, std::time_t& value) {
    auto* picker = dynamic_cast<CDateTimeCtrl*>(pDX->m_pDlgWnd->GetDlgItem(nIDC));
    if (picker == nullptr) {
        throw std::logic_error("dialog has no date picker " + std::to_string(nIDC));
    }
    // Saving reads the picker into value, and loading writes value into the picker.
    if (pDX->m_bSaveAndValidate) {
        picker->GetTime(value);
    } else {
        picker->SetTime(value);
    }
}

}  // namespace ui
