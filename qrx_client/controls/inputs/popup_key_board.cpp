/*
 * A pop-up on-screen keyboard that types into a CEditWnd. Open creates it on the heap and shuffles
 * the digits, plus the letters for KB_FULL, into random cells. It then creates the window at the
 * field's bottom-left, sizes and places it on the field's monitor with PlaceWindow, adds tooltips
 * and installs an application-wide watch for outside presses. Mouse moves track the hot key, and a
 * press sends key-down and character messages to the field's window handle, so the field handles
 * them like keyboard input. The keyboard never takes the focus; it ends on its OK key, on a press
 * outside it or when the application is deactivated, and PostNcDestroy then deletes the object.
 */
#include "qrx_client/controls/inputs/popup_key_board.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <cctype>
#include <random>
#include <string>

#include "platform/gdi/region.h"
#include "platform/gdi/sys_colors.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/desktop/monitor.h"
#include "qrx_client/controls/inputs/edit_wnd.h"

using namespace ui;

namespace {

constexpr COLORREF face_color = RGB(242, 242, 242);
constexpr COLORREF frame_color = RGB(102, 199, 250);
constexpr COLORREF key_color = RGB(252, 254, 255);
constexpr COLORREF hot_key_color = RGB(242, 242, 242);
constexpr COLORREF pressed_key_color = RGB(254, 254, 254);

enum tool_id : UINT { ok_tool = 1, caps_tool = 2, backspace_tool = 3 };

// Two 32-bit draws fill the high and the low halves of the 64-bit seed.
std::uint64_t system_random_seed() {
    std::random_device source;
    return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

}  // namespace

// Ends the keyboard at a mouse press anywhere outside it, which then goes no further: the
// keyboard stands in for the mouse capture the keyboard of the system the client was written
// for holds, without taking input away from the rest of the program in between.
class CPopupKeyBoard::outside_press_watch final : public QObject {
public:
    // Installed on the application, the filter sees every event for every object before delivery.
    // Destroying the watch along with the keyboard ends the filtering.
    explicit outside_press_watch(CPopupKeyBoard& keyboard) : keyboard_(keyboard) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::NonClientAreaMouseButtonPress: break;
            // All other events pass on untouched.
            default: return false;
        }
        // Once a close is queued, more outside presses are no longer eaten.
        if (keyboard_.m_closing) {
            return false;
        }
        const QPoint at = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        // m_window is the screen rectangle PlaceWindow set; a press inside it reaches the keys as
        // usual.
        if (keyboard_.m_window.PtInRect(CPoint(at.x(), at.y()))) {
            return false;
        }
        // The press is eaten, and the close is queued, not done here: the watch belongs to the
        // keyboard, and destroying the keyboard now would delete this filter inside its own
        // eventFilter.
        keyboard_.close_later();
        return true;
    }

private:
    CPopupKeyBoard& keyboard_;
};

BEGIN_MESSAGE_MAP(CPopupKeyBoard, CWnd)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_ERASEBKGND, &CPopupKeyBoard::OnEraseBkgnd)
ON_MESSAGE(WM_ACTIVATEAPP, &CPopupKeyBoard::OnActivateApp)
END_MESSAGE_MAP()

CPopupKeyBoard* CPopupKeyBoard::Open(int x, int y, CEditWnd* target, int kind,
                                     std::optional<std::uint64_t> seed) {
    if (target == nullptr || !IsWindow(target->GetSafeHwnd())) {
        return nullptr;
    }
    // Only the handle is kept. Later steps check the field through IsWindow and FromHandle,
    // because the field can go away while the keyboard is up.
    auto* keyboard = new CPopupKeyBoard(target->GetSafeHwnd(), kind);
    // Shuffled before creation because ShuffleKeys also sets the key size, edge and margin, which
    // PlaceWindow and the tooltips need. A given seed gives the same layout each time.
    keyboard->ShuffleKeys(seed.value_or(system_random_seed()));
    // 100x100 is only a provisional size; PlaceWindow sets the real one.
    if (!keyboard->CreateEx(0, "", WS_POPUP | WS_VISIBLE, CRect(x, y, x + 100, y + 100), target,
                            0)) {
        // Without a window, PostNcDestroy never runs, so the object is deleted here.
        delete keyboard;
        return nullptr;
    }
    keyboard->PlaceWindow();
    if (keyboard->m_tooltip.Create(keyboard)) {
        const CRect ok = keyboard->m_ok_key;
        keyboard->m_tooltip.AddTool(keyboard, "确定", &ok, ok_tool);
        if (kind == KB_FULL) {
            const CRect caps = keyboard->CellRect(caps_cell);
            keyboard->m_tooltip.AddTool(keyboard, "大小写转换", &caps, caps_tool);
        }
        const CRect back = keyboard->CellRect(backspace_cell);
        keyboard->m_tooltip.AddTool(keyboard, "退格", &back, backspace_tool);
    }
    // The watch goes in last, once m_window holds the placed rectangle.
    keyboard->m_watch = std::make_unique<outside_press_watch>(*keyboard);
    return keyboard;
}

