// The numeric edit: its character filter, checks and warnings, the steps of Up and Down, the
// paste keys, and the warning balloon's life.

#include "qrx_client/controls/inputs/num_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>

#include "platform/ui/core/gbk_text.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// The control id the field is created with in make; the parent's message map routes change
// notifications only from this id, so a field made with another id would leave the count at zero.
constexpr UINT field_id = 1040;

// A parent window that counts the field's change notifications, so a test can tell whether a key
// actually altered the text.
class CParent : public CWnd {
public:
    // Read only as changes > 0 in the character table, and reset to 0 before each key so that
    // earlier edits are not counted.
    int changes = 0;

protected:
    void OnChange() { ++changes; }
    DECLARE_MESSAGE_MAP()
};

// Binds EN_CHANGE from field_id to OnChange; this link is how the table's changed column is
// observed.
BEGIN_MESSAGE_MAP(CParent, CWnd)
ON_EN_CHANGE(field_id, &CParent::OnChange)
END_MESSAGE_MAP()

// A numeric edit whose warnings live one second.
class CShortWarningEdit : public CNumEdit {
public:
    // A one-second lifetime lets the lifetime test see the balloon expire inside its 3000 ms wait.
    CShortWarningEdit() { m_warning_seconds = 1; }
};

// Finds balloons by object name among the top-level widgets and keeps only visible ones, so a
// balloon that close_balloons has hidden is no longer found even before it is deleted.
std::vector<QWidget*> balloons() {
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("CXBalloonMsg") && w->isVisible()) {
            found.push_back(w);
        }
    }
    return found;
}

// The balloon's title and text, "" when none shows.
std::string balloon_text() {
    // Reads only the first visible balloon; with none shown the result is "", which is what the
    // table expects when no warning is due.
    const auto shown = balloons();
    if (shown.empty()) {
        return "";
    }
    std::string all;
    // Each non-empty label is converted to GBK and joined with "|"; for example, a title 警告 and a
    // text 不能大于最大值：100 give 警告|不能大于最大值：100.
    for (QLabel* label : shown.front()->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            all += (all.empty() ? "" : "|") + qstring_to_gbk(label->text());
        }
    }
    return all;
}

class NumEdit : public ::testing::Test {
protected:
    // The parent is shown and made the active window so that the focus given in make reaches the
    // field and the simulated keys go to it.
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 300),
                                    nullptr, 0));
        QApplication::setActiveWindow(parent.GetQWidget());
    }
    // Balloons are closed before the parent is destroyed, and the clipboard is cleared so the
    // paste test's text does not carry into later tests; the flush runs the pending deferred
    // deletions.
    void TearDown() override {
        close_balloons();
        parent.DestroyWindow();
        QGuiApplication::clipboard()->clear();
        ui_test::flush_deferred();
    }
    // The field gets field_id so its notifications reach CParent, and focus so that QTest key
    // clicks are handled as typing.
    void make(CNumEdit& field) {
        ASSERT_TRUE(field.Create("", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 200, 34),
                                 &parent, field_id));
        field.SetFocus();
    }
    // Hides each balloon, then deletes it later and flushes, so the next balloon_text call within
    // the same test starts from none.
    static void close_balloons() {
        for (QWidget* w : balloons()) {
            w->hide();
            w->deleteLater();
        }
        ui_test::flush_deferred();
    }

    CParent parent;
};

// When integer_only is true, places is ignored; when ranged is false, no range is set and the
// field keeps its own limits.
struct settings {
    bool integer_only = true;
    int places = 0;
    bool ranged = false;
    double minimum = 0.0;
    double maximum = 0.0;
};

settings integers() { return {true, 0, false, 0.0, 0.0}; }
settings integers(double maximum) { return {true, 0, true, 0.0, maximum}; }
settings decimals(int places) { return {false, places, false, 0.0, 0.0}; }
// Only this form and integers(double) set a range; their minimum and maximum go to SetRange
// unchanged.
settings decimals(int places, double minimum, double maximum) {
    return {false, places, true, minimum, maximum};
}

// Integer-only and a count of decimal places are set on exclusive paths, and the range is applied
// afterwards; a rejected range fails the test here.
void apply(CNumEdit& field, const settings& s) {
    if (s.integer_only) {
        field.SetIntegerOnly(TRUE);
    } else {
        field.SetDecimalPlaces(s.places);
    }
    if (s.ranged) {
        ASSERT_TRUE(field.SetRange(s.minimum, s.maximum));
    }
}

