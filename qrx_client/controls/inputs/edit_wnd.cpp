/*
 * A one-line text field that draws and edits its text itself. Text, caret and selection live in an
 * edit_line, and pixel widths come from a private memory DC that holds the field's font. Key,
 * character, mouse and clipboard handlers change the edit_line and then call refresh_view, which
 * recomputes the caret x, invalidates the window and moves the caret while the field has the
 * focus. The focus handlers create and destroy the caret and, in secure mode, detach and later
 * restore the input-method context. SetSecureMode switches to a GB2312 font and reserves a
 * keyboard button at the right end, which opens CPopupKeyBoard.
 */
#include "qrx_client/controls/inputs/edit_wnd.h"

#include <QWidget>
#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/desktop/caret.h"
#include "platform/ui/desktop/clipboard.h"
#include "platform/ui/desktop/key_state.h"
#include "qrx_client/controls/inputs/popup_key_board.h"

using namespace ui;

namespace {

// Left inset of the text; OnPaint draws the text 2 pixels further in, at x 7.
constexpr int text_left = 5;
// Secure mode reserves this many pixels at the right of the client area for the keyboard button.
constexpr int keyboard_button_width = 27;
constexpr UINT keyboard_bitmap = 132;
constexpr UINT keyboard_tool = 1;
constexpr COLORREF outline_idle = RGB(135, 155, 200);
constexpr COLORREF outline_lit = RGB(102, 199, 250);
constexpr COLORREF fill_enabled = RGB(242, 242, 242);
constexpr COLORREF fill_disabled = RGB(200, 200, 200);
constexpr BYTE selection_alpha = 100;

}  // namespace

IMPLEMENT_DYNCREATE(CEditWnd, ui::CWnd)

BEGIN_MESSAGE_MAP(CEditWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_WM_GETDLGCODE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CEditWnd::CEditWnd() {
    // The measuring DC is built before any window exists, so width_of and caret positions work
    // even when SetText runs before creation.
    m_measure_dc.CreateCompatibleDC(nullptr);
    // The 1x1 bitmap gives the memory DC a surface, so GetTextExtent and GetTextMetrics can run on
    // it.
    m_measure_bitmap.CreateCompatibleBitmap(&m_measure_dc, 1, 1);
    m_measure_dc.SelectObject(&m_measure_bitmap);
    // ANSI until SetSecureMode asks for GB2312.
    make_font(ANSI_CHARSET);
}

CEditWnd::~CEditWnd() {
    // The focus handlers and the tear-down reach this class only while it is whole.
    DestroyInDestructor();
}

// Also refreshes m_metrics, whose tmHeight and tmAveCharWidth drive the text's vertical place, the
// caret height and the view's capacity.
void CEditWnd::make_font(BYTE charset) {
    // Drops the previous font, so a second call from SetSecureMode replaces it.
    m_font.DeleteObject();
    m_font.CreateFont(17, 0, 0, 0, FW_THIN, FALSE, FALSE, 0, charset, OUT_TT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH, "Arial");
    m_measure_dc.SelectObject(&m_font);
    m_measure_dc.GetTextMetrics(&m_metrics);
}

BOOL CEditWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // WS_TABSTOP lets dialog tabbing stop on the field, which matches the Qt::TabFocus policy set
    // below.
    cs.style |= WS_TABSTOP;
    return CWnd::PreCreateWindow(cs);
}

void CEditWnd::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // The field takes the focus itself on a press on its text, and not on a press on its
    // keyboard button; Tab still reaches it.
    GetQWidget()->setFocusPolicy(Qt::TabFocus);
}

int CEditWnd::OnCreate(CREATESTRUCT*) {
    if (Default() == -1) {
        return -1;
    }
    // The non-secure capacity; SetSecureMode measures again with the button's room taken off.
    measure_client(false);
    return 0;
}

void CEditWnd::OnSize(UINT, int, int) {
    Default();
    // A resize keeps whichever reservation the current mode needs.
    measure_client(m_secure != 0);
    refresh_view();
}

void CEditWnd::measure_client(bool secure_capacity) {
    GetClientRect(&m_client);
    // Centres the text line vertically: a client height of 30 and a tmHeight of 19 give a top of
    // 5.
    m_text_top = (m_client.Height() - m_metrics.tmHeight) / 2;
    m_caret_y = m_text_top;
    // 32 is the 27-pixel keyboard button plus the 5-pixel inset. With a width of 200, reserved 32
    // and tmAveCharWidth 7, the capacity is (200 - 32) / 7 = 24.
    const int reserved = secure_capacity ? 32 : 5;
    // A zero average width gives capacity 0 instead of a division by zero.
    m_line.set_capacity(m_metrics.tmAveCharWidth > 0
                            ? (m_client.Width() - reserved) / m_metrics.tmAveCharWidth
                            : 0);
}

