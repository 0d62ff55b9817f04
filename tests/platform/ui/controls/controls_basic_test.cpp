// Buttons, statics, edits, combo and list boxes, scroll bars, spin buttons, date pickers and
// tooltips: simulated input against the notifications in the parent's handler map.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/window_dc.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/range_controls.h"
#include "platform/ui/controls/static_ctrl.h"
#include "platform/ui/controls/tool_tip_ctrl.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/desktop/message_beep.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using log_t = std::vector<std::string>;

// Each id ties a control to the parent's handler map below. Ids with no entry there (kRadioB,
// kRadioC, kOwner, kDigits, kScroll as a scroll-bar id aside from WM_HSCROLL) produce nothing in
// the log, which is why some clicks below are missing from the expected lists.
constexpr UINT kButton = 100, kCheck = 101, kRadioA = 102, kRadioB = 103, kRadioC = 104,
               kEdit = 110, kStatic = 111, kCombo = 112, kList = 113, kScroll = 114, kSpin = 115,
               kDate = 116, kOwner = 117, kDigits = 118;

// The parent: its handler map logs what its controls report.
class CParent : public CWnd {
public:
    // Every handler appends one line in the order the notifications arrive. The tests compare the
    // whole vector, so both order and count matter, and tests clear it between phases.
    log_t log;

protected:
    void OnButton() { log.push_back("BN_CLICKED button"); }
    void OnCheck() { log.push_back("BN_CLICKED check"); }
    void OnRadioA() { log.push_back("BN_CLICKED radio a"); }
    void OnEditChange() { log.push_back("EN_CHANGE"); }
    void OnEditKillFocus() { log.push_back("EN_KILLFOCUS"); }
    void OnStatic() { log.push_back("STN_CLICKED"); }
    void OnComboSel() { log.push_back("CBN_SELCHANGE"); }
    void OnComboDrop() { log.push_back("CBN_DROPDOWN"); }
    void OnListSel() { log.push_back("LBN_SELCHANGE"); }
    // Logs the scroll code, the position and whether a bar was passed. With the Win32 codes,
    // "WM_HSCROLL 1 0 bar" is a line step, where the position is 0 because it only carries meaning
    // for thumb codes.
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
        log.push_back("WM_HSCROLL " + std::to_string(code) + " " + std::to_string(pos) +
                      (bar ? " bar" : ""));
    }
    // Serves the spin button: "WM_VSCROLL 4 5" is the thumb-position code (4) with the new
    // position 5.
    void OnVScroll(UINT code, UINT pos, CScrollBar*) {
        log.push_back("WM_VSCROLL " + std::to_string(code) + " " + std::to_string(pos));
    }
    // Logs the position before the change and the asked delta. A nonzero result refuses the
    // change, so with refuse_spin set the spin stays where it was.
    void OnSpinDelta(NMHDR* header, LRESULT* result) {
        auto* nm = reinterpret_cast<NMUPDOWN*>(header);
        log.push_back("UDN_DELTAPOS " + std::to_string(nm->iPos) + " " +
                      std::to_string(nm->iDelta));
        *result = refuse_spin ? 1 : 0;
    }
    void OnDateChange(NMHDR*, LRESULT*) { log.push_back("DTN_DATETIMECHANGE"); }
    // Logs 1 when the window becomes enabled and 0 when it becomes disabled. The enabled-state
    // test filters the log for these lines.
    LRESULT OnEnable(WPARAM enabled, LPARAM) {
        log.push_back("WM_ENABLE " + std::to_string(enabled));
        return 0;
    }

    DECLARE_MESSAGE_MAP()

public:
    // Read by OnSpinDelta at each UDN_DELTAPOS; the spin test sets it midway to check that a
    // refusal keeps the position.
    bool refuse_spin = false;
};

// ON_WM_HSCROLL and ON_WM_VSCROLL carry no id, so they catch scroll messages from every child; the
// scroll bar and the spin button share them.
BEGIN_MESSAGE_MAP(CParent, CWnd)
ON_BN_CLICKED(kButton, &CParent::OnButton)
ON_BN_CLICKED(kCheck, &CParent::OnCheck)
ON_BN_CLICKED(kRadioA, &CParent::OnRadioA)
ON_EN_CHANGE(kEdit, &CParent::OnEditChange)
ON_EN_KILLFOCUS(kEdit, &CParent::OnEditKillFocus)
ON_STN_CLICKED(kStatic, &CParent::OnStatic)
ON_CBN_SELCHANGE(kCombo, &CParent::OnComboSel)
ON_CBN_DROPDOWN(kCombo, &CParent::OnComboDrop)
ON_LBN_SELCHANGE(kList, &CParent::OnListSel)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_NOTIFY(UDN_DELTAPOS, kSpin, &CParent::OnSpinDelta)
ON_NOTIFY(DTN_DATETIMECHANGE, kDate, &CParent::OnDateChange)
ON_MESSAGE(WM_ENABLE, &CParent::OnEnable)
END_MESSAGE_MAP()

// Records the item state of every DrawItem call.
class COwnerButton : public CButton {
public:
    std::vector<UINT> states;
    // The ASSERT_NE returns from DrawItem on a null DC before the state is recorded, so the test's
    // one-call size check then fails too.
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        ASSERT_NE(dis->hDC, nullptr);
        states.push_back(dis->itemState);
    }
};

