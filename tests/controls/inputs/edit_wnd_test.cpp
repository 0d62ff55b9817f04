// The secure edit field: its byte-level editing through real keys and drags, its pixels, its
// focus, caret and input method, its clipboard, its keyboard button, and its text's threads.

#include "qrx_client/controls/inputs/edit_wnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QInputMethodQueryEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/desktop/caret.h"
#include "platform/ui/desktop/clipboard.h"
#include "qrx_client/controls/inputs/popup_key_board.h"
#include "tests/controls/inputs/open_keyboards.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// "啊" and "中" in GBK.
const std::string ah = "\xB0\xA1";
const std::string zhong = "\xD6\xD0";

// A white dialog surface that notes the context-menu requests that reach it.
class CSurface : public CWnd {
public:
    // Counts the context-menu requests that reach the surface. RightClickShowsNoContextMenu
    // expects the field to stop them, leaving this at 0.
    int context_menus = 0;

protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        // A white surface, so pixels outside the fields are known.
        dc.FillSolidRect(&client, RGB(255, 255, 255));
    }
    void OnContextMenu(CWnd*, CPoint) { ++context_menus; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSurface, CWnd)
ON_WM_PAINT()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// The average character width of the field's font, to give a field the capacity a case needs.
int average_char_width() {
    // A 1 x 1 memory bitmap with the same font parameters gives tm.tmAveCharWidth, which make()
    // uses to size a field for a wanted capacity.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap one;
    one.CreateCompatibleBitmap(&dc, 1, 1);
    dc.SelectObject(&one);
    CFont font;
    font.CreateFont(17, 0, 0, 0, FW_THIN, FALSE, FALSE, 0, ANSI_CHARSET, OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | VARIABLE_PITCH, "Arial");
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    return tm.tmAveCharWidth;
}

class EditWnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The caret stays drawn, so pixel tests can find it. The earlier value was saved in
        // flash_time and is restored in TearDown.
        QGuiApplication::styleHints()->setCursorFlashTime(0);  // a caret that stays on
        ASSERT_TRUE(surface.CreateEx(0, "surface", WS_POPUP | WS_VISIBLE, CRect(100, 100, 600, 300),
                                     nullptr, 0));
        QApplication::setActiveWindow(surface.GetQWidget());
    }
    void TearDown() override {
        // Keyboards opened by the keyboard button are closed before the surface goes. The
        // clipboard is then cleared, so no test sees another's contents.
        for (CPopupKeyBoard* keyboard : keyboards()) {
            keyboard->DestroyWindow();
        }
        surface.DestroyWindow();
        QGuiApplication::styleHints()->setCursorFlashTime(flash_time);
        QGuiApplication::clipboard()->clear();
        ui_test::flush_deferred();
    }

    // A field of `capacity` characters (0: wide), plain or secure.
    void make(CEditWnd& field, int capacity = 0, bool secure = false, int top = 20) {
        // 32 pixels are reserved in secure mode, where the 27-pixel keyboard button sits, and 5
        // otherwise. For example, capacity 6 with an average width of 8 in plain mode gives 5 + 48
        // + 1 = 54 pixels. The assert checks that the field derives the same capacity from that
        // width. The id 1000 + top keeps fields at different heights apart.
        const int reserved = secure ? 32 : 5;
        const int width = capacity > 0 ? reserved + capacity * average_char_width() + 1 : 300;
        ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE, CRect(20, top, 20 + width, top + 26),
                                 &surface, 1000 + top));
        if (secure) {
            field.SetSecureMode(1, KB_FULL);
        }
        if (capacity > 0) {
            ASSERT_EQ(field.Line().capacity(), capacity);
        }
    }

    static QImage pixels(CEditWnd& field) { return field.GetQWidget()->grab().toImage(); }

    static std::vector<CPopupKeyBoard*> keyboards() { return controls_test::open_keyboards(); }

    // The client x a press must have to land on byte index `index`: the hit test walks from
    // x = 5 while the caret stands 8 pixels past the width of the bytes before it.
    static int x_of(const CEditWnd& field, int index) { return field.CaretXOf(index) - 3; }

    // Initialised when the fixture is constructed, before SetUp sets the flash time to 0, so it
    // holds the earlier value.
    const int flash_time = QGuiApplication::styleHints()->cursorFlashTime();
    CSurface surface;
};

