/*
 * Keeps a decimal value for a spin button in the text of its buddy window instead of the base
 * control's integer position. The setters store places, trimming, range and step through
 * OnUiThread. GetPos parses the buddy's text with number_of. The reflected UDN_DELTAPOS handler
 * adds the step times the arrow's delta, clamps the sum to the range and writes it back through
 * text_of.
 */
#include "platform/kits/num_spin_ctrl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace ui {

namespace {

// The number at the start of `text` after blanks, as strtod reads it in the C locale; 0 when
// there is none.
double number_of(const std::string& text) {
    // Blanks and one '+' are skipped by hand because std::from_chars accepts neither; text after
    // the number is ignored, so " +2.5kg" gives 2.5.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || *first == '\t')) {
        ++first;
    }
    if (first != last && *first == '+') {
        ++first;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end != first ? value : 0.0;
}

std::string text_of(double value, int places, bool trim) {
    // 400 characters hold any finite double in fixed notation with up to 20 places, the most
    // SetDecimalPlaces allows; if to_chars still fails, the text is "0".
    std::array<char, 400> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, places);
    std::string text = error == std::errc() ? std::string(buffer.data(), end) : std::string("0");
    // Only text with a point is trimmed, so 10 with 0 places stays "10". With 2 places, 1.2 goes
    // "1.20" to "1.2", and 3 goes "3.00" to "3." to "3".
    if (trim && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A value that rounds to zero is written without a sign.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) {
        // -0.001 with 2 places is "-0.00"; trimmed it becomes "-0" and then "0", untrimmed it
        // becomes "0.00".
        text.erase(0, 1);
    }
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CNumSpinCtrl, CSpinButtonCtrl)
ON_NOTIFY_REFLECT(UDN_DELTAPOS, &CNumSpinCtrl::OnDeltaPos)
END_MESSAGE_MAP()

void CNumSpinCtrl::SetDecimalPlaces(int nPlaces) {
    OnUiThread(
        [nPlaces](CWnd& w) {
            // Clamped so the fixed text stays within text_of's buffer.
            static_cast<CNumSpinCtrl&>(w).m_places = std::clamp(nPlaces, 0, 20);
            return true;
        },
        false);
}

void CNumSpinCtrl::SetTrimTrailingZeros(BOOL bTrim) {
    OnUiThread(
        [bTrim](CWnd& w) {
            static_cast<CNumSpinCtrl&>(w).m_trim = bTrim != FALSE;
            return true;
        },
        false);
}

void CNumSpinCtrl::SetRangeAndDelta(double lower, double upper, double delta) {
    OnUiThread(
        [=](CWnd& w) {
            auto& self = static_cast<CNumSpinCtrl&>(w);
            // Stored in order whichever way round they come, as the std::clamp in OnDeltaPos needs
            // lower <= upper.
            self.m_lower = std::min(lower, upper);
            self.m_upper = std::max(lower, upper);
            self.m_delta = delta;
            return true;
        },
        false);
}

void CNumSpinCtrl::SetPos(double value) {
    OnUiThread(
        [value](CWnd& w) {
            static_cast<CNumSpinCtrl&>(w).write(value);
            return true;
        },
        false);
}

double CNumSpinCtrl::GetPos() const {
    return OnUiThread(
        [](CWnd& w) {
            CWnd* buddy = static_cast<CNumSpinCtrl&>(w).GetBuddy();
            return buddy != nullptr ? number_of(buddy->GetWindowText()) : 0.0;
        },
        0.0);
}

void CNumSpinCtrl::write(double value) {
    if (CWnd* buddy = GetBuddy()) {
        buddy->SetWindowText(text_of(value, m_places, m_trim));
    }
}

void CNumSpinCtrl::OnDeltaPos(NMHDR* header, LRESULT* result) {
    const auto* change = reinterpret_cast<NMUPDOWN*>(header);
    // Starts from the buddy's current text, so typing counts. With text 99.5, step 1 and iDelta 1
    // the sum is 100.5, clamped to 100 in the default range; a SetPos value outside the range is
    // pulled back in on the next arrow.
    write(std::clamp(GetPos() + m_delta * change->iDelta, m_lower, m_upper));
    *result = 1;  // the whole-number position of the base control stays out of it
}

}  // namespace ui
