#pragma once

// CDateTimeCtrl: a date picker with a drop-down calendar, showing the date with a four-digit
// year. It holds a date and a time of day; the user changes the date only, the time of day
// stays. Times are local. The parent gets DTN_DATETIMECHANGE when the user changes the date
// and DTN_CLOSEUP when the calendar closes.

#include <ctime>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog.h"

namespace ui {

class CDateTimeCtrl : public CWnd {
public:
    BOOL SetTime(std::time_t time);
    // GDT_VALID, or GDT_ERROR when the window is gone.
    DWORD GetTime(std::time_t& time) const;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    friend class date_time_access;
    int m_programmatic = 0;
};

// Moves the date picker's time to or from `value`. Throws std::logic_error when the dialog
// has no such control or it is not a date picker.
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, std::time_t& value);

}  // namespace ui