void CEditWnd::SetSecureMode(BYTE secure, int keyboard_kind) {
    if (GetSafeHwnd() != 0) {
        // Keeps the window's input-method context so OnKillFocus can reattach it after OnSetFocus
        // detaches it.
        m_saved_context = ImmGetContext(GetSafeHwnd());
    }
    m_secure = secure;
    m_keyboard_kind = keyboard_kind;
    make_font(GB2312_CHARSET);
    measure_client(true);
    // The button is the rightmost 27 pixels over the full client height. It is taken from m_client
    // just after measure_client has refreshed it.
    m_keyboard_button = CRect(m_client.right - keyboard_button_width, m_client.top, m_client.right,
                              m_client.bottom);
    // The tooltip covers only the button rectangle, under tool id keyboard_tool.
    if (m_tooltip.Create(this)) {
        m_tooltip.AddTool(this, "打开软键盘", &m_keyboard_button, keyboard_tool);
    }
    refresh_view();
}

// ---- text from any thread ----

void CEditWnd::GetText(std::string& text) const {
    // Straight into the caller's string: no copy of the text on the way.
    call_on_ui(
        [&] {
            text.assign(m_line.text().view());
            return true;
        },
        false);
}

void CEditWnd::SetText(std::string_view text) {
    call_on_ui(
        [this, text] {
            // refresh_view recomputes the caret x for the new text. Before the window exists, it
            // stops after that step.
            m_line.set_text(text);
            refresh_view();
            return true;
        },
        false);
}

// ---- measuring and showing ----

int CEditWnd::shown_width(std::string_view bytes) const {
    if (bytes.empty()) {
        return 0;
    }
    // One asterisk per byte, so a two-byte GBK character measures as two asterisks. This matches
    // what OnPaint draws.
    if (m_secure) {
        return m_measure_dc.GetTextExtent(std::string(bytes.size(), '*')).cx;
    }
    return m_measure_dc.GetTextExtent(bytes).cx;
}

edit_line::measure CEditWnd::width_of() const {
    // The callable captures this, so it must not outlive the field. edit_line uses it in caret_x
    // and hit_test.
    return [this](std::string_view bytes) { return shown_width(bytes); };
}

void CEditWnd::refresh_view() {
    // Recomputed even without a window, so CaretXOf and the first paint agree with the text.
    m_caret_x = m_line.caret_x(m_line.caret(), width_of());
    if (GetSafeHwnd() == 0) {
        return;
    }
    Invalidate(FALSE);
    // The caret is this field's only while it has the focus.
    if (m_has_focus) {
        SetCaretPos(m_caret_x, m_caret_y);
        ShowCaret(GetSafeHwnd());
    }
}