// Types `text` key by key; a character with no key of its own comes as the text of an unnamed
// key, as a composed character does.
void type(QWidget* w, const QString& text) {
    // ASCII goes through keyClick as a named key. Anything else comes as text on Qt::Key_unknown,
    // as an input method would send it.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, static_cast<char>(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Runs one step of a case. An "S-" prefix sets Shift, which only the named keys use. "t:" types
// its GBK text after converting it to a QString. "drag:a:b" presses at byte a, moves once with the
// left button held, and releases at byte b, all at y = 13, the middle of the 26-pixel field. Any
// other step fails the test.
void run_op(CEditWnd& field, const std::string& op, int (*x_of)(const CEditWnd&, int)) {
    QWidget* w = field.GetQWidget();
    std::string name = op;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // rfind(prefix, 0) == 0 is a prefix test, because the search may only match at position 0.
    if (name.rfind("S-", 0) == 0) {
        mods = Qt::ShiftModifier;
        name = name.substr(2);
    }
    if (name.rfind("t:", 0) == 0) {
        type(w, gbk_to_qstring(name.substr(2)));
        return;
    }
    if (name.rfind("drag:", 0) == 0) {
        // The search starts after "drag:". For "drag:1:4" the colon is at 6, so from is byte 1 and
        // to is byte 4.
        const auto colon = name.find(':', 5);
        const int from = x_of(field, std::stoi(name.substr(5, colon - 5)));
        const int to = x_of(field, std::stoi(name.substr(colon + 1)));
        const int y = 13;
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, QPoint(from, y));
        // Built by hand so that buttons() reports the left button held, which makes the move count
        // as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(to, y), w->mapToGlobal(QPointF(to, y)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(to, y));
        return;
    }
    const std::pair<const char*, Qt::Key> keys[] = {
        {"bs", Qt::Key_Backspace}, {"del", Qt::Key_Delete}, {"home", Qt::Key_Home},
        {"end", Qt::Key_End},      {"left", Qt::Key_Left},  {"right", Qt::Key_Right},
        {"up", Qt::Key_Up},        {"down", Qt::Key_Down},
    };
    for (const auto& [key_name, key] : keys) {
        if (name == key_name) {
            QTest::keyClick(w, key, mods);
            return;
        }
    }
    FAIL() << "unknown step " << op;
}

// Splits on commas, so a step cannot contain one. An empty string yields no steps.
std::vector<std::string> split(const std::string& ops) {
    std::vector<std::string> out;
    std::stringstream in(ops);
    for (std::string op; std::getline(in, op, ',');) {
        out.push_back(op);
    }
    return out;
}

