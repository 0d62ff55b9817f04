// The on-screen keyboard: its key orders, where it opens, what its clicks type into the field,
// its looks, and how it ends.

#include "qrx_client/controls/inputs/popup_key_board.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/app_activation.h"
#include "qrx_client/controls/inputs/edit_wnd.h"
#include "tests/controls/inputs/open_keyboards.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using controls_test::open_keyboards;

// Notes the presses that reach it.
class CPressLog : public CWnd {
public:
    // Counts left-button presses that reach this window. The outside-press test expects it to stay
    // 0 for the press that closes the keyboard and rise to 1 for the next press.
    int presses = 0;

protected:
    void OnLButtonDown(UINT, CPoint) { ++presses; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPressLog, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

std::string cells_of(const CPopupKeyBoard& keyboard) {
    // Yields Rows() × Columns() characters in cell order, with '_' for a cell that holds no
    // character. A full layout gives 39 characters and the digit layout 11.
    std::string cells;
    for (int c = 0; c < keyboard.Rows() * keyboard.Columns(); ++c) {
        cells.push_back(keyboard.CellChar(c) != '\0' ? keyboard.CellChar(c) : '_');
    }
    return cells;
}

class KeyBoard : public ::testing::Test {
protected:
    // The field gets secure mode with the full layout. The second child sits at y 160, below where
    // a full keyboard opened under the field ends: field bottom 46 plus keyboard height 102 gives
    // 148.
    void SetUp() override {
        ASSERT_TRUE(surface.CreateEx(0, "surface", WS_POPUP | WS_VISIBLE, CRect(100, 100, 600, 300),
                                     nullptr, 0));
        ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 20, 220, 46), &surface, 1));
        field.SetSecureMode(1, KB_FULL);
        // Off the keyboard's way, which opens under the field.
        ASSERT_TRUE(other.Create("", WS_CHILD | WS_VISIBLE, CRect(20, 160, 220, 186), &surface, 2));
        QApplication::setActiveWindow(surface.GetQWidget());
    }
    void TearDown() override {
        // Closes any keyboard a test left open, then the surface. Deferred work is flushed so
        // these windows are gone before the next test counts open keyboards.
        for (CPopupKeyBoard* keyboard : open_keyboards()) {
            keyboard->DestroyWindow();
        }
        surface.DestroyWindow();
        ui_test::flush_deferred();
    }

    // Opens a keyboard at the field's screen left and bottom, with the field as its field. With no
    // seed the order is unseeded, and the seed test expects such orders to differ.
    CPopupKeyBoard* open(int kind, std::optional<std::uint64_t> seed = std::nullopt) {
        CRect r;
        field.GetWindowRect(&r);
        return CPopupKeyBoard::Open(r.left, r.bottom, &field, kind, seed);
    }

    // Moves the mouse to the middle of a key and presses and releases it there.
    static void click_key(CPopupKeyBoard& keyboard, const CRect& key) {
        click_at(keyboard, QPoint((key.left + key.right) / 2, (key.top + key.bottom) / 2));
    }
    // Points are in keyboard client coordinates. The move is sent before QTest's press and
    // release, so the pointer arrives over the key first, as a real mouse does.
    static void click_at(CPopupKeyBoard& keyboard, QPoint at) {
        QWidget* w = keyboard.GetQWidget();
        QMouseEvent move(QEvent::MouseMove, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Returns the first cell holding c, or -1 when no cell does.
    static int cell_of(const CPopupKeyBoard& keyboard, char c) {
        for (int cell = 0; cell < keyboard.Rows() * keyboard.Columns(); ++cell) {
            if (keyboard.CellChar(cell) == c) {
                return cell;
            }
        }
        return -1;
    }
    // Serves the event loop before reading, so every key a click posted has been handled by the
    // field.
    std::string text() {
        ui_test::serve_for(20);  // the keys are posted
        std::string t;
        field.GetText(t);
        return t;
    }

    CWnd surface;
    CEditWnd field;
    CPressLog other;
};

// Checks twenty seeds. On the 13×3 layout, cells 0–9 hold the digits and cells 13–38 the 26
// letters, each exactly once, which sorting proves. The digit layout's 11 cells end in one empty
// cell.
TEST_F(KeyBoard, EveryOpeningPlacesEachDigitAndLetterOnce) {
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        CPopupKeyBoard* full = open(KB_FULL, seed);
        ASSERT_NE(full, nullptr);
        ASSERT_EQ(full->Columns(), 13);
        ASSERT_EQ(full->Rows(), 3);
        const std::string cells = cells_of(*full);
        std::string digits = cells.substr(0, 10);
        std::string letters = cells.substr(13);
        std::sort(digits.begin(), digits.end());
        std::sort(letters.begin(), letters.end());
        EXPECT_EQ(digits, "0123456789");
        EXPECT_EQ(letters, "abcdefghijklmnopqrstuvwxyz");
        EXPECT_EQ(cells.substr(10, 3), "___");  // backspace and the caps key
        full->DestroyWindow();

        CPopupKeyBoard* digits_only = open(KB_DIGITS, seed);
        ASSERT_NE(digits_only, nullptr);
        ASSERT_EQ(digits_only->Columns(), 11);
        ASSERT_EQ(digits_only->Rows(), 1);
        std::string only = cells_of(*digits_only);
        EXPECT_EQ(only.back(), '_');
        only.pop_back();
        std::sort(only.begin(), only.end());
        EXPECT_EQ(only, "0123456789");
        digits_only->DestroyWindow();
    }
}