CPopupKeyBoard::CPopupKeyBoard(HWND target, int kind) : m_target(target), m_kind(kind) {}

CPopupKeyBoard::~CPopupKeyBoard() { DestroyInDestructor(); }

// A window the desktop never activates, on top of the field's window, placed exactly where
// asked, like a menu.
int CPopupKeyBoard::TopLevelKind() const { return Qt::ToolTip; }

void CPopupKeyBoard::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // Never activated and never focused, so the field keeps the focus. Its caret, selection and
    // secure input-method state survive while the user types on the keyboard.
    GetQWidget()->setAttribute(Qt::WA_ShowWithoutActivating);
    GetQWidget()->setFocusPolicy(Qt::NoFocus);
}

void CPopupKeyBoard::PostNcDestroy() {
    CWnd::PostNcDestroy();
    // The window owns the object, so callers never delete what Open returns.
    delete this;
}

void CPopupKeyBoard::ShuffleKeys(std::uint64_t seed) {
    const bool full = m_kind == KB_FULL;
    m_columns = full ? 13 : 11;
    m_rows = full ? 3 : 1;
    m_key_size = 26;
    // SM_CXEDGE sets the width of the key frames.
    m_edge = GetSystemMetrics(SM_CXEDGE);
    m_margin = 10;
    m_hot = no_key;
    m_pressed = no_key;
    // With a large edge the key would have no face. An edge of 10 gives 26 - 20 - 2 = 4, so the
    // key size becomes 27.
    if (m_key_size - 2 * m_edge - 2 < 5) {
        m_key_size = 2 * m_edge + 7;
    }
    // '\0' marks a free cell. Each digit draws cells until it finds a free one, so 0 to 9 each
    // land once in cells 0 to 9. The loop always ends, because there are as many cells as digits.
    m_cells.fill('\0');
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> digit_cell(0, 9);
    for (char digit = '0'; digit <= '9'; ++digit) {
        int cell = 0;
        do {
            cell = digit_cell(random);
        } while (m_cells[static_cast<std::size_t>(cell)] != '\0');
        m_cells[static_cast<std::size_t>(cell)] = digit;
    }
    if (full) {
        std::uniform_int_distribution<int> letter_cell(0, 25);
        // In the same way, each letter lands once in the 26 cells from first_letter_cell on.
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            int cell = 0;
            do {
                cell = first_letter_cell + letter_cell(random);
            } while (m_cells[static_cast<std::size_t>(cell)] != '\0');
            m_cells[static_cast<std::size_t>(cell)] = letter;
        }
    }
}

CSize CPopupKeyBoard::window_size() const {
    const int frame = 2 * m_edge + 2 * m_margin;
    // With an edge of 2, the frame is 2*2 + 2*10 = 24. The full keyboard is 13*26 + 24 + 40 = 402
    // by 3*26 + 24 = 102, and the digit keyboard is 372 by 50.
    return m_kind == KB_FULL ? CSize(13 * m_key_size + frame + 40, 3 * m_key_size + frame)
                             : CSize(13 * m_key_size + frame + 10, m_key_size + frame);
}

CRect CPopupKeyBoard::Place(CPoint wanted, CSize size, int field_height, const CRect& screen) {
    CRect placed(wanted.x, wanted.y, wanted.x + size.cx, wanted.y + size.cy);
    if (placed.right > screen.right) {
        // The window is pulled left to the screen's right edge, then pushed right if that crosses
        // the left edge. A 400-wide window wanted at x 1800 on a screen ending at 1920 moves to x
        // 1520.
        placed.OffsetRect(screen.right - placed.right, 0);
    }
    if (placed.left < screen.left) {
        placed.OffsetRect(screen.left - placed.left, 0);
    }
    if (placed.bottom > screen.bottom) {
        // wanted.y is the field's bottom, so moving up by the field's height plus the window's
        // height puts the keyboard just above the field.
        placed.OffsetRect(0, -(field_height + size.cy));
    }
    return placed;
}