// Lets only digits through: the filter of a subclassed edit.
class CDigitEdit : public CEdit {
protected:
    // Only digits reach Default, the edit's own handling; any other character is swallowed, so
    // typing "1a2.b3" leaves "123".
    void OnChar(UINT c, UINT, UINT) {
        if (c >= '0' && c <= '9') {
            Default();
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDigitEdit, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

class CMeasuredCombo : public CComboBox {
public:
    std::vector<UINT> drawn;
    // Every item is measured as 31 high; the test expects this to be asked once and then reported
    // by GetItemHeight(0) and the view's row size.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 31; }
    // Records which item each paint asked for, so the test can check that the field shows the
    // selected item.
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }
};

// Paints its whole field itself; its list items stay owner-drawn.
class CSelfPaintedCombo : public CComboBox {
public:
    std::vector<UINT> drawn;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(dis->itemID); }

protected:
    // Fills the whole client rectangle, arrow area included, with one green. The test reads pixels
    // at the corners and over the arrow to see that nothing else paints over it.
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 200, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfPaintedCombo, CComboBox)
ON_WM_PAINT()
END_MESSAGE_MAP()

class ControlsBasic : public ::testing::Test {
protected:
    // Makes the parent the active window, since focus changes and key clicks in the tests rely on
    // it.
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 400), nullptr, 0));
        QApplication::setActiveWindow(parent.GetQWidget());
    }
    // Destroying the parent takes its children down; flush_deferred then runs whatever that queued
    // before the next test starts.
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    // Every control becomes a visible tab-stop child of the parent; the extra style bits are ORed
    // onto these.
    template <class C>
    void make(C& control, UINT id, DWORD style, CRect r, const std::string& text = "") {
        ASSERT_TRUE(
            control.CreateEx(0, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r, &parent, id));
    }
    CParent parent;
};