// Seed 42 twice gives a single order and seed 43 an order outside it. Three unseeded openings must
// give three distinct orders.
TEST_F(KeyBoard, EqualSeedsGiveEqualOrdersAndUnseededOpeningsDiffer) {
    std::set<std::string> orders;
    for (int i = 0; i < 2; ++i) {
        CPopupKeyBoard* keyboard = open(KB_FULL, 42);
        orders.insert(cells_of(*keyboard));
        keyboard->DestroyWindow();
    }
    EXPECT_EQ(orders.size(), 1u);
    CPopupKeyBoard* other_seed = open(KB_FULL, 43);
    EXPECT_EQ(orders.count(cells_of(*other_seed)), 0u);
    other_seed->DestroyWindow();

    orders.clear();
    for (int i = 0; i < 3; ++i) {
        CPopupKeyBoard* keyboard = open(KB_FULL);
        orders.insert(cells_of(*keyboard));
        keyboard->DestroyWindow();
    }
    EXPECT_EQ(orders.size(), 3u);
}

// Place is checked as a pure function on a 402×102 keyboard under a 26-pixel field. Past the right
// edge the left becomes screen right minus width (1024 − 402 = 622). Past the bottom it goes above
// the field (700 − 26 − 102 = 572). A keyboard wider than its screen keeps its left on the
// screen's left.
TEST_F(KeyBoard, PlacementKeepsItOnTheFieldsScreen) {
    struct place_case {
        const char* name;
        CPoint wanted;
        CRect screen;
        CRect placed;
    };
    const CSize size(402, 102);
    const int field_height = 26;
    // In the second-screen case both axes move: 1900 + 402 passes 2048, so the left is 1646, and
    // 500 + 102 passes 600, so the top is 372. A bottom of exactly 768 (666 + 102) counts as
    // fitting.
    const place_case cases[] = {
        {"fits under the field", {100, 200}, {0, 0, 1024, 768}, {100, 200, 502, 302}},
        {"past the right edge: moved left", {800, 200}, {0, 0, 1024, 768}, {622, 200, 1024, 302}},
        {"past the bottom: above the field", {100, 700}, {0, 0, 1024, 768}, {100, 572, 502, 674}},
        {"both", {900, 700}, {0, 0, 1024, 768}, {622, 572, 1024, 674}},
        {"wider than the screen: its left edge shows",
         {100, 10},
         {0, 0, 300, 768},
         {0, 10, 402, 112}},
        {"a second screen to the right", {1900, 500}, {1024, 0, 2048, 600}, {1646, 372, 2048, 474}},
        {"a screen left of the first", {-300, 100}, {-1280, 0, 0, 1024}, {-402, 100, 0, 202}},
        {"exactly at the bottom edge stays", {100, 666}, {0, 0, 1024, 768}, {100, 666, 502, 768}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPopupKeyBoard::Place(c.wanted, size, field_height, c.screen), c.placed);
    }
}

