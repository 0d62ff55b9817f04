// Where a modal dialog opens over its owner, what the owner looks like and hears while the
// dialog runs, and where the user's click on it sends the keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/core/teardown.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/message_box.h"
#include "tests/platform/ui/ok_dialog_template.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// Template id both dialog classes register before use.
constexpr UINT IDD_ASK = 9101;
// Control id of the owner's button, routed by the message map to COwner::OnButton.
constexpr UINT kOwnerButton = 100;

// A dialog that may place itself while it initialises, and runs a check once it is shown.
class CAskDlg : public CDialog {
public:
    // Registers the template in the constructor, so it exists before DoModal loads it.
    explicit CAskDlg(CWnd* owner) : CDialog(IDD_ASK, owner) {
        ui_test::register_ok_dialog_template(IDD_ASK, "ask");
    }
    // When set, OnInitDialog moves the dialog's top-left here, keeping its size, without a
    // repaint.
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
        // A zero-delay timer fires only once the modal loop serves events, after the dialog is
        // shown; it then runs the check and ends with IDOK, so DoModal returns.
        QTimer::singleShot(0, GetQWidget(), [this] {
            if (once_shown) {
                once_shown();
            }
            EndDialog(IDOK);
        });
        return TRUE;
    }
};

// A dialog that stays until it is ended.
class CHeldDlg : public CDialog {
public:
    // No OnInitDialog override: DoModal returns only when something else ends it.
    explicit CHeldDlg(CWnd* owner) : CDialog(IDD_ASK, owner) {
        ui_test::register_ok_dialog_template(IDD_ASK, "ask");
    }
};

// MessageBox hands back no widget, so the box just opened is found as a visible top-level
// QMessageBox not already in known; nullptr if none.
QMessageBox* box_not_in(const std::vector<QWidget*>& known) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible() &&
            std::find(known.begin(), known.end(), box) == known.end()) {
            return box;
        }
    }
    return nullptr;
}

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
    // Owner at (100, 50), 600×400, with a push button at (20, 20) inside it.
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(100, 50, 700, 450),
                                   nullptr, 0));
        ASSERT_TRUE(button.CreateEx(0, "press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                    CRect(20, 20, 120, 50), &owner, kOwnerButton));
    }
    // other is created by only one test, so it is destroyed only when it has a window handle.
    void TearDown() override {
        if (other.GetSafeHwnd() != 0) {
            other.DestroyWindow();
        }
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }
    // Clicks the button's centre mapped into the owner's coordinates and sent to the owner's
    // window, so the click passes through the owner as a real one would and a disabled owner can
    // refuse it.
    void click_button() {
        QWidget* b = button.GetQWidget();
        QTest::mouseClick(owner.GetQWidget()->windowHandle(), Qt::LeftButton, {},
                          b->mapTo(owner.GetQWidget(), b->rect().center()));
    }
    enum class modal_kind { dialog, box };
    enum class over { owner, previous_modal, other_window };
    struct opening {
        modal_kind kind;
        over shown_over;
    };

    // Opens `modals` in turn on this thread, each in the loop of the one before, runs `inside`
    // with their windows while all of them stand, then ends them.
    void open_in_turn(const std::vector<opening>& modals, std::vector<QWidget*>& windows,
                      const std::vector<CWnd*>& dialogs, const std::function<void()>& inside) {
        // windows.size() is the depth: each level records one window before recursing.
        const std::size_t next = windows.size();
        if (next == modals.size()) {
            inside();
            dismiss_modals();
            return;
        }
        const opening& o = modals[next];
        // previous_modal takes the newest dialog in dialogs; boxes are never added to dialogs.
        CWnd* owner_of_next = o.shown_over == over::owner          ? &owner
                              : o.shown_over == over::other_window ? &other
                                                                   : dialogs.back();
        if (o.kind == modal_kind::dialog) {
            CHeldDlg dlg(owner_of_next);
            // Captures dlg by reference, which holds because the timer fires inside DoModal while
            // dlg still lives.
            QTimer::singleShot(0, [&] {
                windows.push_back(dlg.GetQWidget());
                std::vector<CWnd*> with_this = dialogs;
                with_this.push_back(&dlg);
                open_in_turn(modals, windows, with_this, inside);
            });
            // Each held dialog is expected back with IDCANCEL once the innermost level has run
            // dismiss_modals.
            EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        } else {
            QTimer::singleShot(0, [&] {
                // Excluding windows already recorded makes a second box pick the newly opened one.
                windows.push_back(box_not_in(windows));
                open_in_turn(modals, windows, dialogs, inside);
            });
            EXPECT_EQ(MessageBox(owner_of_next->GetSafeHwnd(), "held", "box", MB_OK), IDOK);
        }
    }

    COwner owner;
    CButton button;
    CWnd other;
};