TEST_F(ControlsBasic, ButtonClicksReachTheParentAndAutoButtonsChangeState) {
    CButton push, check, a, b, c;
    make(push, kButton, BS_PUSHBUTTON, CRect(0, 0, 80, 24), "OK");
    make(check, kCheck, BS_AUTOCHECKBOX, CRect(0, 30, 80, 54), "check");
    make(a, kRadioA, BS_AUTORADIOBUTTON | WS_GROUP, CRect(0, 60, 80, 84), "a");
    make(b, kRadioB, BS_AUTORADIOBUTTON, CRect(0, 90, 80, 114), "b");
    // WS_GROUP on c starts a new group, so checking a later does not uncheck c.
    make(c, kRadioC, BS_AUTORADIOBUTTON | WS_GROUP, CRect(0, 120, 80, 144), "c");  // next group

    QTest::mouseClick(push.GetQWidget(), Qt::LeftButton);
    // The click lands near the left edge rather than the centre; each click toggles the auto check
    // box.
    QTest::mouseClick(check.GetQWidget(), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    QTest::mouseClick(check.GetQWidget(), Qt::LeftButton, {}, QPoint(6, 12));
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);

    // c and b are checked first so the click on a must clear b (its group) and leave c (the next
    // group).
    c.SetCheck(BST_CHECKED);
    b.SetCheck(BST_CHECKED);
    QTest::mouseClick(a.GetQWidget(), Qt::LeftButton, {}, QPoint(6, 12));
    QTest::mouseClick(a.GetQWidget(), Qt::LeftButton, {},
                      QPoint(6, 12));  // clicking a checked radio keeps it checked
    EXPECT_EQ(a.GetCheck(), BST_CHECKED);
    EXPECT_EQ(b.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(c.GetCheck(), BST_CHECKED) << "another group";

    // Radios b and c have no map entries, and the second click on a is logged although it changes
    // nothing.
    EXPECT_EQ(parent.log, (log_t{"BN_CLICKED button", "BN_CLICKED check", "BN_CLICKED check",
                                 "BN_CLICKED radio a", "BN_CLICKED radio a"}));
}

TEST_F(ControlsBasic, OwnerDrawnButtonGetsItsStates) {
    COwnerButton owner;
    make(owner, kOwner, BS_PUSHBUTTON, CRect(0, 0, 80, 24));
    owner.SetButtonStyle(BS_OWNERDRAW);  // added after creation, as subclassing code does
    QWidget* w = owner.GetQWidget();
    // The cast relies on the button's widget being a Qt button, so setDown can simulate a press
    // without a mouse.
    auto* button = static_cast<QAbstractButton*>(w);

    struct row {
        const char* what;
        bool down, enabled, focus;
        UINT state;
    };
    // Each row gives the expected itemState for a mix of pressed, enabled and focused; all five
    // are distinct, so one wrong bit shows in the row named.
    const row rows[] = {
        {"idle", false, true, false, 0},
        {"pressed", true, true, false, ODS_SELECTED},
        {"focused", false, true, true, ODS_FOCUS},
        {"pressed with focus", true, true, true, ODS_SELECTED | ODS_FOCUS},
        {"disabled", false, false, false, ODS_DISABLED},
    };
    for (const row& r : rows) {
        // Enabled state, press and focus are all set before the grab, since DrawItem reads them at
        // paint time.
        owner.EnableWindow(r.enabled);
        button->setDown(r.down);
        if (r.focus) {
            owner.SetFocus();
        } else {
            // Focusing the parent takes focus off the button for rows that expect no ODS_FOCUS.
            parent.SetFocus();
        }
        owner.states.clear();
        // grab paints the widget once, and that paint must make exactly one DrawItem call.
        w->grab();
        ASSERT_EQ(owner.states.size(), 1u) << r.what;
        EXPECT_EQ(owner.states[0], r.state) << r.what;
    }
}

TEST_F(ControlsBasic, EditTypingFilterSelectionAndLimit) {
    CEdit edit;
    CDigitEdit digits;
    CButton other;
    make(edit, kEdit, 0, CRect(0, 0, 120, 24));
    make(digits, kDigits, 0, CRect(0, 30, 120, 54));
    make(other, kButton, BS_PUSHBUTTON, CRect(0, 60, 80, 84));

    edit.SetFocus();
    QTest::keyClicks(edit.GetQWidget(), "ab");
    other.SetFocus();
    // One EN_CHANGE per typed character, then EN_KILLFOCUS when focus moves to the other button.
    EXPECT_EQ(parent.log, (log_t{"EN_CHANGE", "EN_CHANGE", "EN_KILLFOCUS"}));
    parent.log.clear();
    edit.SetWindowText("xyz");
    EXPECT_EQ(parent.log, (log_t{"EN_CHANGE"})) << "a set text changes it too";

    digits.SetFocus();
    QTest::keyClicks(digits.GetQWidget(), "1a2.b3");
    EXPECT_EQ(digits.GetWindowText(), "123");

    // Positions count GBK bytes: the Chinese character takes two.
    edit.SetWindowText("\xD6\xD0x");
    // Offsets 2 to 3 cover the "x" after the two-byte character.
    edit.SetSel(2, 3);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(static_cast<QLineEdit*>(edit.GetQWidget())->selectedText(), QStringLiteral("x"));
    // ReplaceSel swaps the selected "x" for "yz", leaving the first two bytes untouched.
    edit.ReplaceSel("yz");
    EXPECT_EQ(edit.GetWindowText(), "\xD6\xD0yz");

    edit.SetWindowText("");
    // The text is emptied first so the limit of 3 counts from nothing; of the six typed keys only
    // three go in.
    edit.SetLimitText(3);
    edit.SetFocus();
    QTest::keyClicks(edit.GetQWidget(), "abcdef");
    EXPECT_EQ(edit.GetWindowText(), "abc");
    EXPECT_EQ(edit.GetLimitText(), 3u);
}

TEST_F(ControlsBasic, NumberStyleEditTakesTypedDigitsOnlyAndBeepsForTheRest) {
    CEdit edit;
    make(edit, kEdit, ES_NUMBER, CRect(0, 0, 120, 24));
    int beeps = 0;
    // The hook counts beeps instead of sounding them; it is put back at once after typing so later
    // code hears real beeps.
    const message_beep_hook previous = set_message_beep_hook([&beeps](UINT) { ++beeps; });
    edit.SetFocus();
    QTest::keyClicks(edit.GetQWidget(), "8a0-8 0");
    set_message_beep_hook(previous);
    // Of the seven keys "8a0-8 0", the four digits go in and "a", "-" and the space each beep,
    // giving 3.
    EXPECT_EQ(edit.GetWindowText(), "8080");
    EXPECT_EQ(beeps, 3);
    // Editing keys still work, and a set text goes in as it is.
    QTest::keyClick(edit.GetQWidget(), Qt::Key_Backspace);
    EXPECT_EQ(edit.GetWindowText(), "808");
    edit.SetWindowText("x1");
    EXPECT_EQ(edit.GetWindowText(), "x1");
}

// A paste or an inserted text longer than the room left goes in as far as it fits, in whole
// characters; a set text is not cut, and the user can still delete from a text over the limit.
TEST_F(ControlsBasic, EditInsertsAsMuchOfALongPasteAsFits) {
    CEdit edit;
    make(edit, kEdit, 0, CRect(0, 0, 120, 24));
    auto* line = static_cast<QLineEdit*>(edit.GetQWidget());
    edit.SetFocus();
    // One paste case: starting text, selection offsets in bytes, byte limit (0 for none), the GBK
    // bytes pasted and the text expected afterwards.
    struct row {
        const char* before;
        int sel_start, sel_end;
        UINT limit;
        const char* pasted;
        const char* after;
    };
    // For "xy" with the caret at 1 and limit 4, two bytes are free, so "ab" goes in at the caret:
    // "xaby". For "abcd" with 1 to 3 selected, removing "bc" frees two bytes, one two-byte
    // character. "\x64" is the "d", written in hex so it is not read as part of the escape before
    // it.
    const row rows[] = {
        {"x", 1, 1, 4, "abcdef", "xabc"},
        {"xy", 1, 1, 4, "abcdef", "xaby"},                       // at the caret
        {"a", 1, 1, 4, "\xD6\xD0\xCE\xC4", "a\xD6\xD0"},         // no half character
        {"abcd", 1, 3, 4, "\xD6\xD0\xCE\xC4", "a\xD6\xD0\x64"},  // the selection's room
        {"abcd", 4, 4, 4, "e", "abcd"},                          // full: nothing goes in
        {"ab", 2, 2, 0, "cdef", "abcdef"},                       // no limit
    };
    for (const row& r : rows) {
        // The limit is cleared before the text is set and the row's limit applied after, so each
        // row starts from exactly its own text.
        edit.SetLimitText(0);
        edit.SetWindowText(r.before);
        edit.SetLimitText(r.limit);
        edit.SetSel(r.sel_start, r.sel_end);
        // The clipboard takes the GBK text converted for Qt, and paste goes through the widget's
        // own path.
        QApplication::clipboard()->setText(gbk_to_qstring(r.pasted));
        line->paste();
        EXPECT_EQ(edit.GetWindowText(), r.after) << r.before << " + " << r.pasted;

        edit.SetLimitText(0);
        edit.SetWindowText(r.before);
        edit.SetLimitText(r.limit);
        edit.SetSel(r.sel_start, r.sel_end);
        // The same row is replayed through ReplaceSel, which must cut to the same result as the
        // paste.
        edit.ReplaceSel(r.pasted);
        EXPECT_EQ(edit.GetWindowText(), r.after) << "ReplaceSel " << r.before << " + " << r.pasted;
    }

    // The text set here is twice the limit; a backspace may shorten it, but at 5 bytes against 3 a
    // typed "g" still finds no room.
    edit.SetLimitText(3);
    edit.SetWindowText("abcdef");
    EXPECT_EQ(edit.GetWindowText(), "abcdef") << "a set text is not cut";
    line->end(false);
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_EQ(edit.GetWindowText(), "abcde");
    QTest::keyClicks(line, "g");
    EXPECT_EQ(edit.GetWindowText(), "abcde") << "still over the limit: typing adds nothing";
}

TEST_F(ControlsBasic, StaticNotifiesClicksOnlyWithNotifyStyle) {
    CStatic quiet, notify;
    make(quiet, kStatic, 0, CRect(0, 0, 80, 20), "quiet");
    // Both statics share one id, so a logged STN_CLICKED can only come from the one with
    // SS_NOTIFY.
    make(notify, kStatic + 0, SS_NOTIFY, CRect(0, 30, 80, 50), "notify");
    QTest::mouseClick(quiet.GetQWidget(), Qt::LeftButton);
    EXPECT_TRUE(parent.log.empty());
    QTest::mouseClick(notify.GetQWidget(), Qt::LeftButton);
    EXPECT_EQ(parent.log, (log_t{"STN_CLICKED"}));
    EXPECT_EQ(notify.GetWindowText(), "notify");
}

// Without SS_NOPREFIX "a&b" shows "ab" with the b underlined; with it, the text as it stands.
TEST_F(ControlsBasic, StaticShowsAmpersandsWithNoPrefixStyle) {
    CStatic plain, doubled, noprefix;
    make(plain, kStatic, 0, CRect(0, 0, 80, 20), "a&b");
    make(doubled, kStatic + 0, 0, CRect(0, 30, 80, 50), "a&&b");
    make(noprefix, kStatic + 0, SS_NOPREFIX, CRect(0, 60, 80, 80), "a&b");
    // Rendered images are compared rather than text: "a&&b" shows one literal ampersand, which is
    // what SS_NOPREFIX must show for "a&b".
    const QImage shown_plain = plain.GetQWidget()->grab().toImage();
    const QImage shown_doubled = doubled.GetQWidget()->grab().toImage();
    const QImage shown_noprefix = noprefix.GetQWidget()->grab().toImage();
    EXPECT_EQ(shown_noprefix, shown_doubled);
    EXPECT_NE(shown_noprefix, shown_plain);
    EXPECT_EQ(noprefix.GetWindowText(), "a&b");
}

// With CBS_SORT, AddString returns the sorted index: "pear" goes to 0, "apple" to 0 ahead of it,
// and "Banana" to 1 between them. That ordering is case-insensitive, leaving "pear" at index 2.
TEST_F(ControlsBasic, ComboSelectionByUserNotifiesAndCallsDoNot) {
    CComboBox combo;
    make(combo, kCombo, CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 120, 24));
    EXPECT_EQ(combo.AddString("pear"), 0);
    EXPECT_EQ(combo.AddString("apple"), 0);
    EXPECT_EQ(combo.AddString("Banana"), 1);
    // Item data is set on index 2, "pear"; it stays with that item through the later checks.
    combo.SetItemData(2, 77);
    // A selection made by a call sends no CBN_SELCHANGE, unlike the Down key below.
    EXPECT_EQ(combo.SetCurSel(0), 0);
    EXPECT_TRUE(parent.log.empty());
    EXPECT_EQ(combo.GetWindowText(), "apple");

    combo.SetFocus();
    QTest::keyClick(combo.GetQWidget(), Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(parent.log, (log_t{"CBN_SELCHANGE"}));

    std::string text;
    combo.GetLBText(2, text);
    EXPECT_EQ(text, "pear");
    EXPECT_EQ(combo.GetItemData(2), 77u);
    // The search from -1 starts at the beginning and ignores case, finding "Banana" at 1.
    EXPECT_EQ(combo.FindStringExact(-1, "BANANA"), 1);
    // DeleteString returns the count left, 2.
    EXPECT_EQ(combo.DeleteString(0), 2);
    EXPECT_EQ(combo.GetCount(), 2);

    parent.log.clear();
    EXPECT_FALSE(combo.GetDroppedState());
    // Opening the list by call sends CBN_DROPDOWN once; closing it sends nothing the log records.
    combo.ShowDropDown(TRUE);
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(parent.log, (log_t{"CBN_DROPDOWN"}));
}

// A button-down the program posts or sends acts as a click on a drop-down list; one that a
// real click brings is left to the control, so the list opens once.
TEST_F(ControlsBasic, ComboButtonDownFromTheProgramOrTheMouseDropsTheListOnce) {
    struct row {
        const char* how;
        DWORD kind;
        bool posted;
        bool dropped;
    };
    // An edit combo does not open its list on a button-down, so its row expects no drop.
    for (const row& r : {row{"posted to a list", CBS_DROPDOWNLIST, true, true},
                         row{"sent to a list", CBS_DROPDOWNLIST, false, true},
                         row{"posted to an edit combo", CBS_DROPDOWN, true, false}}) {
        SCOPED_TRACE(r.how);
        CComboBox combo;
        make(combo, kCombo, r.kind, CRect(0, 0, 120, 24));
        combo.AddString("one");
        if (r.posted) {
            // A posted message arrives only when events are served; the wait gives up after 500
            // for the row that never drops, and the outcome is checked below either way.
            combo.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
            ui_test::serve_until([&combo] { return combo.GetDroppedState() != FALSE; }, 500);
        } else {
            // A sent message is handled before SendMessage returns, so no wait is needed.
            combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        }
        EXPECT_EQ(combo.GetDroppedState() != FALSE, r.dropped);
        if (r.dropped) {
            // Dropping the list also gives the combo focus.
            EXPECT_EQ(CWnd::GetFocus(), &combo);
            // A second one closes it, as a second click does.
            combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
            EXPECT_FALSE(combo.GetDroppedState());
        }
    }
    CComboBox clicked;
    make(clicked, kCombo, CBS_DROPDOWNLIST, CRect(0, 0, 120, 24));
    clicked.AddString("one");
    // A real click reaches the widget as a mouse event and is left to it; were it also treated as
    // a program button-down, the list would open and close again.
    QTest::mouseClick(clicked.GetQWidget(), Qt::LeftButton);
    EXPECT_TRUE(clicked.GetDroppedState());
    // The open list is closed so no popup is left when the test ends.
    clicked.ShowDropDown(FALSE);
}

TEST_F(ControlsBasic, OwnerDrawnComboItemHeights) {
    CMeasuredCombo measured;
    make(measured, kCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CRect(0, 0, 120, 24));
    measured.AddString("one");
    measured.AddString("two");
    EXPECT_EQ(measured.GetItemHeight(0), 31) << "asked once through MeasureItem";
    auto* view = static_cast<QComboBox*>(measured.GetQWidget())->view();
    EXPECT_EQ(view->sizeHintForRow(0), 31);

    // Index 0 sets the height of the items and -1 that of the selection field; both calls return
    // 0.
    EXPECT_EQ(measured.SetItemHeight(0, 27), 0);
    EXPECT_EQ(measured.SetItemHeight(-1, 22), 0);
    EXPECT_EQ(measured.GetItemHeight(0), 27);
    EXPECT_EQ(measured.GetItemHeight(-1), 22);
    // Row 1 reports the height set through index 0, so with fixed owner draw one height serves
    // every item.
    EXPECT_EQ(view->sizeHintForRow(1), 27);

    measured.SetCurSel(1);
    // Painting the field draws the selected item through DrawItem, so the last drawn id is 1.
    measured.GetQWidget()->grab();
    ASSERT_FALSE(measured.drawn.empty());
    EXPECT_EQ(measured.drawn.back(), 1u) << "the selection field shows the selected item";
}

TEST_F(ControlsBasic, ComboPaintHandlerPaintsTheWholeFieldAndItemsStayOwnerDrawn) {
    CSelfPaintedCombo combo;
    make(combo, kCombo, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, CRect(0, 0, 120, 28));
    combo.AddString("one");
    combo.AddString("two");
    combo.SetCurSel(0);
    const QImage field = combo.GetQWidget()->grab().toImage();
    // The points cover both corners, the arrow area at the right and the text area at the left;
    // all must be the handler's green.
    for (const QPoint p : {QPoint(0, 0), QPoint(119, 27), QPoint(110, 14), QPoint(5, 14)}) {
        EXPECT_EQ(field.pixel(p) & RGB_MASK, qRgb(0, 200, 0) & RGB_MASK) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(combo.drawn.empty()) << "the field is not drawn through DrawItem";

    // Opening the list and grabbing its viewport paints the items, and those still go through
    // DrawItem.
    combo.ShowDropDown(TRUE);
    auto* view = static_cast<QComboBox*>(combo.GetQWidget())->view();
    view->viewport()->grab();
    combo.ShowDropDown(FALSE);
    EXPECT_NE(std::find(combo.drawn.begin(), combo.drawn.end(), 1u), combo.drawn.end());
}

TEST_F(ControlsBasic, ListBoxKeepsSortedStringsAndNotifies) {
    CListBox list;
    make(list, kList, LBS_SORT | LBS_NOTIFY, CRect(0, 0, 120, 120));
    list.AddString("XAUCNY");
    list.AddString("EURUSD");
    list.AddString("USDJPY");
    std::string text;
    list.GetText(0, text);
    EXPECT_EQ(text, "EURUSD");
    // Selecting by call sends nothing; only the click below may log LBN_SELCHANGE.
    list.SetCurSel(2);
    EXPECT_TRUE(parent.log.empty());
    auto* widget = static_cast<QListWidget*>(list.GetQWidget());
    const QRect first = widget->visualItemRect(widget->item(0));
    // The click is in viewport coordinates at the centre of the first item's rectangle.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, first.center());
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(parent.log, (log_t{"LBN_SELCHANGE"}));
    EXPECT_EQ(list.DeleteString(0), 2);
    // Deleting the selected item returns the count left, 2, and leaves no selection.
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ControlsBasic, ListBoxItemsShareTheHeightSetForThem) {
    CListBox list;
    make(list, kList, 0, CRect(0, 0, 120, 120));
    list.AddString("EURUSD");
    const int natural = list.GetItemHeight(0);
    EXPECT_GT(natural, 0);
    // Heights of 0 and 256 are refused with LB_ERR and leave the natural height alone.
    EXPECT_EQ(list.SetItemHeight(0, 0), LB_ERR);
    EXPECT_EQ(list.SetItemHeight(0, 256), LB_ERR);
    EXPECT_EQ(list.GetItemHeight(0), natural);
    // A valid height applies to all items, including ones added later.
    EXPECT_EQ(list.SetItemHeight(0, 20), 0);
    list.AddString("USDJPY");
    list.AddString("XAUCNY");
    EXPECT_EQ(list.GetItemHeight(2), 20);

    // The second item fills the band from 20 to 39 when selected, and a click there finds it.
    auto* widget = static_cast<QListWidget*>(list.GetQWidget());
    // With 20-pixel items, y = 35 falls in the second band, 20 to 39.
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, QPoint(10, 35));
    EXPECT_EQ(list.GetCurSel(), 1);
    const QImage picture = widget->viewport()->grab().toImage();
    // The column near the right edge stays clear of the item text, so only the selection shading
    // shows there.
    const int x = picture.width() - 4;
    // The selection is shaded from top to bottom: near colours count as one.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               48;
    };
    // Rows 21 and 38 lie inside the selected band and must match; rows 18 and 42 lie outside it
    // and must not.
    const QColor selected = picture.pixelColor(x, 21);
    EXPECT_TRUE(near(picture.pixelColor(x, 38), selected));
    EXPECT_FALSE(near(picture.pixelColor(x, 18), selected));
    EXPECT_FALSE(near(picture.pixelColor(x, 42), selected));
}