// The full keyboard has a 12-pixel margin and 13 columns of 26 pixels ending at x 350, where the
// OK key starts. Cell 38 is row 2, column 12 (2 × 13 + 12), so its left is 12 + 12 × 26 = 324.
// Cell 39 is past the last cell and its rectangle is empty.
TEST_F(KeyBoard, OpensWithItsLayoutsSizeUnderTheField) {
    CPopupKeyBoard* full = open(KB_FULL, 1);
    CRect field_rect;
    field.GetWindowRect(&field_rect);
    CRect r;
    full->GetWindowRect(&r);
    EXPECT_EQ(r, CRect(field_rect.left, field_rect.bottom, field_rect.left + 402,
                       field_rect.bottom + 102));
    EXPECT_EQ(full->OkKeyRect(), CRect(350, 12, 393, 90));
    EXPECT_EQ(full->CellRect(0), CRect(12, 12, 38, 38));
    // Cells 11 and 12 report one 52-pixel rectangle, so a single key spans both.
    EXPECT_EQ(full->CellRect(11), CRect(298, 12, 350, 38));
    EXPECT_EQ(full->CellRect(12), full->CellRect(11));
    EXPECT_EQ(full->CellRect(38), CRect(324, 64, 350, 90));
    EXPECT_TRUE(full->CellRect(39).IsRectEmpty());
    full->DestroyWindow();

    // The digit layout is one row, 12 + 26 + 12 = 50 high. Its OK key starts at x 298, the end of
    // 11 cells after the margin.
    CPopupKeyBoard* digits = open(KB_DIGITS, 1);
    digits->GetWindowRect(&r);
    EXPECT_EQ(r.Width(), 372);
    EXPECT_EQ(r.Height(), 50);
    EXPECT_EQ(digits->OkKeyRect(), CRect(298, 12, 350, 38));
    digits->DestroyWindow();
}

// Focus goes to the other window first, and the last check proves it stays there while keys still
// reach the field. The text is read after each step: 7 and q, backspace, caps on with q, caps off,
// then z.
TEST_F(KeyBoard, ClicksTypeIntoTheField) {
    other.SetFocus();
    CPopupKeyBoard* keyboard = open(KB_FULL);
    ASSERT_NE(keyboard, nullptr);
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, '7')));
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, 'q')));
    EXPECT_EQ(text(), "7q");
    click_key(*keyboard, keyboard->CellRect(CPopupKeyBoard::backspace_cell));
    EXPECT_EQ(text(), "7");
    // The test expects a click on the rectangle of caps_cell + 1 to reach the caps key, as a click
    // on caps_cell does.
    click_key(*keyboard, keyboard->CellRect(CPopupKeyBoard::caps_cell + 1));
    EXPECT_TRUE(keyboard->CapsOn());
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, 'q')));
    EXPECT_EQ(text(), "7Q");
    click_key(*keyboard, keyboard->CellRect(CPopupKeyBoard::caps_cell));
    EXPECT_FALSE(keyboard->CapsOn());
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, 'z')));
    EXPECT_EQ(text(), "7Qz");
    EXPECT_EQ(CWnd::GetFocus(), &other) << "the keyboard never takes the focus";

    // The margin is no key; the keyboard stays.
    click_at(*keyboard, QPoint(4, 4));
    EXPECT_EQ(keyboard->HotKey(), CPopupKeyBoard::no_key);
    EXPECT_EQ(text(), "7Qz");
    EXPECT_EQ(open_keyboards().size(), 1u);

    // The close caused by the OK key is checked only after deferred work is flushed.
    click_key(*keyboard, keyboard->OkKeyRect());
    ui_test::flush_deferred();
    EXPECT_TRUE(open_keyboards().empty());
}

