/*
 * Carries out the editing rules on the GBK line. Each edit moves the caret, then calls
 * advance_view or bring_back_view to keep the view around it. The selection is kept as a byte
 * range plus a copy in m_selected, and has_selection tests that copy. Character steps go through
 * char_length_at and char_start_before. hit_test and caret_x convert between x positions and byte
 * indices, using the width function the field passes in.
 */
#include "qrx_client/controls/inputs/edit_line.h"

#include <algorithm>
#include <string>

namespace {

bool lead_byte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool trail_byte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// The text x where the field writes its first shown byte, and the caret's offset from the
// width of the bytes before it: the hit test and the caret keep these two origins.
constexpr int hit_origin = 5;
constexpr int caret_offset = 8;

}  // namespace

int edit_line::char_length_at(int index) const {
    if (index < 0 || index >= length()) {
        return 1;
    }
    // A lead byte counts as two only when a byte follows it. A lead byte at the end, or an index
    // out of range, counts as one.
    return lead_byte(m_text.at_byte(static_cast<std::size_t>(index))) && index + 1 < length() ? 2
                                                                                              : 1;
}

int edit_line::char_start_before(int index) const {
    int before = 0;
    // Walks from the start, because trail bytes overlap the lead range. With the bytes a, lead,
    // trail, b, index 3 returns 1 and index 0 returns 0.
    for (int at = 0; at < index && at < length(); at += char_length_at(at)) {
        before = at;
    }
    return before;
}

void edit_line::advance_view() {
    // Example: capacity 10, caret 14, view at 0, all single bytes: the view stops at 4. A two-byte
    // character in the way can take it to 5.
    while (m_caret - m_first_visible > m_capacity && m_first_visible < m_caret) {
        m_first_visible += char_length_at(m_first_visible);
    }
}

void edit_line::bring_back_view() {
    m_first_visible = std::min(m_first_visible, length());
    while (m_caret < m_first_visible) {
        m_first_visible = char_start_before(m_first_visible);
    }
}

void edit_line::drop_selection() {
    m_anchor = -1;
    m_selected.clear();
    m_sel_start = 0;
    m_sel_end = 0;
}

void edit_line::forget_selection() {
    m_selected.clear();
    m_sel_start = 0;
    m_sel_end = 0;
}

void edit_line::select_between(int a, int b) {
    m_sel_start = std::clamp(std::min(a, b), 0, length());
    m_sel_end = std::clamp(std::max(a, b), 0, length());
    m_selected.assign(m_text.substr(static_cast<std::size_t>(m_sel_start),
                                    static_cast<std::size_t>(m_sel_end - m_sel_start)));
}

void edit_line::anchor_if_none() {
    if (m_anchor >= 0) {
        m_anchor = std::min(m_anchor, length());
        return;
    }
    // With no anchor but a selection, the anchor goes to the end away from the caret, so
    // shift-moves extend from there.
    if (!has_selection()) {
        m_anchor = m_caret;
    } else {
        m_anchor = m_caret < m_sel_end ? m_sel_end : m_sel_start;
    }
}

void edit_line::erase_selection() {
    const int start = std::clamp(m_sel_start, 0, length());
    const int end = std::clamp(m_sel_end, start, length());
    m_text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    m_caret = start;
    drop_selection();
}

void edit_line::set_text(std::string_view bytes) {
    m_text.assign(bytes);
    m_pending_lead = 0;
    m_caret = length();
    m_first_visible = 0;
    advance_view();
    drop_selection();
}

bool edit_line::type_byte(unsigned char byte, int max_length) {
    std::string unit(1, static_cast<char>(byte));
    // A held lead joins only a trail byte. Otherwise the lead is lost and this byte goes in alone.
    if (m_pending_lead != 0) {
        const unsigned char lead = m_pending_lead;
        m_pending_lead = 0;
        if (trail_byte(byte)) {
            unit.insert(unit.begin(), static_cast<char>(lead));
        }
    } else if (lead_byte(byte)) {
        m_pending_lead = byte;
        return false;
    }
    if (unit.size() == 1 && byte < 32) {
        return false;
    }
    const int selected = has_selection() ? std::max(0, m_sel_end - m_sel_start) : 0;
    // The selected bytes count as freed. With max 10 and length 9, a two-byte character is
    // refused; with 3 bytes selected, 9 − 3 + 2 = 8 fits.
    if (max_length > 0 && length() - selected + static_cast<int>(unit.size()) > max_length) {
        return false;
    }
    if (has_selection()) {
        erase_selection();
    } else {
        // Typing with no selection still clears the anchor.
        drop_selection();
    }
    m_text.insert(static_cast<std::size_t>(m_caret), unit);
    m_caret += static_cast<int>(unit.size());
    bring_back_view();
    advance_view();
    return true;
}

