#pragma once

// edit_line: the one line of GBK bytes a secure edit field (CEditWnd) edits, with its caret,
// its view (the first byte shown and how many fit) and its selection, and the editing rules
// of the field's keys, characters, mouse and clipboard. It knows no window: the field measures
// text for it and does the drawing, the focus and the clipboard itself.
//
// Characters are GBK: a byte from 0x81 to 0xFE leads a two-byte character together with the
// byte after it; every other byte is one character. The caret, the view and the selection
// stand only on character boundaries.
//
// Every copy of the text it holds (the text and the selected text) sits in a zeroing buffer.

#include <functional>
#include <string_view>

#include "platform/base/zeroing_buffer.h"

class edit_line {
public:
    // The pixel width of bytes as the field shows them.
    using measure = std::function<int(std::string_view bytes)>;

    const platform::zeroing_buffer& text() const { return m_text; }
    // A copy of the selected bytes; empty when nothing is selected.
    const platform::zeroing_buffer& selected() const { return m_selected; }
    bool has_selection() const { return !m_selected.empty(); }
    int caret() const { return m_caret; }
    int first_visible() const { return m_first_visible; }
    int selection_start() const { return m_sel_start; }
    int selection_end() const { return m_sel_end; }
    int anchor() const { return m_anchor; }
    int length() const { return static_cast<int>(m_text.size()); }

    // How many bytes the view holds before it moves on.
    int capacity() const { return m_capacity; }
    void set_capacity(int capacity) { m_capacity = capacity; }

    // Replaces the text: caret at its end, the view as far on as the caret needs, no selection.
    void set_text(std::string_view bytes);

    // A typed byte of 32 and above. The first byte of a two-byte character is held until its
    // second arrives; the character then goes in whole, or not at all when it does not fit
    // `max_length` (0: no limit). A selection is replaced. False when nothing changed.
    bool type_byte(unsigned char byte, int max_length);
    // The character typed as backspace: deletes the selection, or the character before the
    // caret (the view then moves back by one character too).
    bool backspace();

    // The editing keys; `shift` extends the selection from the anchor.
    void key_end(bool shift);
    void key_home(bool shift);
    void key_left(bool shift);
    void key_right(bool shift);
    // Deletes the character at the caret (a selection is dropped first).
    bool key_delete();

    // A press on the text at byte index `index`: the caret goes there and becomes the anchor.
    void press(int index);
    // A drag from the press at `from` to `to`: the selection runs between them, the caret at
    // `to`.
    void drag(int from, int to);

    // Removes the selected bytes (the caller has copied them): the caret goes to where they
    // were and the view moves back by as many bytes.
    void cut();
    // Inserts clipboard bytes at the caret in place of the selection: bytes below 32 are left
    // out and the rest is cut, at a character boundary, to what `max_length` leaves room for.
    // False when nothing changed.
    bool paste(std::string_view bytes, int max_length);

    // No selection: no anchor, nothing selected, start and end 0.
    void drop_selection();
    // The field lost the focus: nothing is selected any more (the anchor stays).
    void forget_selection();
    // A two-byte character begun but not finished is forgotten.
    void forget_pending_byte() { m_pending_lead = 0; }

    // The byte index nearest to client x, walking the characters shown from x = 5.
    int hit_test(int x, const measure& width) const;
    // The client x of the caret standing before byte `index`.
    int caret_x(int index, const measure& width) const;

private:
    int char_length_at(int index) const;
    int char_start_before(int index) const;
    // Moves the view on, a character at a time, until the caret is at most `capacity` bytes
    // past its start.
    void advance_view();
    // Moves the view back, a character at a time, while the caret is before its start.
    void bring_back_view();
    void select_between(int a, int b);
    void anchor_if_none();
    void erase_selection();

    platform::zeroing_buffer m_text;
    platform::zeroing_buffer m_selected;
    int m_caret = 0;
    int m_first_visible = 0;
    int m_capacity = 0;
    int m_sel_start = 0;
    int m_sel_end = 0;
    int m_anchor = -1;
    unsigned char m_pending_lead = 0;
};