// With the field's limit at 2, the third digit types nothing.
TEST_F(KeyBoard, AFieldFullOfBytesTakesNoMoreFromTheKeyboard) {
    field.m_max_length = 2;
    CPopupKeyBoard* keyboard = open(KB_DIGITS);
    for (const char digit : {'1', '2', '3'}) {
        click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, digit)));
    }
    EXPECT_EQ(text(), "12");
}

// A press on another window closes the keyboard and is swallowed, so the press count stays 0; the
// closing is awaited for up to 2000 ms. The next press, with no keyboard open, is counted.
TEST_F(KeyBoard, APressOutsideClosesItAndGoesNoFurther) {
    CPopupKeyBoard* keyboard = open(KB_FULL);
    ASSERT_NE(keyboard, nullptr);
    QTest::mouseClick(other.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ui_test::serve_until([] { return open_keyboards().empty(); }, 2000);
    EXPECT_TRUE(open_keyboards().empty());
    EXPECT_EQ(other.presses, 0);
    QTest::mouseClick(other.GetQWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(other.presses, 1);
}

// Turning the program active keeps the keyboard, and turning it inactive closes it once deferred
// work is flushed. A second keyboard goes when the surface, parent of its field, is destroyed.
TEST_F(KeyBoard, EndsWhenTheProgramIsNoLongerActiveAndWithItsOwner) {
    ASSERT_NE(open(KB_FULL), nullptr);
    SendActivateApp(TRUE);
    EXPECT_EQ(open_keyboards().size(), 1u);
    SendActivateApp(FALSE);
    ui_test::flush_deferred();
    EXPECT_TRUE(open_keyboards().empty());

    ASSERT_NE(open(KB_FULL), nullptr);
    surface.DestroyWindow();  // takes the field and the keyboard it owns along
    ui_test::flush_deferred();
    EXPECT_TRUE(open_keyboards().empty());
}

// For a field that has no window, Open returns null and leaves no keyboard behind.
TEST_F(KeyBoard, NothingIsLeftWhenItsWindowCannotBeMade) {
    CEditWnd windowless;
    EXPECT_EQ(CPopupKeyBoard::Open(0, 0, &windowless, KB_FULL), nullptr);
    EXPECT_TRUE(open_keyboards().empty());
}

// What the keyboard sent, each post still handed on to the window layer.
std::vector<std::pair<HWND, UINT>> keyboard_posts;

// Stands in for post_key during one test. It logs each post's target and message, then forwards
// the post so the field still gets the key.
BOOL record_post(HWND field, UINT message, WPARAM w, LPARAM l) {
    keyboard_posts.emplace_back(field, message);
    return ui::PostMessage(field, message, w, l);
}

// The restore object's destructor puts the normal poster back, even when an ASSERT returns early.
// While the field lives, one digit posts exactly WM_KEYDOWN then WM_CHAR. After the field is
// destroyed, a digit and a backspace add no posts.
TEST_F(KeyBoard, NoKeyReachesAFieldThatIsGone) {
    keyboard_posts.clear();
    const auto normal_post = CPopupKeyBoard::post_key;
    CPopupKeyBoard::post_key = &record_post;
    struct restore {
        CPopupKeyBoard::key_poster post;
        ~restore() { CPopupKeyBoard::post_key = post; }
    } restore_post{normal_post};

    CPopupKeyBoard* keyboard = open(KB_DIGITS);
    ASSERT_NE(keyboard, nullptr);
    const HWND field_handle = field.GetSafeHwnd();
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, '5')));
    const std::vector<std::pair<HWND, UINT>> typed{{field_handle, WM_KEYDOWN},
                                                   {field_handle, WM_CHAR}};
    ASSERT_EQ(keyboard_posts, typed);  // the watch sees the keys while the field lives

    field.DestroyWindow();
    ASSERT_EQ(open_keyboards().size(), 1u);
    click_key(*keyboard, keyboard->CellRect(cell_of(*keyboard, '6')));
    click_key(*keyboard, keyboard->CellRect(CPopupKeyBoard::backspace_cell));
    EXPECT_EQ(keyboard_posts, typed);
}