void CEditWnd::OnPaint() {
    CPaintDC dc(this);
    const bool enabled = IsWindowEnabled() != FALSE;
    // Qt paints every window into a back buffer over what lies beneath it, which is the
    // double buffer over the window's current pixels.
    CPen outline(PS_SOLID, 1,
                 enabled && (m_has_focus || m_mouse_over) ? outline_lit : outline_idle);
    // RoundRect between BeginPath and EndPath only records the outline. The recorded path then
    // clips the fill, so the corners outside the rounded frame keep what lies beneath.
    dc.SelectObject(&outline);
    dc.SelectStockObject(NULL_BRUSH);
    dc.BeginPath();
    dc.RoundRect(&m_client, CPoint(5, 5));
    dc.EndPath();
    dc.SelectClipPath(RGN_COPY);
    dc.FillSolidRect(&m_client, enabled ? fill_enabled : fill_disabled);
    dc.SelectClipRgn(nullptr);
    // The outline is drawn for real after the fill, so the fill does not cover it.
    dc.RoundRect(&m_client, CPoint(5, 5));

    dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    // Only the bytes from first_visible on are drawn. The index is clamped to the length, so a
    // first_visible past the end draws nothing.
    const std::string_view shown = m_line.text().substr(
        static_cast<std::size_t>(std::min(m_line.first_visible(), m_line.length())));
    if (!shown.empty()) {
        if (m_secure) {
            dc.TextOut(text_left + 2, m_text_top + 2, std::string(shown.size(), '*'));
        } else {
            dc.TextOut(text_left + 2, m_text_top + 2, shown);
        }
    }

    if (m_line.has_selection()) {
        const auto measure = width_of();
        // Selected bytes scrolled off to the left are not shown, so the shade starts no earlier
        // than the first visible byte.
        const int x1 =
            m_line.caret_x(std::max(m_line.selection_start(), m_line.first_visible()), measure);
        const int x2 = m_line.caret_x(m_line.selection_end(), measure);
        // A zero or negative width would make an empty bitmap, so nothing is shaded then.
        if (x2 > x1) {
            CDC shade;
            CBitmap black;
            shade.CreateCompatibleDC(&dc);
            black.CreateCompatibleBitmap(&dc, x2 - x1, m_metrics.tmHeight);
            shade.SelectObject(&black);
            BLENDFUNCTION blend;
            // A constant alpha of 100 out of 255 lays the new bitmap over the text at about 39
            // percent.
            blend.SourceConstantAlpha = selection_alpha;
            dc.AlphaBlend(x1, m_text_top, x2 - x1, m_metrics.tmHeight, &shade, 0, 0, x2 - x1,
                          m_metrics.tmHeight, blend);
        }
    }

    // A disabled field shows no keyboard glyph.
    if (m_secure && enabled) {
        CDC glyph_dc;
        CBitmap glyph;
        if (glyph.LoadBitmap(keyboard_bitmap)) {
            BITMAP size;
            glyph.GetBitmap(&size);
            glyph_dc.CreateCompatibleDC(&dc);
            glyph_dc.SelectObject(&glyph);
            // Unscaled from its top-left, within the button less 4 pixels each way.
            dc.BitBlt(m_keyboard_button.left + 4, m_keyboard_button.top + 4,
                      std::min<int>(m_keyboard_button.Width() - 4, size.bmWidth),
                      std::min<int>(m_keyboard_button.Height() - 4, size.bmHeight), &glyph_dc, 0, 0,
                      SRCCOPY);
        }
    }
}

// ---- focus ----

void CEditWnd::OnSetFocus(CWnd*) {
    Default();
    m_has_focus = true;
    // Width 0 gives the system's default caret width; the caret is one text line tall.
    CreateCaret(GetSafeHwnd(), 0, m_metrics.tmHeight);
    // The text may have changed while the field lacked the focus, so the caret x is recomputed
    // before the caret is placed.
    m_caret_x = m_line.caret_x(m_line.caret(), width_of());
    SetCaretPos(m_caret_x, m_caret_y);
    ShowCaret(GetSafeHwnd());
    if (m_secure) {
        // Nothing typed into a secure field goes through an input method.
        const HIMC had = ImmAssociateContext(GetSafeHwnd(), 0);
        // If the context is already detached, the call returns 0. Keeping only nonzero results
        // stops a second focus from overwriting the saved context.
        if (had != 0) {
            m_saved_context = had;
        }
    }
    Invalidate(FALSE);
}

void CEditWnd::OnKillFocus(CWnd*) {
    Default();
    m_has_focus = false;
    // Win32 caret hiding is counted, so the caret is hidden before it is destroyed with the focus.
    HideCaret(GetSafeHwnd());
    DestroyCaret();
    if (m_secure && m_saved_context != 0) {
        ImmAssociateContext(GetSafeHwnd(), m_saved_context);
    }
    // Without the focus there is no selection; Invalidate(TRUE) also erases, so the shading goes.
    m_line.forget_selection();
    Invalidate(TRUE);
}

// ---- characters and keys ----

UINT CEditWnd::OnGetDlgCode() { return static_cast<UINT>(Default()) | DLGC_WANTCHARS; }

void CEditWnd::OnChar(UINT ch, UINT, UINT) {
    if (m_has_focus) {
        // The caret is hidden only when the field has the focus, matching refresh_view, which
        // shows it again only then; this keeps the hide and show counts paired.
        HideCaret(GetSafeHwnd());
    }
    switch (ch) {
        // 8 is backspace, 3 is Ctrl+C, 22 is Ctrl+V and 24 is Ctrl+X. A secure field refuses copy
        // and cut but still takes a paste.
        case 8: m_line.backspace(); break;
        case 3:
            if (!m_secure) {
                copy_selection();
            }
            break;
        case 22: paste_clipboard(); break;
        case 24:
            if (!m_secure) {
                cut_selection();
            }
            break;
        default:
            // Other control characters below 32 are dropped. Each printable character goes in as
            // one byte, within m_max_length.
            if (ch >= 32) {
                m_line.type_byte(static_cast<unsigned char>(ch), m_max_length);
            }
            break;
    }
    refresh_view();
    Default();
}