// Each case gets a fresh field six characters wide and checks text, caret, first_visible and the
// selection bounds. For example, "abcdefgh" plus "i" is 9 bytes in a 6-byte view, so first_visible
// becomes 3. With m_max_length 4, "abc" has one byte of room, so a two-byte pair is refused whole.
TEST_F(EditWnd, EditsBytesAsItsKeysAndDragsSay) {
    struct edit_case {
        const char* name;
        std::string start;
        int max_length;
        std::string ops;
        std::string text;
        int caret;
        int first_visible;
        int selection_start;
        int selection_end;
    };
    // A field six characters wide; the start text is set (caret at its end, the view as far
    // on as the caret needs). "t:" types, "S-" holds Shift, "drag:a:b" drags between byte
    // indexes.
    const edit_case cases[] = {
        {"an ASCII character", "abc", 0, "t:d", "abcd", 4, 0, 0, 0},
        {"typing past the view moves it on", "abcdefgh", 0, "t:i", "abcdefghi", 9, 3, 0, 0},
        {"a two-byte character", "ab", 0, "t:啊", "ab" + ah, 4, 0, 0, 0},
        {"a two-byte character moves the view", "abcde", 0, "t:啊", "abcde" + ah, 7, 1, 0, 0},
        {"the view steps over a pair at its start", ah + "abcd", 0, "t:e", ah + "abcde", 7, 2, 0,
         0},
        {"a full field refuses a byte", "abcd", 4, "t:e", "abcd", 4, 0, 0, 0},
        {"a pair that does not fit is refused whole", "abc", 4, "t:啊", "abc", 3, 0, 0, 0},
        {"after a refused pair, typing goes on", "abc", 4, "t:啊,t:d", "abcd", 4, 0, 0, 0},
        {"backspace deletes a pair", "ab" + ah, 0, "bs", "ab", 2, 0, 0, 0},
        {"backspace moves the view back a character", "abcdefgh", 0, "bs", "abcdefg", 7, 1, 0, 0},
        {"backspace at the start", "abc", 0, "home,bs", "abc", 0, 0, 0, 0},
        {"delete at the caret", "abc", 0, "home,del", "bc", 0, 0, 0, 0},
        {"delete takes a pair", ah + "x", 0, "home,del", "x", 0, 0, 0, 0},
        {"delete at the end", "abc", 0, "del", "abc", 3, 0, 0, 0},
        {"home", "abcdefgh", 0, "home", "abcdefgh", 0, 0, 0, 0},
        {"end shows the last capacity's bytes", "abcdefgh", 0, "home,end", "abcdefgh", 8, 2, 0, 0},
        {"end on a short text keeps the view at 0", "abc", 0, "home,end", "abc", 3, 0, 0, 0},
        {"left steps over a pair", "a" + ah + "b", 0, "left,left", "a" + ah + "b", 1, 0, 0, 0},
        {"left brings the view back", "abcdefgh", 0, "left,left,left,left,left,left,left",
         "abcdefgh", 1, 1, 0, 0},
        {"right at the end", "abc", 0, "right", "abc", 3, 0, 0, 0},
        {"right over a pair moves the view", "abcdef" + ah, 0,
         "home,right,right,right,right,right,right,right", "abcdef" + ah, 8, 2, 0, 0},
        {"up and down are left and right", "abc", 0, "up,up,down", "abc", 2, 0, 0, 0},
        {"shift left selects", "abcdef", 0, "S-left,S-left", "abcdef", 4, 0, 4, 6},
        {"shift right over a pair", ah + "cd", 0, "home,S-right", ah + "cd", 2, 0, 0, 2},
        {"shift home after shift end", "abcdef", 0, "home,right,right,S-end,S-home", "abcdef", 0, 0,
         0, 2},
        {"a plain arrow drops the selection", "abcdef", 0, "S-left,left", "abcdef", 4, 0, 0, 0},
        {"typing replaces the selection", "abcdef", 0, "S-left,S-left,t:z", "abcdz", 5, 0, 0, 0},
        {"backspace deletes the selection", "abcdef", 0, "S-home,bs", "", 0, 0, 0, 0},
        {"delete drops the selection, then deletes at the caret", "abcdef", 0, "S-left,S-left,del",
         "abcdf", 4, 0, 0, 0},
        {"a pair too long for the selection's room is refused", "abcd", 4, "S-left,t:中", "abcd", 3,
         0, 3, 4},
        {"a drag selects", "abcdef", 0, "drag:1:4", "abcdef", 4, 0, 1, 4},
        {"a drag backwards", "abcdef", 0, "drag:5:2", "abcdef", 2, 0, 2, 5},
        {"backspace after a drag", "abcdef", 0, "drag:1:4,bs", "aef", 1, 0, 0, 0},
        {"a drag back to its start selects nothing", "abcdef", 0, "drag:2:2", "abcdef", 2, 0, 2, 2},
        {"shift extends a dragged selection", "abcdef", 0, "drag:1:3,S-right", "abcdef", 4, 0, 1,
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEditWnd field;
        make(field, 6);
        field.SetText(c.start);
        // Set after SetText, so the start text is not cut by it. The cases with 0 hold more bytes
        // than any limit would allow.
        field.m_max_length = c.max_length;
        field.SetFocus();
        for (const std::string& op : split(c.ops)) {
            run_op(field, op, &EditWnd::x_of);
        }
        const edit_line& line = field.Line();
        EXPECT_EQ(std::string(line.text().view()), c.text);
        EXPECT_EQ(line.caret(), c.caret);
        EXPECT_EQ(line.first_visible(), c.first_visible);
        EXPECT_EQ(line.selection_start(), c.selection_start);
        EXPECT_EQ(line.selection_end(), c.selection_end);
        // With no selection, start and end are equal, so the expected selected text is empty.
        EXPECT_EQ(std::string(line.selected().view()),
                  c.text.substr(static_cast<std::size_t>(c.selection_start),
                                static_cast<std::size_t>(c.selection_end - c.selection_start)));
    }
}

// Masks off alpha so the colour compares with rgb().
QRgb rgb_at(const QImage& image, int x, int y) { return image.pixel(x, y) & RGB_MASK; }
using gdi_test::rgb;

TEST_F(EditWnd, OutlineFollowsHoverAndFocusAndADisabledFieldIsGrey) {
    CEditWnd field;
    CEditWnd other;
    make(field);
    make(other, 0, false, 60);
    QWidget* w = field.GetQWidget();
    const int mid = w->width() / 2;
    // The outline on row 0 is (135, 155, 200) normally and (102, 199, 250) while hovered or
    // focused. A disabled field turns its fill to (200, 200, 200) but keeps the normal outline.
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(135, 155, 200));
    EXPECT_EQ(rgb_at(pixels(field), mid, 13), rgb(242, 242, 242));

    QMouseEvent move(QEvent::MouseMove, QPointF(mid, 13), w->mapToGlobal(QPointF(mid, 13)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(102, 199, 250));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(135, 155, 200));

    field.SetFocus();
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(102, 199, 250));
    other.SetFocus();
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(135, 155, 200));

    field.EnableWindow(FALSE);
    EXPECT_EQ(rgb_at(pixels(field), mid, 13), rgb(200, 200, 200));
    EXPECT_EQ(rgb_at(pixels(field), mid, 0), rgb(135, 155, 200));
}

