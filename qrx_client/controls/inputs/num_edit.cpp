/*
 * Holds a standard edit control to numeric input. PreTranslateMessage sends each typed character
 * to filter_char, which applies the rules for the sign and the point and hands digits and
 * backspace to CheckInput. CheckInput builds the text as it would read after the key and tests it
 * against the maximum and the decimal places. Up and Down go to StepValue, and every refusal is
 * explained through ShowWarning's balloon. The settings live in m_integer_only, m_decimal_places,
 * m_minimum and m_maximum.
 */
#include "qrx_client/controls/inputs/num_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/kits/balloon_msg.h"
#include "platform/ui/desktop/key_state.h"

using namespace ui;

namespace {

// Longer output is cut to the 512-byte buffer. The format must take a double here and an int in
// the overload below.
std::string format_text(const std::string& format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

std::string format_text(const std::string& format, int value) {
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

// "%.<n>f"
std::string decimals_format(int places) { return "%." + std::to_string(places) + "f"; }

// The number of characters after a point that stands after the first character; 0 without one.
int decimals_of(const std::string& text) {
    // "12.345" gives 3. ".5" gives 0, because its point stands first.
    const auto point = text.find('.');
    return point != std::string::npos && point > 0 ? static_cast<int>(text.size() - point - 1) : 0;
}

}  // namespace

void CNumEdit::SetIntegerOnly(BOOL integer_only) { m_integer_only = integer_only ? 1 : 0; }

void CNumEdit::SetDecimalPlaces(int places) {
    // Allowing decimals also clears integer-only, so a later SetIntegerOnly(TRUE) turns them off
    // again.
    m_integer_only = 0;
    m_decimal_places = places;
}

bool CNumEdit::SetRange(double minimum, double maximum) {
    if (minimum > maximum) {
        return false;
    }
    m_minimum = minimum;
    m_maximum = maximum;
    return true;
}

// Compares the truncated integer, so -1.0 and -1.5 both mean no maximum, while a maximum of 0 is
// real. The minimum has no such case.
bool CNumEdit::has_maximum() const { return static_cast<int>(m_maximum) != -1; }

std::string CNumEdit::maximum_warning() const {
    if (m_integer_only) {
        return format_text("不能大于最大值：%d", static_cast<int>(m_maximum));
    }
    // With 2 places and a maximum of 99.5, the number reads "99.50".
    return format_text("不能大于最大值：" + decimals_format(m_decimal_places), m_maximum);
}

std::string CNumEdit::minimum_warning() const {
    if (m_integer_only) {
        return format_text("不能小于最小值：%d", static_cast<int>(m_minimum));
    }
    return format_text("不能小于最小值：" + decimals_format(m_decimal_places), m_minimum);
}

void CNumEdit::ShowWarning(const std::string& text) {
    CWnd* parent = GetParent();
    // The balloon is tied to this field and its parent, and it lasts m_warning_seconds.
    CXBalloonMsg::Show("警告", text, GetSafeHwnd(), parent != nullptr ? parent->GetSafeHwnd() : 0,
                       TTI_WARNING, m_warning_seconds);
}

BOOL CNumEdit::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == GetSafeHwnd()) {
        switch (pMsg->message) {
            case WM_CHAR:
                // wParam is cut to a char, so a value above 127 becomes negative, fails the digit
                // test and is refused.
                if (filter_char(static_cast<char>(pMsg->wParam))) {
                    return TRUE;
                }
                break;
            case WM_KEYDOWN:
                if (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) {
                    // Up and Down are eaten on key-down and on key-up alike, so the edit never
                    // sees them move the caret.
                    StepValue(pMsg->wParam == VK_UP);
                    return TRUE;
                }
                // The edit's own paste key; Ctrl+V arrives as its character and is refused
                // there.
                if (pMsg->wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 &&
                    GetKeyState(VK_CONTROL) >= 0) {
                    return TRUE;
                }
                break;
            case WM_KEYUP:
                if (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) {
                    return TRUE;
                }
                break;
            default: break;
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

bool CNumEdit::filter_char(char ch) {
    const std::string text = GetWindowText();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const bool has_point = text.find('.') != std::string::npos;
    const bool has_minus = text.find('-') != std::string::npos;
    // The tests run in order, and the first one that matches decides.
    if (ch == '.' && (m_integer_only || has_point)) {
        return true;
    }
    // A point typed at the start makes the whole text "0." with the caret after it.
    if (ch == '.' && start == 0) {
        SetWindowText("0.");
        SetSel(2, 2);
        return true;
    }
    if (ch == '-' && start == 0 && !has_minus) {
        // A leading minus goes in only when the minimum is negative. A second minus, or one typed
        // elsewhere, falls to the non-digit refusal below.
        return m_minimum >= 0;
    }
    if (start == 0 && has_minus) {
        // Backspace is refused too when the selection starts at 0, so "-5" with everything
        // selected stays.
        return true;  // nothing goes in front of the sign
    }
    const bool digit = ch >= '0' && ch <= '9';
    if (!digit && ch != '.' && ch != 8) {
        return true;
    }
    // Returning false lets the key reach the edit, which performs the change CheckInput tested.
    if ((digit || ch == 8) && !CheckInput(ch)) {
        return true;
    }
    return false;
}

bool CNumEdit::CheckInput(char ch) {
    const std::string text = GetWindowText();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // GetSel is clamped into the text, with end no less than start, so the substr calls stay in
    // range.
    start = std::min<int>(start, static_cast<int>(text.size()));
    end = std::clamp<int>(end, start, static_cast<int>(text.size()));
    std::string candidate;
    // Backspace removes the selection, or else the byte before the caret; at the start, the text
    // is unchanged.
    if (ch == 8) {
        if (start != end) {
            candidate = text.substr(0, static_cast<std::size_t>(start)) +
                        text.substr(static_cast<std::size_t>(end));
        } else if (start > 0) {
            candidate = text.substr(0, static_cast<std::size_t>(start - 1)) +
                        text.substr(static_cast<std::size_t>(start));
        } else {
            candidate = text;
        }
    } else {
        // Text "12.3" with the caret at 4 and the digit '4' gives "12.34". With 1 decimal place
        // that is 2 decimals, so the input is refused.
        candidate = text.substr(0, static_cast<std::size_t>(start)) + ch +
                    text.substr(static_cast<std::size_t>(end));
    }
    // strtod reads an empty or "-" candidate as 0.
    if (has_maximum() && std::strtod(candidate.c_str(), nullptr) > m_maximum) {
        ShowWarning(maximum_warning());
        return false;
    }
    if (!m_integer_only && decimals_of(candidate) > m_decimal_places) {
        ShowWarning(format_text("最多只能是%d位小数位", m_decimal_places));
        return false;
    }
    // A lone "0" is cleared before the edit applies the key. The edit then types into empty text,
    // so "0" followed by '5' reads "5", not "05".
    if (text == "0") {
        SetWindowText("");
    }
    return true;
}

void CNumEdit::StepValue(bool up) {
    const std::string text = GetWindowText();
    // A step is one unit of the last shown decimal. "1.25" steps up to "1.26", while "1." has no
    // decimals and steps as an integer to "2".
    const int places = decimals_of(text);
    std::string next;
    if (places > 0) {
        const double unit = std::pow(10.0, -places);
        const double value = std::strtod(text.c_str(), nullptr) + (up ? unit : -unit);
        next = format_text(decimals_format(places), value);
    } else {
        // strtol reads empty text as 0, so Up on an empty field gives "1".
        const long value = std::strtol(text.c_str(), nullptr, 10) + (up ? 1 : -1);
        next = format_text("%d", static_cast<int>(value));
    }
    // The bound is held against the value the field would show, so that 0.2 steps up to a
    // maximum of 0.3 although 0.2 + 0.1 is a little more than 0.3 in binary.
    const double shown = std::strtod(next.c_str(), nullptr);
    // Going up checks only the maximum, and going down checks only the minimum. With a minimum of
    // 0, "0" stepped down to "-1" is refused.
    if (up && has_maximum() && shown > m_maximum) {
        ShowWarning(maximum_warning());
    } else if (!up && shown < m_minimum) {
        ShowWarning(minimum_warning());
    } else {
        SetWindowText(next);
    }
    // The caret goes to the end whether or not the value changed.
    const int length = GetWindowTextLength();
    SetSel(length, length);
}