void CPopupKeyBoard::PlaceWindow() {
    CRect now;
    GetWindowRect(&now);
    const int inner = m_edge + m_margin;
    // The OK key stands right of the grid: 43 pixels wide and three rows tall on the full
    // keyboard, and two keys wide on the digit keyboard.
    m_ok_key = m_kind == KB_FULL
                   ? CRect(13 * m_key_size + inner, inner, 13 * m_key_size + inner + 43,
                           inner + 3 * m_key_size)
                   : CRect(11 * m_key_size + inner, inner, 11 * m_key_size + inner + 2 * m_key_size,
                           inner + m_key_size);
    // The screen the field is on, which is not always the first one.
    CRect field;
    int field_height = 0;
    HMONITOR monitor = 0;
    // Without a live field, the monitor nearest the keyboard itself is used, with no field height
    // to move over.
    if (CWnd* target = CWnd::FromHandle(m_target)) {
        target->GetWindowRect(&field);
        field_height = field.Height();
        monitor = MonitorFromWindow(m_target, MONITOR_DEFAULTTONEAREST);
    } else {
        monitor = MonitorFromWindow(GetSafeHwnd(), MONITOR_DEFAULTTONEAREST);
    }
    MONITORINFO info;
    // rcMonitor is the whole monitor; when the lookup fails, the primary screen's size is used.
    const CRect screen = GetMonitorInfo(monitor, &info) ? CRect(info.rcMonitor)
                                                        : CRect(0, 0, GetSystemMetrics(SM_CXSCREEN),
                                                                GetSystemMetrics(SM_CYSCREEN));
    m_window = Place(now.TopLeft(), window_size(), field_height, screen);
    MoveWindow(m_window);
}

char CPopupKeyBoard::CellChar(int cell) const {
    // A cell outside the grid reads as '\0', the same as an empty cell.
    return cell >= 0 && cell < m_rows * m_columns ? m_cells[static_cast<std::size_t>(cell)] : '\0';
}

CRect CPopupKeyBoard::CellRect(int cell) const {
    if (cell < 0 || cell >= m_rows * m_columns) {
        return CRect();
    }
    // Both caps cells map to one rectangle two keys wide, starting at caps_cell's column.
    const bool caps = m_kind == KB_FULL && (cell == caps_cell || cell == caps_cell + 1);
    const int column = caps ? caps_cell : cell % m_columns;
    const int left = column * m_key_size + m_edge + m_margin;
    // Cells run row by row. With an edge of 2, cell 14 of 13 columns is row 1, column 1, at (38,
    // 38).
    const int top = (cell / m_columns) * m_key_size + m_edge + m_margin;
    return CRect(left, top, left + (caps ? 2 : 1) * m_key_size, top + m_key_size);
}

CRect CPopupKeyBoard::key_rect(int key) const { return key == ok_key ? m_ok_key : CellRect(key); }

int CPopupKeyBoard::key_at(CPoint point, int keep) const {
    // The OK key is tested first because it lies outside the grid.
    if (m_ok_key.PtInRect(point)) {
        return ok_key;
    }
    const int inner = m_edge + m_margin;
    if (point.x < inner || point.y < inner || point.x > inner + m_columns * m_key_size ||
        point.y > inner + m_rows * m_key_size) {
        return no_key;
    }
    const int row = (point.y - inner) / m_key_size;
    const int column = (point.x - inner) / m_key_size;
    // A point exactly on the grid's right or bottom line passes the bounds test, but its column or
    // row equals the count. With an inset of 12, 13 columns and a key size of 26, x 350 gives
    // column 13, so such a point keeps the current key.
    if (row >= m_rows || column >= m_columns) {
        return keep;
    }
    return row * m_columns + column;
}

void CPopupKeyBoard::redraw_key(int key) {
    CRect area = key_rect(key);
    if (area.IsRectEmpty()) {
        return;
    }
    // Grows by the same amount as the outline in draw_key, so a key's frame repaints with its
    // face. An index with no rectangle invalidates nothing.
    const int grow = m_edge + 1;
    area = CRect(area.left - grow, area.top - grow, area.right + grow, area.bottom + grow);
    InvalidateRect(&area, FALSE);
}

// ---- painting ----

LRESULT CPopupKeyBoard::OnEraseBkgnd(WPARAM, LPARAM) { return TRUE; }

void CPopupKeyBoard::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRgn shape;
    shape.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, 5, 5);
    CBrush face(face_color);
    CBrush frame(frame_color);
    dc.FillRgn(&shape, &face);
    dc.FrameRgn(&shape, &frame, 1, 1);

    CFont font;
    // A 14-high font is made on each paint; the keys are drawn each time within the area being
    // painted.
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_SWISS, "Arial");
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    draw_key(dc, ok_key);
    for (int cell = 0; cell < m_rows * m_columns; ++cell) {
        // The two caps cells both draw the same wide key.
        draw_key(dc, cell);
    }
}