TEST_F(EditWnd, SecureModeShowsAnAsteriskPerByteAndTheKeyboardGlyph) {
    CEditWnd secret;
    CEditWnd five;
    CEditWnd four;
    make(secret, 0, true, 20);
    make(five, 0, true, 60);
    make(four, 0, true, 100);
    secret.SetText("abc" + ah);
    five.SetText("*****");
    four.SetText("****");
    // "abc" plus the pair is five bytes and renders exactly like "*****", so each byte shows as
    // one asterisk.
    EXPECT_EQ(pixels(secret), pixels(five));
    EXPECT_NE(pixels(secret), pixels(four));

    const QImage glyph(QStringLiteral(":/bitmap/132"));
    ASSERT_EQ(glyph.size(), QSize(19, 18));
    const CRect button = secret.KeyboardButtonRect();
    EXPECT_EQ(button.Width(), 27);
    const QImage shown = pixels(secret);
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 19; ++x) {
            // The 19 x 18 glyph must appear pixel for pixel at 4 pixels in from the button's top
            // left.
            ASSERT_EQ(rgb_at(shown, button.left + 4 + x, button.top + 4 + y),
                      glyph.pixel(x, y) & RGB_MASK)
                << x << "," << y;
        }
    }
    // Not while disabled.
    secret.EnableWindow(FALSE);
    const QImage disabled = pixels(secret);
    bool glyph_shown = true;
    for (int y = 0; y < 18 && glyph_shown; ++y) {
        for (int x = 0; x < 19 && glyph_shown; ++x) {
            glyph_shown = rgb_at(disabled, button.left + 4 + x, button.top + 4 + y) ==
                          (glyph.pixel(x, y) & RGB_MASK);
        }
    }
    EXPECT_FALSE(glyph_shown);
}