TEST_F(ControlsBasic, ScrollBarReportsCodesAndMovesOnlyWhenTold) {
    CScrollBar bar;
    make(bar, kScroll, SBS_HORZ, CRect(0, 0, 200, 16));
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 500;
    info.nPage = 200;
    info.nPos = 10;
    bar.SetScrollInfo(&info);
    auto* qt = static_cast<QScrollBar*>(bar.GetQWidget());
    // The slider's maximum is the last position that still shows a full page: 500 - 200 + 1 = 301.
    EXPECT_EQ(qt->maximum(), 301) << "nMax - nPage + 1";

    // A line step forward and a page step back send codes 1 and 2, each with position 0.
    qt->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    qt->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar.GetScrollPos(), 10);
    EXPECT_EQ(qt->value(), 10) << "the parent did not move it";
    EXPECT_EQ(parent.log, (log_t{"WM_HSCROLL 1 0 bar", "WM_HSCROLL 2 0 bar"}));
    // SetScrollPos returns the old position, 10, and clamps 400 to 301.
    EXPECT_EQ(bar.SetScrollPos(400), 10);
    EXPECT_EQ(bar.GetScrollPos(), 301);
}

TEST_F(ControlsBasic, SpinAsksTheParentThenMovesAndWritesItsBuddy) {
    CEdit buddy;
    CSpinButtonCtrl spin;
    // The buddy's id has no map entry, so the EN_CHANGE from its text updates stays out of the
    // log.
    make(buddy, kEdit + 50, 0, CRect(0, 0, 80, 24));
    // UDS_SETBUDDYINT makes the spin write each new position into the buddy's text, as the 5 and
    // the 4 below show.
    make(spin, kSpin, UDS_SETBUDDYINT, CRect(80, 0, 96, 24));
    spin.SetBuddy(&buddy);
    spin.SetRange32(0, 5);
    spin.SetPos32(5);
    EXPECT_EQ(buddy.GetWindowText(), "5");
    // The first arrow is the up arrow and the second the down arrow.
    const auto arrows = spin.GetQWidget()->findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    QTest::mouseClick(arrows[1], Qt::LeftButton);  // down
    EXPECT_EQ(spin.GetPos32(), 4);
    EXPECT_EQ(buddy.GetWindowText(), "4");
    QTest::mouseClick(arrows[0], Qt::LeftButton);
    QTest::mouseClick(arrows[0], Qt::LeftButton);  // stays at the top of the range
    EXPECT_EQ(spin.GetPos32(), 5);
    parent.refuse_spin = true;
    QTest::mouseClick(arrows[1], Qt::LeftButton);
    EXPECT_EQ(spin.GetPos32(), 5);
    // Down from 5 asks for -1 and moves to 4; up asks +1 and moves to 5. Up at the top still asks
    // (5, +1) and reports 5 unchanged. The refused step logs its request and no WM_VSCROLL.
    EXPECT_EQ(parent.log,
              (log_t{"UDN_DELTAPOS 5 -1", "WM_VSCROLL 4 4", "UDN_DELTAPOS 4 1", "WM_VSCROLL 4 5",
                     "UDN_DELTAPOS 5 1", "WM_VSCROLL 4 5", "UDN_DELTAPOS 5 -1"}));
}