// Without place_at the dialog must be centred on the owner; with it, the dialog stays where it put
// itself.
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
            // Within 2 px of the owner's frame centre on each axis.
            EXPECT_LE(std::abs(seen.center().x() - middle.x()), 2);
            EXPECT_LE(std::abs(seen.center().y() - middle.y()), 2);
        }
    }
}

TEST_F(ModalOwner, ADisabledOwnerRefusesClicksButKeepsItsLookAndItsChildrensState) {
    // The owner must be shown before grabbing it, or the before image would be empty.
    ASSERT_TRUE(ui_test::serve_until([&] { return owner.GetQWidget()->isVisible(); }));
    const QImage before = owner.GetQWidget()->grab().toImage();
    CAskDlg dlg(&owner);
    QImage during;
    dlg.once_shown = [&] {
        // The owner is disabled while its children keep their own enabled state.
        EXPECT_FALSE(owner.IsWindowEnabled());
        EXPECT_TRUE(button.IsWindowEnabled());
        EXPECT_TRUE(button.GetQWidget()->isEnabled());
        // Clicked while the dialog runs: the disabled owner refuses it, so clicks stays 0.
        click_button();
        during = owner.GetQWidget()->grab().toImage();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner.clicks, 0);
    // Disabling the owner changes nothing on its picture.
    EXPECT_TRUE(during == before);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // After the dialog ends the owner is enabled again and the same click counts.
    click_button();
    EXPECT_EQ(owner.clicks, 1);
}

TEST_F(ModalOwner, ActivatingAnOwnerTheModalDisabledActivatesItsNewestModal) {
    ASSERT_TRUE(
        other.CreateEx(0, "other", WS_POPUP | WS_VISIBLE, CRect(720, 50, 920, 250), nullptr, 0));
    // Marks the owner itself as the expected active window instead of an index into windows.
    constexpr int the_owner = -1;
    const struct {
        const char* name;
        std::vector<opening> modals;
        int activated;  // which of the modals takes the activation, or the owner itself
    } cases[] = {
        {"a dialog", {{modal_kind::dialog, over::owner}}, 0},
        {"a dialog, then a box",
         {{modal_kind::dialog, over::owner}, {modal_kind::box, over::owner}},
         1},
        {"a box, then a dialog",
         {{modal_kind::box, over::owner}, {modal_kind::dialog, over::owner}},
         1},
        {"a dialog and a box over it",
         {{modal_kind::dialog, over::owner}, {modal_kind::box, over::previous_modal}},
         1},
        {"a dialog of another window", {{modal_kind::dialog, over::other_window}}, the_owner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QWidget*> windows;
        bool checked = false;
        // Opens the case's modals one inside another and checks activation while all of them are
        // open.
        open_in_turn(c.modals, windows, {}, [&] {
            ASSERT_EQ(windows.size(), c.modals.size());
            // Each message box must have been found by box_not_in.
            ASSERT_TRUE(std::find(windows.begin(), windows.end(), nullptr) == windows.end());
            QWidget* expected =
                c.activated == the_owner ? owner.GetQWidget() : windows[c.activated];
            // As the window manager delivers a click on the owner.
            ui_test::event_counter activations(owner.GetQWidget(), [](QObject*, QEvent* e) {
                return e->type() == QEvent::WindowActivate;
            });
            owner.GetQWidget()->activateWindow();
            EXPECT_TRUE(ui_test::serve_until([&] {
                return activations.count > 0 && QApplication::activeWindow() == expected;
            })) << "active: "
                << (QApplication::activeWindow() != nullptr
                        ? QApplication::activeWindow()->windowTitle().toStdString()
                        : "none");
            // Served 100 ms more so that a later activation change would show.
            ui_test::serve_for(100);
            EXPECT_EQ(QApplication::activeWindow(), expected);
            checked = true;
        });
        EXPECT_TRUE(checked);
        // Once every modal has ended, the owner is enabled again.
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
}

}  // namespace