TEST_F(EditWnd, ASelectedRunIsDarkened) {
    CEditWnd field;
    make(field);
    field.SetText("abcdef");
    field.SetFocus();
    QTest::keyClick(field.GetQWidget(), Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(field.GetQWidget(), Qt::Key_Left, Qt::ShiftModifier);
    const QImage image = pixels(field);
    const int x1 = field.CaretXOf(4);
    const int x2 = field.CaretXOf(6);
    // The top row of the text's line holds no ink: 242 darkened by a black alpha of 100/255.
    // (The caret stands at x1.)
    for (const int x : {x1 + 1, (x1 + x2) / 2, x2 - 1}) {
        // 242 * (255 - 100) / 255 ≈ 147. The darkening covers the font's full height, from TextTop
        // to TextTop + FontHeight - 1, and stops at the row below.
        EXPECT_NEAR(qRed(image.pixel(x, field.TextTop())), 147, 2) << x;
    }
    EXPECT_EQ(qRed(image.pixel(x2 + 1, field.TextTop())), 242);
    EXPECT_EQ(qRed(image.pixel(x1 - 2, field.TextTop())), 242);
    EXPECT_NEAR(qRed(image.pixel(x1 + 1, field.TextTop() + field.FontHeight() - 1)), 147, 2);
    EXPECT_EQ(qRed(image.pixel(x1 + 1, field.TextTop() + field.FontHeight())), 242);
}

TEST_F(EditWnd, TheCaretAndTheInputMethodLiveWithTheFocus) {
    CEditWnd plain;
    CEditWnd secure;
    make(plain, 0, false, 20);
    make(secure, 0, true, 60);
    secure.SetText("abc");
    const auto input_method_on = [](CEditWnd& field) {
        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(field.GetQWidget(), &query);
        return query.value(Qt::ImEnabled).toBool();
    };
    // The secure field reports the input method as enabled while unfocused and disabled while it
    // has focus. Once the focus leaves, it reports enabled again.
    EXPECT_TRUE(input_method_on(secure));

    secure.SetFocus();
    const int x = secure.CaretXOf(3);
    POINT at;
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, x);
    EXPECT_EQ(at.y, secure.TextTop());
    // The caret is black at x = CaretXOf(3). After the focus moves away, the same pixel reads
    // bright.
    EXPECT_LT(qGray(pixels(secure).pixel(x, secure.TextTop() + 1)), 64);
    EXPECT_FALSE(input_method_on(secure));

    plain.SetFocus();
    EXPECT_TRUE(input_method_on(secure));
    EXPECT_TRUE(input_method_on(plain));
    EXPECT_GT(qGray(pixels(secure).pixel(x, secure.TextTop() + 1)), 200);
    ASSERT_TRUE(GetCaretPos(&at));  // the plain field's caret now
    EXPECT_EQ(at.x, plain.CaretXOf(0));

    // Text set while another field holds the caret leaves that caret alone.
    secure.SetText("abcdef");
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, plain.CaretXOf(0));

    // Destroying the surface takes the last field's caret with it.
    surface.DestroyWindow();
    EXPECT_FALSE(GetCaretPos(&at));
}

