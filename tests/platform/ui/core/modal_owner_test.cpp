// Where a modal dialog opens over its owner, and what the owner looks like and hears while the
// dialog runs.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/ui/controls/button.h"
#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/ok_dialog_template.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDD_ASK = 9101;
constexpr UINT kOwnerButton = 100;

// A dialog that may place itself while it initialises, and runs a check once it is shown.
class CAskDlg : public CDialog {
public:
    explicit CAskDlg(CWnd* owner) : CDialog(IDD_ASK, owner) {
        ui_test::register_ok_dialog_template(IDD_ASK, "ask");
    }
    std::optional<CPoint> place_at;
    std::function<void()> once_shown;

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (place_at) {
            CRect r;
            GetWindowRect(&r);
            MoveWindow(place_at->x, place_at->y, r.Width(), r.Height(), FALSE);
        }
        QTimer::singleShot(0, GetQWidget(), [this] {
            if (once_shown) {
                once_shown();
            }
            EndDialog(IDOK);
        });
        return TRUE;
    }
};

// A window with a button whose clicks it counts.
class COwner : public CWnd {
public:
    int clicks = 0;

protected:
    void OnButton() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwner, CWnd)
ON_BN_CLICKED(kOwnerButton, &COwner::OnButton)
END_MESSAGE_MAP()

class ModalOwner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(100, 50, 700, 450),
                                   nullptr, 0));
        ASSERT_TRUE(button.CreateEx(0, "press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                    CRect(20, 20, 120, 50), &owner, kOwnerButton));
    }
    void TearDown() override {
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }
    void click_button() {
        QWidget* b = button.GetQWidget();
        QTest::mouseClick(owner.GetQWidget()->windowHandle(), Qt::LeftButton, {},
                          b->mapTo(owner.GetQWidget(), b->rect().center()));
    }
    COwner owner;
    CButton button;
};

TEST_F(ModalOwner, AModalOpensOverTheMiddleOfItsOwnerUnlessItPlacedItself) {
    const struct {
        const char* name;
        std::optional<CPoint> place_at;
    } cases[] = {{"template place", std::nullopt}, {"placed itself", CPoint(30, 40)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAskDlg dlg(&owner);
        dlg.place_at = c.place_at;
        QRect seen;
        dlg.once_shown = [&] { seen = dlg.GetQWidget()->frameGeometry(); };
        EXPECT_EQ(dlg.DoModal(), IDOK);
        ASSERT_FALSE(seen.isEmpty());
        if (c.place_at) {
            EXPECT_EQ(seen.topLeft(), QPoint(c.place_at->x, c.place_at->y));
        } else {
            // To the pixel but for the frame this platform adds once the window is shown.
            const QPoint middle = owner.GetQWidget()->frameGeometry().center();
            EXPECT_LE(std::abs(seen.center().x() - middle.x()), 2);
            EXPECT_LE(std::abs(seen.center().y() - middle.y()), 2);
        }
    }
}

TEST_F(ModalOwner, ADisabledOwnerRefusesClicksButKeepsItsLookAndItsChildrensState) {
    ASSERT_TRUE(ui_test::serve_until([&] { return owner.GetQWidget()->isVisible(); }));
    const QImage before = owner.GetQWidget()->grab().toImage();
    CAskDlg dlg(&owner);
    QImage during;
    dlg.once_shown = [&] {
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_TRUE(button.IsWindowEnabled());
        EXPECT_TRUE(button.GetQWidget()->isEnabled());
        click_button();
        during = owner.GetQWidget()->grab().toImage();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner.clicks, 0);
    EXPECT_TRUE(during == before);
    EXPECT_TRUE(owner.IsWindowEnabled());
    click_button();
    EXPECT_EQ(owner.clicks, 1);
}

}  // namespace