void CPopupKeyBoard::draw_key(CDC& dc, int key) {
    const CRect cell = key_rect(key);
    const int grow = m_edge + 1;
    CRect outline(cell.left - grow, cell.top - grow, cell.right + grow, cell.bottom + grow);
    // Each key gets a frame in the system shadow colour, drawn round a face grown by the edge plus
    // 1.
    CPen pen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CBrush fill(key_color);
    dc.SelectObject(&pen);
    dc.SelectObject(&fill);
    dc.Rectangle(&outline);

    // The caps key is pressed or hot through either of its cells.
    const auto is = [&](int which) {
        return which == key || (m_kind == KB_FULL && key >= caps_cell && key <= caps_cell + 1 &&
                                which >= caps_cell && which <= caps_cell + 1);
    };
    const bool hot = is(m_hot);
    const bool pressed = is(m_pressed);
    if (hot || pressed) {
        // The hot colour wins when the key is both hot and pressed. The sunken edge shows whenever
        // it is pressed.
        dc.FillSolidRect(&cell, pressed && !hot ? pressed_key_color : hot_key_color);
        CRect edge = cell;
        dc.DrawEdge(&edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }

    std::string label;
    if (key == ok_key) {
        label = "确定";
    } else if (key == backspace_cell) {
        label = "←";
    } else if (m_kind == KB_FULL && (key == caps_cell || key == caps_cell + 1)) {
        label = m_caps ? "大写" : "小写";
    } else {
        const char c = CellChar(key);
        if (c == '\0') {
            // An empty cell keeps its frame but gets no label.
            return;
        }
        // Caps changes only letters; toupper leaves digits as they are.
        label.assign(1,
                     m_caps ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    }
    dc.DrawText(label, &outline, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---- mouse ----

void CPopupKeyBoard::OnMouseMove(UINT, CPoint point) {
    // Passing m_hot as the key to keep leaves the hot key unchanged on the grid's boundary line.
    const int now = key_at(point, m_hot);
    if (now != m_hot) {
        const int before = m_hot;
        m_hot = now;
        redraw_key(before);
        redraw_key(now);
    }
    Default();
}

void CPopupKeyBoard::OnLButtonDown(UINT, CPoint) {
    Default();
    // A press uses the hot key from the last move, so a press that no move over a key came before
    // does nothing.
    if (m_hot == no_key) {
        return;
    }
    m_pressed = m_hot;
    redraw_key(m_pressed);
    if (m_pressed == ok_key) {
        DestroyWindow();  // the object goes with its window
        return;
    }
    if (m_kind == KB_FULL && (m_pressed == caps_cell || m_pressed == caps_cell + 1)) {
        // The keyboard's own caps state: the desktop's Caps Lock is left alone.
        m_caps = !m_caps;
        // Every letter's label changes, so the whole keyboard is repainted.
        Invalidate(FALSE);
        return;
    }
    type_key(m_pressed);
}

void CPopupKeyBoard::type_key(int key) {
    // The field may have gone while the keyboard stayed up.
    if (!IsWindow(m_target)) {
        return;
    }
    if (key == backspace_cell) {
        // The field's OnChar treats character 8 as backspace.
        post_key(m_target, WM_KEYDOWN, VK_BACK, 0);
        post_key(m_target, WM_CHAR, 8, 0);
        return;
    }
    const char c = CellChar(key);
    if (c == '\0') {
        return;
    }
    const auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The key-down carries the upper-case letter as its virtual-key code, and the character
    // follows the caps state. With caps off, 'q' sends key-down 'Q' and then character 'q'.
    post_key(m_target, WM_KEYDOWN, static_cast<unsigned char>(upper), 0);
    post_key(m_target, WM_CHAR, static_cast<unsigned char>(m_caps ? upper : c), 0);
}

void CPopupKeyBoard::OnLButtonUp(UINT, CPoint) {
    if (m_pressed != no_key) {
        const int released = m_pressed;
        // Cleared before the redraw, so the released key paints as not pressed.
        m_pressed = no_key;
        redraw_key(released);
    }
    Default();
}

// ---- staying up ----

BOOL CPopupKeyBoard::PreTranslateMessage(MSG* pMsg) {
    if (m_tooltip.GetSafeHwnd() != 0) {
        m_tooltip.RelayEvent(pMsg);
    }
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CPopupKeyBoard::OnActivateApp(WPARAM active, LPARAM) {
    Default();
    // Deactivating the application closes the keyboard.
    if (!active) {
        DestroyWindow();
    }
    return 0;
}

void CPopupKeyBoard::close_later() {
    m_closing = true;
    // The handle is captured, not this, so the queued call finds nothing once the keyboard is
    // already deleted.
    const HWND self = GetSafeHwnd();
    QMetaObject::invokeMethod(
        qApp,
        [self] {
            // The keyboard may have ended meanwhile (its owner went, or "确定").
            if (CWnd* wnd = CWnd::FromHandle(self)) {
                wnd->DestroyWindow();
            }
        },
        Qt::QueuedConnection);
}