bool edit_line::backspace() {
    m_pending_lead = 0;
    if (has_selection()) {
        erase_selection();
        bring_back_view();
        return true;
    }
    if (m_caret <= 0) {
        return false;
    }
    const int start = char_start_before(m_caret);
    m_text.erase(static_cast<std::size_t>(start), static_cast<std::size_t>(m_caret - start));
    m_caret = start;
    if (m_first_visible > 0) {
        m_first_visible = char_start_before(std::min(m_first_visible, length()));
    }
    bring_back_view();
    return true;
}

void edit_line::key_end(bool shift) {
    if (shift) {
        anchor_if_none();
        select_between(m_anchor, length());
    } else {
        drop_selection();
    }
    m_caret = length();
    int start = length();
    // Walks back whole characters until at least capacity bytes are counted: capacity 10 over 25
    // single bytes puts the view at 15.
    for (int counted = 0; counted < m_capacity && start > 0;) {
        const int before = char_start_before(start);
        counted += start - before;
        start = before;
    }
    m_first_visible = start;
}

void edit_line::key_home(bool shift) {
    if (shift) {
        anchor_if_none();
        select_between(0, m_anchor);
    } else {
        drop_selection();
    }
    m_caret = 0;
    m_first_visible = 0;
}

void edit_line::key_left(bool shift) {
    if (shift) {
        anchor_if_none();
    } else {
        drop_selection();
    }
    if (m_caret > 0) {
        m_caret = char_start_before(m_caret);
    }
    bring_back_view();
    if (shift) {
        select_between(m_anchor, m_caret);
    }
}

void edit_line::key_right(bool shift) {
    if (shift) {
        anchor_if_none();
    } else {
        drop_selection();
    }
    if (m_caret < length()) {
        m_caret += char_length_at(m_caret);
    }
    advance_view();
    if (shift) {
        select_between(m_anchor, m_caret);
    }
}

bool edit_line::key_delete() {
    m_pending_lead = 0;
    if (has_selection()) {
        // The selection is only dropped; the erase below takes just the character at the caret.
        drop_selection();
    }
    if (m_caret >= length()) {
        return false;
    }
    m_text.erase(static_cast<std::size_t>(m_caret),
                 static_cast<std::size_t>(char_length_at(m_caret)));
    return true;
}

void edit_line::press(int index) {
    m_caret = std::clamp(index, 0, length());
    forget_selection();
    m_anchor = m_caret;
}

void edit_line::drag(int from, int to) {
    select_between(from, to);
    m_caret = std::clamp(to, 0, length());
}

void edit_line::cut() {
    if (!has_selection()) {
        return;
    }
    const int removed = std::max(0, m_sel_end - m_sel_start);
    erase_selection();
    // The view moves back by the removed byte count, stopping at 0.
    m_first_visible = std::max(0, m_first_visible - removed);
    bring_back_view();
}

bool edit_line::paste(std::string_view bytes, int max_length) {
    m_pending_lead = 0;
    if (has_selection()) {
        erase_selection();
        bring_back_view();
    }
    // The filtered copy sits in a zeroing buffer, like the text.
    platform::zeroing_buffer kept;
    kept.reserve(bytes.size());
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 32) {
            kept.push_back(c);
        }
    }
    std::size_t take = kept.size();
    if (max_length > 0) {
        // The room is measured after any selection has been erased.
        const int room = max_length - length();
        if (room <= 0) {
            return false;
        }
        // Whole characters only, as many as the room holds.
        take = 0;
        // Example: room 3 and kept bytes a, lead, trail, lead, trail. take goes to 1, then 3, then
        // 5 would exceed 3, so 3 bytes go in.
        while (take < kept.size()) {
            const std::size_t step =
                lead_byte(kept.at_byte(take)) && take + 1 < kept.size() ? 2 : 1;
            if (take + step > static_cast<std::size_t>(room)) {
                break;
            }
            take += step;
        }
    }
    if (take == 0) {
        return false;
    }
    m_text.insert(static_cast<std::size_t>(m_caret), kept.substr(0, take));
    m_caret += static_cast<int>(take);
    advance_view();
    return true;
}

int edit_line::hit_test(int x, const measure& width) const {
    int left = hit_origin;
    for (int at = std::min(m_first_visible, length()); at < length();) {
        const int n = char_length_at(at);
        const int w =
            width(m_text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(n)));
        // Returns the nearer edge of the character under x. From left 5 with width 12, x = 9 gives
        // at and x = 13 gives at + n.
        if (x < left + w) {
            return x - left < left + w - x ? at : at + n;
        }
        left += w;
        at += n;
    }
    return length();
}

int edit_line::caret_x(int index, const measure& width) const {
    const int from = std::min(m_first_visible, length());
    // An index before the view clamps to the view's start, which gives just caret_offset.
    const int to = std::clamp(index, from, length());
    return width(
               m_text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from))) +
           caret_offset;
}
