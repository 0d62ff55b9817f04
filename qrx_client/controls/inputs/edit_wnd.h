#pragma once

// CEditWnd: a one-line text field that paints, edits and selects its text itself, on GBK
// bytes (edit_line holds the rules). In secure mode the text shows as asterisks, copy and cut
// are refused, the input method is off while the field has the focus, and a keyboard button at
// its right end opens the on-screen keyboard, which types into the field.
//
// GetText and SetText work from any thread; everything else is the user-interface thread's.
// The field's own copies of its text sit in zeroing buffers, and the text never goes to any
// log or output.

#include <string>
#include <string_view>

#include "platform/gdi/dc.h"
#include "platform/ui/controls/tool_tip_ctrl.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/desktop/input_context.h"
#include "qrx_client/controls/inputs/edit_line.h"

class CEditWnd : public ui::CWnd {
    // The login dialog makes its fields through the class's record.
    DECLARE_DYNCREATE(CEditWnd)

public:
    CEditWnd();
    ~CEditWnd() override;

    // Once, after creation: the secure flag and the keyboard kind (KB_FULL or KB_DIGITS) the
    // keyboard button opens.
    void SetSecureMode(ui::BYTE secure, int keyboard_kind);

    // The text's bytes; the caller owns (and should wipe) the copy it gets.
    void GetText(std::string& text) const;
    // Replaces the text: caret at the end, no selection.
    void SetText(std::string_view text);

    // The most bytes the user may put in; 0: no limit. The owner sets it after creation.
    int m_max_length = 0;

    // The editing state, for looking at it (user-interface thread).
    const edit_line& Line() const { return m_line; }
    // Client x of the caret standing before byte `index`, and the top of the text's line.
    int CaretXOf(int index) const { return m_line.caret_x(index, width_of()); }
    int TextTop() const { return m_text_top; }
    int FontHeight() const { return m_metrics.tmHeight; }
    // Client rectangle of the keyboard button (empty outside secure mode).
    ui::CRect KeyboardButtonRect() const { return m_keyboard_button; }

    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    ui::BOOL PreCreateWindow(ui::CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;

    int OnCreate(ui::CREATESTRUCT* cs);
    void OnSize(ui::UINT type, int cx, int cy);
    void OnPaint();
    void OnSetFocus(ui::CWnd* previous);
    void OnKillFocus(ui::CWnd* next);
    void OnChar(ui::UINT ch, ui::UINT repeat, ui::UINT flags);
    ui::UINT OnGetDlgCode();
    void OnLButtonDown(ui::UINT flags, ui::CPoint point);
    void OnMouseMove(ui::UINT flags, ui::CPoint point);
    void OnLButtonUp(ui::UINT flags, ui::CPoint point);
    void OnMouseLeave();
    void OnContextMenu(ui::CWnd* wnd, ui::CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void make_font(ui::BYTE charset);
    // Client rectangle, font metrics, text top and the view's capacity.
    void measure_client(bool secure_capacity);
    // The pixel width of bytes as the field shows them (asterisks in secure mode).
    int shown_width(std::string_view bytes) const;
    edit_line::measure width_of() const;
    // Caret x recomputed, redraw, caret at its place (when the field holds the caret).
    void refresh_view();
    bool handle_key(ui::UINT vk);
    void copy_selection();
    void cut_selection();
    void paste_clipboard();
    void open_keyboard();

    edit_line m_line;
    bool m_mouse_over = false;
    bool m_mouse_down = false;
    bool m_has_focus = false;
    ui::BYTE m_secure = 0;
    int m_keyboard_kind = 0;
    ui::CRect m_keyboard_button;
    ui::HIMC m_saved_context = 0;
    ui::CToolTipCtrl m_tooltip;
    ui::CFont m_font;
    ui::CDC m_measure_dc;
    ui::CBitmap m_measure_bitmap;
    ui::TEXTMETRIC m_metrics;
    ui::CRect m_client;
    int m_caret_x = 5;
    int m_caret_y = 0;
    int m_text_top = 0;
    ui::CPoint m_drag_start;
};
