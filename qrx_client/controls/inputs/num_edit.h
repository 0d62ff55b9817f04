#pragma once

// CNumEdit: an edit field that takes a number only: digits, one decimal point when decimals
// are allowed, and a leading minus sign when the range allows negative values. Typing is held
// to the maximum and to the decimal places; Up and Down step the value by one unit of its last
// decimal within the maximum and the minimum. A refused input is explained in a balloon titled
// "警告" beside the field.
//
// The filter sees typed characters only: the paste keys (Ctrl+V, Shift+Insert) are refused,
// while a paste from the field's context menu goes in unfiltered.

#include <string>

#include "platform/ui/controls/edit.h"

class CNumEdit : public ui::CEdit {
public:
    CNumEdit() = default;

    // Nonzero: no decimal point is taken.
    void SetIntegerOnly(ui::BOOL integer_only);
    // Allows a decimal point with at most `places` digits after it.
    void SetDecimalPlaces(int places);
    // False, changing nothing, when the minimum is above the maximum. A maximum whose integer
    // part is -1 means no maximum.
    bool SetRange(double minimum, double maximum);

    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    // The balloon beside the field, replacing one still showing; it ends after its lifetime,
    // at the next key press or mouse press.
    void ShowWarning(const std::string& text);
    // Whether a digit or backspace may go in; explains a refusal.
    bool CheckInput(char ch);
    void StepValue(bool up);

    // How long a warning shows, in seconds.
    ui::UINT m_warning_seconds = 5;

private:
    bool has_maximum() const;
    std::string maximum_warning() const;
    std::string minimum_warning() const;
    // True when the character is taken out of the loop.
    bool filter_char(char ch);

    ui::BYTE m_integer_only = 1;
    int m_decimal_places = 0;
    double m_minimum = 0.0;
    double m_maximum = -1.0;
};