TEST_F(NumEdit, FiltersChecksAndExplainsTypedCharacters) {
    struct type_case {
        const char* name;
        settings set;
        std::string text;
        int sel_start;
        int sel_end;
        QString typed;
        std::string result;
        std::string balloon;
        bool changed;
    };
    // Expected balloons are written as title|message, the form balloon_text produces.
    const std::string above_100 = "警告|不能大于最大值：100";
    const std::string two_places = "警告|最多只能是2位小数位";
    const type_case cases[] = {
        {"a digit within the maximum", integers(100), "10", 2, 2, "0", "100", "", true},
        {"a digit past the maximum", integers(100), "100", 3, 3, "0", "100", above_100, false},
        {"past the maximum with decimals", decimals(2, 0, 100), "99", 0, 0, "1", "99",
         "警告|不能大于最大值：100.00", false},
        {"a third decimal", decimals(2), "1.23", 4, 4, "4", "1.23", two_places, false},
        {"a digit before the point", decimals(2, 0, 1000), "1.23", 1, 1, "5", "15.23", "", true},
        {"a digit right after the point", decimals(2), "1.23", 2, 2, "5", "1.23", two_places,
         false},
        {"a point at the start makes 0.", decimals(2), "123", 0, 0, ".", "0.", "", true},
        {"a point while integer-only", integers(), "123", 3, 3, ".", "123", "", false},
        {"a second point", decimals(2), "1.2", 3, 3, ".", "1.2", "", false},
        {"a point after the start is not checked", decimals(2), "1234", 1, 1, ".", "1.234", "",
         true},
        {"then no digit goes after it", decimals(2), "1.234", 5, 5, "5", "1.234", two_places,
         false},
        {"a minus with the minimum at 0", integers(), "", 0, 0, "-", "", "", false},
        {"a minus with a negative minimum", decimals(1, -10, 10), "", 0, 0, "-", "-", "", true},
        {"a second minus", decimals(1, -10, 10), "-5", 0, 0, "-", "-5", "", false},
        {"nothing in front of the sign", decimals(1, -10, 10), "-5", 0, 0, "1", "-5", "", false},
        {"a minus after the start", decimals(1, -10, 10), "5", 1, 1, "-", "5", "", false},
        {"a letter", integers(), "12", 2, 2, "a", "12", "", false},
        {"a lone zero gives way", integers(), "0", 1, 1, "5", "5", "", true},
        {"a digit replaces the selection", integers(100), "123", 0, 3, "7", "7", "", true},
        {"below the minimum may be typed", {true, 0, true, 5, 100}, "", 0, 0, "1", "1", "", true},
        {"backspace", integers(100), "100", 3, 3, "\b", "10", "", true},
        {"backspace deletes the selection", integers(), "1234", 1, 3, "\b", "14", "", true},
    };
    // Every case builds a fresh field, so no text, range or balloon carries over from the case
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNumEdit field;
        make(field);
        apply(field, c.set);
        field.SetWindowText(c.text);
        field.SetSel(c.sel_start, c.sel_end);
        // The reset follows SetWindowText, so only notifications caused by the typed key are
        // counted.
        parent.changes = 0;
        // A backspace is sent as a key press rather than as typed text.
        if (c.typed == QStringLiteral("\b")) {
            QTest::keyClick(field.GetQWidget(), Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field.GetQWidget(), c.typed);
        }
        EXPECT_EQ(field.GetWindowText(), c.result);
        EXPECT_EQ(balloon_text(), c.balloon);
        EXPECT_EQ(parent.changes > 0, c.changed);
        close_balloons();
        field.DestroyWindow();
    }
}

// With the caret at the start of "-12", a point replaces the whole text with "0." and leaves the
// caret at 2. MAKEWPARAM packs the start in the low word and the end in the high word.
TEST_F(NumEdit, PointAtTheStartPutsTheCaretAfterIt) {
    CNumEdit field;
    make(field);
    field.SetDecimalPlaces(2);
    field.SetWindowText("-12");
    field.SetSel(0, 0);
    QTest::keyClicks(field.GetQWidget(), QStringLiteral("."));
    EXPECT_EQ(field.GetWindowText(), "0.");
    EXPECT_EQ(field.GetSel(), static_cast<DWORD>(MAKEWPARAM(2, 2)));
}