TEST_F(ControlsBasic, DatePickerKeepsTheTimeOfDay) {
    CDateTimeCtrl date;
    make(date, kDate, DTS_SHORTDATECENTURYFORMAT, CRect(0, 0, 120, 24));
    const std::time_t when = 1700000000;  // a Tuesday afternoon
    // Setting the time by call sends no DTN_DATETIMECHANGE.
    EXPECT_TRUE(date.SetTime(when));
    EXPECT_TRUE(parent.log.empty());
    std::time_t back = 0;
    // The stored time reads back to the second, time of day included.
    EXPECT_EQ(date.GetTime(back), GDT_VALID);
    EXPECT_EQ(back, when);
    date.SetFocus();
    QTest::keyClick(date.GetQWidget(), Qt::Key_Up);  // one more day (the cursor is on the day)
    EXPECT_EQ(parent.log, (log_t{"DTN_DATETIMECHANGE"}));
    date.GetTime(back);
    // The step changes the date only, so the difference is a whole number of 86400-second days.
    EXPECT_EQ((back - when) % 86400, 0) << "the time of day stays";
    EXPECT_NE(back, when);
}

TEST_F(ControlsBasic, TooltipShowsTheToolUnderTheMouse) {
    CStatic area;
    make(area, kStatic, 0, CRect(0, 0, 200, 100));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&parent));
    // Tool rectangles are in the area's client coordinates; x from 150 to 200 lies in no tool.
    const CRect left(0, 0, 100, 100), right(100, 0, 150, 100);
    ASSERT_TRUE(tip.AddTool(&area, "left", &left, 1));
    ASSERT_TRUE(tip.AddTool(&area, "right", &right, 2));
    EXPECT_EQ(tip.GetToolCount(), 2);
    QWidget* w = area.GetQWidget();
    // A ToolTip help event at a point stands in for the mouse resting there; the lambda returns
    // the tip's text, or an empty string when no tip is shown.
    auto hover = [w](QPoint p) {
        QHelpEvent e(QEvent::ToolTip, p, w->mapToGlobal(p));
        QApplication::sendEvent(w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A tip goes away after a short fade.
    auto gone = [] { return ui_test::serve_until([] { return !QToolTip::isVisible(); }, 3000); };
    EXPECT_EQ(hover(QPoint(10, 10)), QStringLiteral("left"));
    EXPECT_EQ(hover(QPoint(120, 10)), QStringLiteral("right"));
    hover(QPoint(180, 10));
    EXPECT_TRUE(gone()) << "outside every tool";
    // The new text for tool 2 is given as GBK bytes and must show converted to the Unicode text
    // compared below.
    tip.UpdateTipText("\xCB\xA2\xD0\xC2", &area, 2);
    EXPECT_EQ(hover(QPoint(120, 10)), QString::fromUtf8(u8"刷新"));
    // While deactivated, hovering over a tool shows no tip.
    tip.Activate(FALSE);
    hover(QPoint(10, 10));
    EXPECT_TRUE(gone()) << "deactivated";
    tip.Activate(TRUE);
    EXPECT_EQ(hover(QPoint(10, 10)), QStringLiteral("left"));
    // A relayed button-down hides the shown tip, as a press does.
    MSG press{area.GetSafeHwnd(), WM_LBUTTONDOWN, 0, 0};
    tip.RelayEvent(&press);
    EXPECT_TRUE(gone()) << "a press hides it";
}

// A window's enabled state is its own: a disabled parent greys its controls on screen, but
// each control still reports, and returns from EnableWindow, the state it was given itself.
// A window hears WM_ENABLE when EnableWindow changes its state.
// Whether a key typed at the edit reaches it (its text changes); the text is put back.
bool types_into(CEdit& edit) {
    // One X key is typed and the text compared; the old text is put back so each step starts from
    // the same text.
    const std::string before = edit.GetWindowText();
    QTest::keyClick(edit.GetQWidget(), Qt::Key_X);
    const bool typed = edit.GetWindowText() != before;
    edit.SetWindowText(before);
    return typed;
}

TEST_F(ControlsBasic, EnabledStateIsTheWindowsOwnWhateverItsParent) {
    CButton button;
    CEdit edit;
    CEdit born_disabled;
    make(button, kButton, BS_PUSHBUTTON, CRect(0, 0, 80, 20), "ok");
    make(edit, kEdit, 0, CRect(0, 30, 80, 50));
    make(born_disabled, kDigits, WS_DISABLED, CRect(0, 60, 80, 80));
    // WS_DISABLED at creation leaves the window disabled from the start.
    EXPECT_FALSE(born_disabled.IsWindowEnabled());

    struct step {
        const char* what;
        std::function<BOOL()> act;
        BOOL returned;  // EnableWindow: disabled before; ModifyStyle: the style changed
        BOOL parent, button, edit;
        bool edit_takes_input;
        log_t parent_heard;
    };
    // Disabling the parent never changes what the button or edit report. EnableWindow returns TRUE
    // when the window was already disabled, as the second "parent off" shows. The edit takes
    // typing only while both it and the parent are enabled.
    const step steps[] = {
        {"parent off",
         [&] { return parent.EnableWindow(FALSE); },
         FALSE,
         FALSE,
         TRUE,
         TRUE,
         false,
         {"WM_ENABLE 0"}},
        {"parent off once more",
         [&] { return parent.EnableWindow(FALSE); },
         TRUE,
         FALSE,
         TRUE,
         TRUE,
         false,
         {}},
        {"edit off",
         [&] { return edit.EnableWindow(FALSE); },
         FALSE,
         FALSE,
         TRUE,
         FALSE,
         false,
         {}},
        {"parent on",
         [&] { return parent.EnableWindow(TRUE); },
         TRUE,
         TRUE,
         TRUE,
         FALSE,
         false,
         {"WM_ENABLE 1"}},
        {"parent off again",
         [&] { return parent.EnableWindow(FALSE); },
         FALSE,
         FALSE,
         TRUE,
         FALSE,
         false,
         {"WM_ENABLE 0"}},
        {"edit on", [&] { return edit.EnableWindow(TRUE); }, TRUE, FALSE, TRUE, TRUE, false, {}},
        {"parent on again",
         [&] { return parent.EnableWindow(TRUE); },
         TRUE,
         TRUE,
         TRUE,
         TRUE,
         true,
         {"WM_ENABLE 1"}},
        {"edit off by style",
         [&] { return edit.ModifyStyle(0, WS_DISABLED); },
         TRUE,
         TRUE,
         TRUE,
         FALSE,
         false,
         {}},
        {"edit on by style",
         [&] { return edit.ModifyStyle(WS_DISABLED, 0); },
         TRUE,
         TRUE,
         TRUE,
         TRUE,
         true,
         {}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        parent.log.clear();
        EXPECT_EQ(s.act(), s.returned);
        log_t heard;
        // Only WM_ENABLE lines are kept, so other notifications a step brings do not count.
        std::copy_if(parent.log.begin(), parent.log.end(), std::back_inserter(heard),
                     [](const std::string& line) { return line.rfind("WM_ENABLE", 0) == 0; });
        EXPECT_EQ(heard, s.parent_heard);
        EXPECT_EQ(parent.IsWindowEnabled(), s.parent);
        EXPECT_EQ(button.IsWindowEnabled(), s.button);
        EXPECT_EQ(edit.IsWindowEnabled(), s.edit);
        EXPECT_EQ(types_into(edit), s.edit_takes_input);
        // A worker thread must read the same enabled states as the UI thread.
        ui_test::run_worker([&] {
            EXPECT_EQ(edit.IsWindowEnabled(), s.edit) << "from a worker";
            EXPECT_EQ(button.IsWindowEnabled(), s.button) << "from a worker";
        });
    }
    edit.DestroyWindow();
    // Once the window is destroyed, IsWindowEnabled reports FALSE.
    EXPECT_FALSE(edit.IsWindowEnabled()) << "no window";
}

TEST_F(ControlsBasic, TextAndStateCallsWorkFromAWorker) {
    CButton check;
    CEdit edit;
    CComboBox combo;
    CListBox list;
    CProgressCtrl progress;
    CStatic label;
    make(check, kCheck, BS_AUTOCHECKBOX, CRect(0, 0, 80, 24), "check");
    make(edit, kEdit, 0, CRect(0, 30, 80, 54));
    make(combo, kCombo, CBS_DROPDOWNLIST, CRect(0, 60, 80, 84));
    make(list, kList, 0, CRect(0, 90, 80, 160));
    // The progress bar reuses the scroll id; its calls send nothing the map logs.
    make(progress, kScroll, 0, CRect(0, 170, 80, 190));
    make(label, kStatic, 0, CRect(0, 200, 80, 220));
    // Every call in this loop runs on a worker thread, and the state read back must match what was
    // just set.
    ui_test::run_worker([&] {
        for (int i = 0; i < 20; ++i) {
            check.SetCheck(i % 2);
            EXPECT_EQ(check.GetCheck(), i % 2);
            edit.SetWindowText(std::to_string(i));
            edit.SetSel(0, -1);
            EXPECT_EQ(edit.GetWindowText(), std::to_string(i));
            EXPECT_EQ(combo.AddString("item" + std::to_string(i)), i);
            EXPECT_EQ(list.AddString("row" + std::to_string(i)), i);
            progress.SetPos(i * 5);
            label.SetWindowText("label" + std::to_string(i));
            // EnableWindow(i % 2) ends with i = 19, so the edit finishes enabled.
            edit.EnableWindow(i % 2);
        }
        combo.SetCurSel(3);
        EXPECT_EQ(combo.GetWindowText(), "item3");
        EXPECT_EQ(list.GetCount(), 20);
        // The last SetPos was 19 * 5 = 95.
        EXPECT_EQ(progress.GetPos(), 95);
        EXPECT_EQ(label.GetWindowText(), "label19");
        EXPECT_TRUE(edit.IsWindowEnabled());
    });
    // Only the edit's 20 SetWindowText calls log, one EN_CHANGE each.
    EXPECT_EQ(parent.log.size(), 20u) << "EN_CHANGE for each text set, none for the combo calls";
    check.DestroyWindow();
    // After destruction, GetCheck on the worker reports unchecked.
    ui_test::run_worker([&] { EXPECT_EQ(check.GetCheck(), BST_UNCHECKED) << "no window"; });
}

}  // namespace
