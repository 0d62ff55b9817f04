#pragma once

// CNumSpinCtrl: a spin button for decimal numbers. Its value is the text of its buddy edit
// read as a number; the arrows add or take away one step, within the range, and write the
// result into the buddy with the control's number of decimal places. The buddy's EN_CHANGE
// tells the dialog. The arrows' UDN_DELTAPOS is the control's own and does not reach the
// parent.
//
// The calls may be made from any thread (they run on the user-interface thread).

#include "platform/ui/controls/range_controls.h"

namespace ui {

class CNumSpinCtrl : public CSpinButtonCtrl {
public:
    // Decimal places the value is written with; 0 at first.
    void SetDecimalPlaces(int nPlaces);
    // With TRUE (at first) zeros at the end of the decimals are left out ("1.2" for 1.20);
    // with FALSE they are kept.
    void SetTrimTrailingZeros(BOOL bTrim);
    // The arrows keep the value between `lower` and `upper` and move it by `delta`; 0 to 100
    // by 1 at first.
    void SetRangeAndDelta(double lower, double upper, double delta);
    // Writes `value` into the buddy as it is, even outside the range.
    void SetPos(double value);
    // The buddy's text read as a number; 0 without a buddy or a number.
    double GetPos() const;

protected:
    void OnDeltaPos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void write(double value);

    int m_places = 0;
    bool m_trim = true;
    double m_lower = 0;
    double m_upper = 100;
    double m_delta = 1;
};

}  // namespace ui
