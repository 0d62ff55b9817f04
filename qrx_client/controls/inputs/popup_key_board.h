#pragma once

// CPopupKeyBoard: the on-screen keyboard a secure edit field opens under itself, so that a
// password can be typed without the physical keyboard. Its digit keys (and letter keys) stand
// in a new random order at every opening. A click on a key posts to the field what a real key
// gives: WM_KEYDOWN, then WM_CHAR.
//
// The keyboard never takes the focus. It closes with its "确定" key, with a mouse press
// anywhere outside it (the press goes no further), and when the program stops being the
// active one; the object frees itself with its window.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ui/controls/tool_tip_ctrl.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"

class CEditWnd;

inline constexpr int KB_FULL = 0;    // digits, backspace, caps and the 26 letters
inline constexpr int KB_DIGITS = 1;  // digits and backspace

class CPopupKeyBoard : public ui::CWnd {
public:
    // The "确定" key and no key, as the hot and pressed keys name them.
    static constexpr int ok_key = -1;
    static constexpr int no_key = -2;
    static constexpr int backspace_cell = 10;
    static constexpr int caps_cell = 11;  // two cells wide: 11 and 12
    static constexpr int first_letter_cell = 13;

    // Opens a keyboard of `kind` with its top-left corner at (x, y) on the screen, typing into
    // `target`. Null when its window cannot be made (nothing is left allocated then); the
    // keyboard otherwise lives until its window ends. `seed` fixes the key order; without it
    // the order comes from the system's random source.
    static CPopupKeyBoard* Open(int x, int y, CEditWnd* target, int kind,
                                std::optional<std::uint64_t> seed = std::nullopt);

    // Where a keyboard of `size` asked for at `wanted` lands on `screen`: moved left to stay
    // within the screen's right edge, then right to its left edge, and above the field (moved
    // up by the field's height and its own) when it would leave the screen at the bottom.
    static ui::CRect Place(ui::CPoint wanted, ui::CSize size, int field_height,
                           const ui::CRect& screen);

    // The layout, as drawn.
    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    // The character of a cell; 0 for the backspace and caps cells and outside the layout.
    char CellChar(int cell) const;
    // Client rectangle of a cell (both caps cells give the caps key's); empty outside.
    ui::CRect CellRect(int cell) const;
    ui::CRect OkKeyRect() const { return m_ok_key; }
    bool CapsOn() const { return m_caps; }
    int HotKey() const { return m_hot; }
    int PressedKey() const { return m_pressed; }

    // How a typed key reaches the field: the window layer's post, which a watcher may stand
    // in for to see exactly what the keyboard sends.
    using key_poster = ui::BOOL (*)(ui::HWND, ui::UINT, ui::WPARAM, ui::LPARAM);
    static inline key_poster post_key = [](ui::HWND field, ui::UINT message, ui::WPARAM w,
                                           ui::LPARAM l) {
        return ui::PostMessage(field, message, w, l);
    };

    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    int TopLevelKind() const override;
    void PreSubclassWindow() override;
    void PostNcDestroy() override;

    void OnPaint();
    void OnMouseMove(ui::UINT flags, ui::CPoint point);
    void OnLButtonDown(ui::UINT flags, ui::CPoint point);
    void OnLButtonUp(ui::UINT flags, ui::CPoint point);
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    ui::LRESULT OnActivateApp(ui::WPARAM active, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    class outside_press_watch;

    CPopupKeyBoard(ui::HWND target, int kind);
    ~CPopupKeyBoard() override;

    void ShuffleKeys(std::uint64_t seed);
    void PlaceWindow();
    ui::CSize window_size() const;
    // The cell or key under a client point: a cell, ok_key or no_key; `keep` when the point is
    // on the grid but outside every cell.
    int key_at(ui::CPoint point, int keep) const;
    ui::CRect key_rect(int key) const;
    void redraw_key(int key);
    void draw_key(ui::CDC& dc, int key);
    void type_key(int key);
    // Ends the window once the event being handled is done.
    void close_later();

    ui::HWND m_target = 0;
    int m_kind = KB_FULL;
    int m_columns = 13;
    int m_rows = 3;
    int m_key_size = 26;
    int m_edge = 2;
    int m_margin = 10;
    ui::CRect m_window;
    ui::CRect m_ok_key;
    ui::CToolTipCtrl m_tooltip;
    std::array<char, 39> m_cells{};
    int m_hot = no_key;
    int m_pressed = no_key;
    bool m_caps = false;
    bool m_closing = false;
    std::unique_ptr<outside_press_watch> m_watch;
};