// Each case starts with the caret at 0 and checks the text and the balloon after one key.
TEST_F(NumEdit, UpAndDownStepTheLastDecimalWithinTheRange) {
    struct step_case {
        const char* name;
        settings set;
        std::string text;
        Qt::Key key;
        std::string result;
        std::string balloon;
    };
    const step_case cases[] = {
        {"up on 1.5", decimals(2), "1.5", Qt::Key_Up, "1.6", ""},
        {"up on 1.50", decimals(2), "1.50", Qt::Key_Up, "1.51", ""},
        {"up on nothing", integers(), "", Qt::Key_Up, "1", ""},
        {"down on 5", integers(), "5", Qt::Key_Down, "4", ""},
        {"down below the minimum", integers(), "0", Qt::Key_Down, "0", "警告|不能小于最小值：0"},
        {"up past the maximum", integers(10), "10", Qt::Key_Up, "10", "警告|不能大于最大值：10"},
        {"up past a maximum with decimals", decimals(2, 0, 1.5), "1.50", Qt::Key_Up, "1.50",
         "警告|不能大于最大值：1.50"},
        {"down past a minimum with decimals", decimals(2, 0.1, 10), "0.1", Qt::Key_Down, "0.1",
         "警告|不能小于最小值：0.10"},
        {"up onto the maximum itself", decimals(1, 0, 0.3), "0.2", Qt::Key_Up, "0.3", ""},
        {"down to a negative value", decimals(2, -1, 1), "-0.5", Qt::Key_Down, "-0.6", ""},
        {"up from a leading integer", integers(), "12abc", Qt::Key_Up, "13", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CNumEdit field;
        make(field);
        apply(field, c.set);
        field.SetWindowText(c.text);
        field.SetSel(0, 0);
        QTest::keyClick(field.GetQWidget(), c.key);
        EXPECT_EQ(field.GetWindowText(), c.result);
        EXPECT_EQ(balloon_text(), c.balloon);
        // After a step the caret sits at the end of the result; for example, "1.51" has 4
        // characters, so the expected selection is MAKEWPARAM(4, 4).
        const auto end = static_cast<unsigned>(c.result.size());
        EXPECT_EQ(field.GetSel(), static_cast<DWORD>(MAKEWPARAM(end, end)));
        close_balloons();
        field.DestroyWindow();
    }
}

// Ctrl+V and Shift+Insert leave the field empty and raise no balloon. QLineEdit::paste then
// inserts "12ab", letters included, so this path is not filtered.
TEST_F(NumEdit, PasteKeysDoNothingButTheContextMenusPasteGoesIn) {
    CNumEdit field;
    make(field);
    QGuiApplication::clipboard()->setText(QStringLiteral("12ab"));
    QTest::keyClick(field.GetQWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.GetWindowText(), "");
    QTest::keyClick(field.GetQWidget(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field.GetWindowText(), "");
    EXPECT_TRUE(balloons().empty());
    // What the context menu's paste does.
    static_cast<QLineEdit*>(field.GetQWidget())->paste();
    EXPECT_EQ(field.GetWindowText(), "12ab");
}

// The first warning must vanish within 3000 ms because its lifetime is one second. The second
// checks that Shift alone keeps the balloon while Left removes it.
TEST_F(NumEdit, AWarningEndsAfterItsLifetimeOrAtTheNextKey) {
    CShortWarningEdit field;
    make(field);
    field.SetRange(0, 9);
    field.SetWindowText("9");
    field.SetSel(1, 1);
    QTest::keyClicks(field.GetQWidget(), QStringLiteral("9"));
    ASSERT_EQ(balloon_text(), "警告|不能大于最大值：9");
    EXPECT_TRUE(ui_test::serve_until([] { return balloons().empty(); }, 3000));

    QTest::keyClicks(field.GetQWidget(), QStringLiteral("9"));
    ASSERT_FALSE(balloons().empty());
    QCoreApplication::processEvents();  // the balloon starts watching the input
    QTest::keyClick(field.GetQWidget(), Qt::Key_Shift);
    EXPECT_FALSE(balloons().empty());
    QTest::keyClick(field.GetQWidget(), Qt::Key_Left);
    EXPECT_TRUE(balloons().empty());
}

// Runs on a field with no window: a minimum above the maximum is refused, an equal pair is
// accepted, and fractional bounds are allowed.
TEST_F(NumEdit, RangeSetters) {
    CNumEdit field;
    EXPECT_FALSE(field.SetRange(5, 1));
    EXPECT_TRUE(field.SetRange(1, 1));
    EXPECT_TRUE(field.SetRange(-3.5, 7.25));
}

}  // namespace