// Samples 4 pixels in from the key's top-left corner, clear of its edges, and masks the colour for
// comparison.
QRgb rgb_at(const QImage& image, const CRect& key) {
    return image.pixel(key.left + 4, key.top + 4) & RGB_MASK;
}

// Follows the key m through plain, hot, pressed, and pressed with the pointer moved away. The hot
// face must match the margin colour at (1, 1), while a neighbouring key keeps the plain face.
TEST_F(KeyBoard, KeysLookHotAndPressed) {
    CPopupKeyBoard* keyboard = open(KB_FULL, 7);
    QWidget* w = keyboard->GetQWidget();
    const CRect key = keyboard->CellRect(cell_of(*keyboard, 'm'));
    const CRect neighbour = keyboard->CellRect(cell_of(*keyboard, '3'));
    const auto image = [w] { return w->grab().toImage(); };
    EXPECT_EQ(rgb_at(image(), key), qRgb(252, 254, 255) & RGB_MASK);
    EXPECT_EQ(image().pixel(1, 1) & RGB_MASK, qRgb(242, 242, 242) & RGB_MASK);

    const QPoint middle((key.left + key.right) / 2, (key.top + key.bottom) / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(middle), w->mapToGlobal(QPointF(middle)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_EQ(keyboard->HotKey(), cell_of(*keyboard, 'm'));
    EXPECT_EQ(rgb_at(image(), key), qRgb(242, 242, 242) & RGB_MASK);
    EXPECT_EQ(rgb_at(image(), neighbour), qRgb(252, 254, 255) & RGB_MASK);

    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, middle);
    EXPECT_EQ(keyboard->PressedKey(), cell_of(*keyboard, 'm'));
    const QImage pressed = image();
    EXPECT_EQ(rgb_at(pressed, key), qRgb(242, 242, 242) & RGB_MASK);
    // Sunken: the top-left edge in the shadow colour.
    EXPECT_NE(pressed.pixel(key.left, key.top) & RGB_MASK, qRgb(242, 242, 242) & RGB_MASK);

    // Pressed while the mouse moved off to the margin: the pressed, not hot, look.
    QMouseEvent away(QEvent::MouseMove, QPointF(4, 4), w->mapToGlobal(QPointF(4, 4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // This move reports the left button as held, so the pointer leaves the key mid-press.
    QApplication::sendEvent(w, &away);
    EXPECT_EQ(keyboard->HotKey(), CPopupKeyBoard::no_key);
    EXPECT_EQ(rgb_at(image(), key), qRgb(254, 254, 254) & RGB_MASK);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
    EXPECT_EQ(keyboard->PressedKey(), CPopupKeyBoard::no_key);
    EXPECT_EQ(rgb_at(image(), key), qRgb(252, 254, 255) & RGB_MASK);
}

// tip_at sends a tooltip event 5 pixels inside a key and returns the shown tip, or an empty string
// when none shows, so a missing tip fails the comparison. The tip is hidden at the end.
TEST_F(KeyBoard, TipsNameTheSpecialKeys) {
    CPopupKeyBoard* keyboard = open(KB_FULL, 3);
    QWidget* w = keyboard->GetQWidget();
    const auto tip_at = [w](const CRect& key) {
        const QPoint at(key.left + 5, key.top + 5);
        QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
        QApplication::sendEvent(w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tip_at(keyboard->OkKeyRect()), QStringLiteral("确定"));
    EXPECT_EQ(tip_at(keyboard->CellRect(CPopupKeyBoard::caps_cell)), QStringLiteral("大小写转换"));
    EXPECT_EQ(tip_at(keyboard->CellRect(CPopupKeyBoard::backspace_cell)), QStringLiteral("退格"));
    QToolTip::hideText();
}

}  // namespace