TEST_F(EditWnd, TheKeyboardButtonOpensTheKeyboardUnderTheFieldAndLeavesTheFocus) {
    CEditWnd plain;
    CEditWnd secure;
    make(plain, 0, false, 20);
    make(secure, 0, true, 60);
    plain.SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), &plain);
    const CRect button = secure.KeyboardButtonRect();
    // A click on the keyboard button opens a three-row keyboard, left-aligned under the field's
    // window rect, and the focus stays on the plain field.
    QTest::mouseClick(secure.GetQWidget(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(button.left + 10, 13));
    const auto open = keyboards();
    ASSERT_EQ(open.size(), 1u);
    CRect field;
    secure.GetWindowRect(&field);
    CRect keyboard;
    open[0]->GetWindowRect(&keyboard);
    EXPECT_EQ(keyboard.left, field.left);
    EXPECT_EQ(keyboard.top, field.bottom);
    EXPECT_EQ(CWnd::GetFocus(), &plain);
    EXPECT_EQ(open[0]->Rows(), 3);

    // A press on the text takes the focus.
    QTest::mouseClick(secure.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 13));
    ui_test::flush_deferred();
    EXPECT_TRUE(keyboards().empty()) << "a press outside the keyboard closes it";
    EXPECT_EQ(CWnd::GetFocus(), &plain) << "and goes no further";
    QTest::mouseClick(secure.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 13));
    EXPECT_EQ(CWnd::GetFocus(), &secure);
}

TEST_F(EditWnd, TheKeyboardButtonHasItsTip) {
    CEditWnd secure;
    make(secure, 0, true);
    QWidget* w = secure.GetQWidget();
    const CRect button = secure.KeyboardButtonRect();
    const QPoint over(button.left + 5, 10);
    QHelpEvent e(QEvent::ToolTip, over, w->mapToGlobal(over));
    QApplication::sendEvent(w, &e);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("打开软键盘"));
    QToolTip::hideText();
}

TEST_F(EditWnd, RightClickShowsNoContextMenu) {
    CEditWnd field;
    make(field);
    QWidget* w = field.GetQWidget();
    // The field accepts the event itself. It reaches the surface's handler no count and opens no
    // popup.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(10, 10), w->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(w, &e);
    EXPECT_TRUE(e.isAccepted());
    EXPECT_EQ(surface.context_menus, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// ---- clipboard ----

std::string clipboard_gbk() {
    // Reads the clipboard as CF_TEXT into a zeroing buffer, the form in which the field's GBK
    // bytes are checked.
    OpenClipboard(0);
    platform::zeroing_buffer text;
    GetClipboardText(CF_TEXT, text);
    CloseClipboard();
    return std::string(text.view());
}

TEST_F(EditWnd, CopyAndCutOutsideSecureModeOnly) {
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "plain");
        CEditWnd field;
        make(field, 0, secure);
        field.SetText("abc" + ah);
        field.SetFocus();
        QWidget* w = field.GetQWidget();
        QGuiApplication::clipboard()->setText("before");
        // From the end of the five bytes, the first Shift+Left steps over the pair to 3 and the
        // second moves to 2, selecting "c" plus the pair. A secure field leaves the clipboard as
        // "before" and keeps its text and selection after the cut.
        QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(clipboard_gbk(), secure ? "before" : "c" + ah);
        QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        EXPECT_EQ(clipboard_gbk(), secure ? "before" : "c" + ah);
        EXPECT_EQ(std::string(field.Line().text().view()), secure ? "abc" + ah : "ab");
        EXPECT_EQ(field.Line().caret(), 2);
        EXPECT_EQ(field.Line().has_selection(), secure);
    }
}