BOOL CEditWnd::PreTranslateMessage(MSG* pMsg) {
    if (m_tooltip.GetSafeHwnd() != 0) {
        // The tooltip sees every message first, so it can show and hide over the keyboard button.
        m_tooltip.RelayEvent(pMsg);
    }
    // Only key-downs for this window are handled. A key that handle_key takes is never translated
    // or dispatched.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd() &&
        handle_key(static_cast<UINT>(pMsg->wParam))) {
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// True when the key is taken out of the loop.
bool CEditWnd::handle_key(UINT vk) {
    // GetKeyState is negative while the key is down, which extends the selection.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    switch (vk) {
        case VK_END: m_line.key_end(shift); break;
        case VK_HOME: m_line.key_home(shift); break;
        case VK_LEFT:
        // On a single line, Up acts as Left and Down acts as Right.
        case VK_UP: m_line.key_left(shift); break;
        case VK_RIGHT:
        case VK_DOWN: m_line.key_right(shift); break;
        case VK_DELETE:
            m_line.key_delete();
            refresh_view();
            // Delete edits the text yet returns false, so its key-down still goes on through
            // translation and dispatch.
            return false;
        default: return false;
    }
    refresh_view();
    return true;
}

// ---- clipboard ----

void CEditWnd::copy_selection() {
    // A failed OpenClipboard leaves the clipboard and the text as they were.
    if (!m_line.has_selection() || !OpenClipboard(GetSafeHwnd())) {
        return;
    }
    EmptyClipboard();
    SetClipboardText(CF_TEXT, m_line.selected().view());
    CloseClipboard();
}

void CEditWnd::cut_selection() {
    if (!m_line.has_selection() || !OpenClipboard(GetSafeHwnd())) {
        return;
    }
    EmptyClipboard();
    // The bytes leave the field only once the clipboard holds them.
    if (SetClipboardText(CF_TEXT, m_line.selected().view())) {
        m_line.cut();
    }
    CloseClipboard();
}

void CEditWnd::paste_clipboard() {
    if (!OpenClipboard(GetSafeHwnd())) {
        return;
    }
    platform::zeroing_buffer pasted;
    // CF_TEXT is tried first, then CF_OEMTEXT. The paste is held to m_max_length.
    if (GetClipboardText(CF_TEXT, pasted) || GetClipboardText(CF_OEMTEXT, pasted)) {
        m_line.paste(pasted.view(), m_max_length);
    }
    CloseClipboard();
}

// ---- mouse ----

void CEditWnd::OnLButtonDown(UINT, CPoint point) {
    Default();
    // A press on the button opens the keyboard without taking the focus. The outline drops back to
    // idle, and the press neither moves the caret nor selects.
    if (m_secure && m_keyboard_button.PtInRect(point)) {
        m_mouse_over = false;
        Invalidate(FALSE);
        open_keyboard();
        return;
    }
    // The Qt::TabFocus policy means a press does not focus the field on its own, so the handler
    // focuses it here.
    SetFocus();
    m_line.press(m_line.hit_test(point.x, width_of()));
    m_mouse_down = true;
    // Remembered in client coordinates; OnMouseMove selects from this point to the pointer.
    m_drag_start = point;
    refresh_view();
}

void CEditWnd::open_keyboard() {
    CRect field;
    GetWindowRect(&field);
    // Screen coordinates: the keyboard opens at the field's bottom-left corner, and Place may move
    // it.
    CPopupKeyBoard::Open(field.left, field.bottom, this, m_keyboard_kind);
}

void CEditWnd::OnMouseMove(UINT flags, CPoint point) {
    // Leave tracking is armed once on entry; m_mouse_over stops it being armed again on each move.
    // WM_MOUSELEAVE then clears the flag.
    if (!m_mouse_over && m_client.PtInRect(point)) {
        m_mouse_over = true;
        TRACKMOUSEEVENT track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        TrackMouseEvent(&track);
        Invalidate(FALSE);
    }
    // A drag selects only while the press began on the text and the left button is still down.
    if (m_mouse_down && (flags & MK_LBUTTON)) {
        const auto measure = width_of();
        // Both ends are hit-tested on each move, so the selection always runs from the pressed
        // point to the pointer.
        m_line.drag(m_line.hit_test(m_drag_start.x, measure), m_line.hit_test(point.x, measure));
        refresh_view();
    }
    Default();
}

void CEditWnd::OnMouseLeave() {
    m_mouse_over = false;
    Invalidate(FALSE);
}

void CEditWnd::OnLButtonUp(UINT, CPoint) {
    // Ends the drag; later moves no longer change the selection.
    m_mouse_down = false;
    Default();
}

void CEditWnd::OnContextMenu(CWnd*, CPoint) {
    // The field has no context menu.
}
