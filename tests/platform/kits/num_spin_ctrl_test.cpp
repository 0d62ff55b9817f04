// The numeric spin: the value written into its buddy edit with fixed decimals, its arrows
// within the range, and the buddy's text read back as the value.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/edit.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

class CRateDialog : public CWnd {
public:
    std::vector<std::string> log;

protected:
    // Logs the edit's text on each EN_CHANGE and records each UDN_DELTAPOS, so a test can tell
    // which notifications the dialog got and in what order.
    void OnRateChange() { log.push_back("EN_CHANGE " + GetDlgItem(1068)->GetWindowText()); }
    void OnSpinDelta(NMHDR*, LRESULT*) { log.push_back("UDN_DELTAPOS"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRateDialog, CWnd)
ON_EN_CHANGE(1068, &CRateDialog::OnRateChange)
ON_NOTIFY(UDN_DELTAPOS, 1069, &CRateDialog::OnSpinDelta)
END_MESSAGE_MAP()

class NumSpin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            dialog.CreateEx(0, "dialog", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        ASSERT_TRUE(
            rate.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 34), &dialog, 1068));
        ASSERT_TRUE(
            spin.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(110, 10, 126, 34), &dialog, 1069));
        spin.SetBuddy(&rate);
        spin.SetDecimalPlaces(2);
        spin.SetTrimTrailingZeros(FALSE);
        // Two decimals, kept even when they are zero, a range from 0.01 to 1e9, and a step of
        // 0.01.
        spin.SetRangeAndDelta(0.01, 1e9, 0.01);
    }
    void TearDown() override {
        dialog.DestroyWindow();
        ui_test::flush_deferred();
    }
    void arrow(int which) {  // 0 up, 1 down
        // The spin's arrows are found as QToolButton children: index 0 is the up arrow and 1 the
        // down arrow.
        QTest::mouseClick(spin.GetQWidget()->findChildren<QToolButton*>().at(which),
                          Qt::LeftButton);
    }

    CRateDialog dialog;
    CEdit rate;
    CNumSpinCtrl spin;
};

TEST_F(NumSpin, ArrowsStepTheBuddysTextWithItsDecimals) {
    spin.SetPos(1.23);
    EXPECT_EQ(rate.GetWindowText(), "1.23");
    dialog.log.clear();
    arrow(0);
    EXPECT_EQ(rate.GetWindowText(), "1.24");
    EXPECT_DOUBLE_EQ(spin.GetPos(), 1.24);
    // An arrow click yields only the edit's EN_CHANGE, with the new text already in place; no
    // UDN_DELTAPOS reaches the dialog.
    EXPECT_EQ(dialog.log, std::vector<std::string>{"EN_CHANGE 1.24"})
        << "the dialog hears the edit, not the arrow";

    spin.SetPos(1.2);
    EXPECT_EQ(rate.GetWindowText(), "1.20") << "trailing zeros kept";
    arrow(1);
    EXPECT_EQ(rate.GetWindowText(), "1.19");

    rate.SetWindowText("2.5");  // typed by the customer
    arrow(0);
    // The arrow steps from the edit's current text, 2.5, not from the last SetPos, giving 2.51.
    EXPECT_EQ(rate.GetWindowText(), "2.51");

    spin.SetPos(-0.001);
    // -0.001 rounds to zero at two decimals and is written without a minus sign.
    EXPECT_EQ(rate.GetWindowText(), "0.00") << "no sign on a zero";

    spin.SetTrimTrailingZeros(TRUE);
    spin.SetPos(1.2);
    EXPECT_EQ(rate.GetWindowText(), "1.2");
    spin.SetPos(3.0);
    EXPECT_EQ(rate.GetWindowText(), "3");
}

TEST_F(NumSpin, ArrowsStayInTheRangeWhileSetValuesMayLieOutside) {
    spin.SetPos(0);
    EXPECT_EQ(rate.GetWindowText(), "0.00");
    arrow(1);
    // SetPos may put 0 below the 0.01 minimum. A down arrow then moves to the minimum 0.01, and a
    // second one stays there.
    EXPECT_EQ(rate.GetWindowText(), "0.01");
    arrow(1);
    EXPECT_EQ(rate.GetWindowText(), "0.01");

    spin.SetDecimalPlaces(1);
    spin.SetRangeAndDelta(0, 1, 0.5);
    spin.SetPos(0.9);
    arrow(0);
    // From 0.9 a step of 0.5 would give 1.4, so the value is held at the maximum and written as
    // 1.0 with one decimal.
    EXPECT_EQ(rate.GetWindowText(), "1.0");
    arrow(0);
    EXPECT_EQ(rate.GetWindowText(), "1.0");
}

TEST_F(NumSpin, ValueIsTheBuddysTextReadAsANumber) {
    struct row {
        const char* text;
        double value;
    };
    // The leading number is read and the rest ignored. Text with no number, the empty text
    // included, reads as 0.
    for (const row& r : {row{"1.2345", 1.2345}, row{" 2.5x", 2.5}, row{"", 0.0}, row{"abc", 0.0},
                         row{"-0.5", -0.5}}) {
        rate.SetWindowText(r.text);
        EXPECT_DOUBLE_EQ(spin.GetPos(), r.value) << r.text;
    }
    rate.SetWindowText("7.25");
    double read = 0;
    // GetPos called from a worker thread reads the same value as on the UI thread.
    ui_test::run_worker([&] { read = spin.GetPos(); });
    EXPECT_DOUBLE_EQ(read, 7.25);

    CNumSpinCtrl alone;
    ASSERT_TRUE(
        alone.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(150, 10, 166, 34), &dialog, 1070));
    // Without a buddy there is no text to read, so the value is 0.
    EXPECT_DOUBLE_EQ(alone.GetPos(), 0.0) << "no buddy";
}

}  // namespace