TEST_F(EditWnd, PasteKeepsToTheLimitAndLeavesControlCharactersOut) {
    struct paste_case {
        const char* name;
        bool secure;
        std::string start;
        int max_length;
        QString clipboard;
        std::string text;
    };
    const paste_case cases[] = {
        {"a line's end is left out", false, "", 0, QStringLiteral("ab\r\n"), "ab"},
        {"in a secure field too", true, "x", 0, QStringLiteral("a\tb"), "xab"},
        {"cut to the room left", false, "abc", 5, QStringLiteral("xyz"), "abcxy"},
        {"at the limit nothing goes in", true, "abcd", 4, QStringLiteral("z"), "abcd"},
        {"a pair that does not fit the room is left out", false, "abc", 4, QStringLiteral("啊"),
         "abc"},
        {"pairs stay whole", false, "a", 4, QStringLiteral("啊中"), "a" + ah},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CEditWnd field;
        make(field, 0, c.secure);
        field.SetText(c.start);
        field.m_max_length = c.max_length;
        field.SetFocus();
        QGuiApplication::clipboard()->setText(c.clipboard);
        QTest::keyClick(field.GetQWidget(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(std::string(field.Line().text().view()), c.text);
        // After a paste the caret always stands at the end of the text.
        EXPECT_EQ(field.Line().caret(), static_cast<int>(c.text.size()));
    }
}

// ---- threads and secrets ----

TEST_F(EditWnd, TextFromAWorker) {
    CEditWnd field;
    make(field, 0, true);
    field.SetFocus();
    // SetText and GetText run on a worker thread. Afterwards the focused field's caret is back at
    // CaretXOf(0) for the empty text.
    ui_test::run_worker([&] {
        field.SetText("from a worker");
        std::string text;
        field.GetText(text);
        EXPECT_EQ(text, "from a worker");
        field.SetText("");
        field.GetText(text);
        EXPECT_EQ(text, "");
    });
    POINT at;
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, field.CaretXOf(0));
}

// Everything the process writes to its standard error and through Qt's messages, while alive.
class output_capture {
public:
    // fd 2 is duplicated, then pointed at the file. Closing the FILE leaves fd 2 holding the file
    // open. Qt messages go through message() into a static string and never reach the file; text()
    // appends them.
    explicit output_capture(const QString& file) : path_(file.toStdString()) {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* sink = std::fopen(path_.c_str(), "w");
        dup2(fileno(sink), 2);
        std::fclose(sink);
        previous_ = qInstallMessageHandler(&output_capture::message);
    }
    ~output_capture() { stop(); }
    std::string text() {
        stop();
        std::ifstream in(path_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str() + messages();
    }

private:
    static void message(QtMsgType, const QMessageLogContext&, const QString& text) {
        messages() += text.toStdString() + "\n";
    }
    static std::string& messages() {
        static std::string all;
        return all;
    }
    // saved_ = -1 marks the capture as stopped, so the destructor after text() does nothing.
    void stop() {
        if (saved_ >= 0) {
            qInstallMessageHandler(previous_);
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
    }
    std::string path_;
    int saved_ = -1;
    QtMessageHandler previous_ = nullptr;
};

TEST_F(EditWnd, ASecretTypedReachesNoOutput) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    output_capture capture(folder.filePath(QStringLiteral("output.txt")));
    {
        CEditWnd field;
        make(field, 0, true);
        field.m_max_length = 8;
        field.SetFocus();
        QWidget* w = field.GetQWidget();
        // The secure field refuses both the copy and the cut. The pasted "Xy9" is cut to the
        // 8-byte limit, giving "Zq7Kp2Xy". "Kp2X" catches output that spans the join between the
        // typed and pasted parts.
        QTest::keyClicks(w, QStringLiteral("Zq7Kp2"));
        QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_End);
        QGuiApplication::clipboard()->setText(QStringLiteral("Xy9"));
        QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
        std::string text;
        field.GetText(text);
        EXPECT_EQ(text, "Zq7Kp2Xy");
        EXPECT_NE(clipboard_gbk(), "Zq7Kp2");
        field.DestroyWindow();
    }
    const std::string output = capture.text();
    EXPECT_EQ(output.find("Zq7Kp2"), std::string::npos) << output;
    EXPECT_EQ(output.find("Kp2X"), std::string::npos) << output;
}

// The field made by its class's name, as the login dialog makes its four: a working field.
TEST_F(EditWnd, IsMadeByItsClassName) {
    // Creation by name works only if CEditWnd is registered for dynamic creation. Its direct base
    // must be CWnd.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CEditWnd"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CEditWnd)));
    EXPECT_EQ(made->GetRuntimeClass()->m_pBaseClass, RUNTIME_CLASS(CWnd));
    auto& field = static_cast<CEditWnd&>(*made);
    make(field);
    field.SetFocus();
    type(field.GetQWidget(), QStringLiteral("A7"));
    std::string text;
    field.GetText(text);
    EXPECT_EQ(text, "A7");
    field.DestroyWindow();
}

}  // namespace
