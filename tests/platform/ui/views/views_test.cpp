// Views: a form view made from its template, a scroll view whose children scroll with its
// content inside the bars, the initial update sent down from the frame, and views that live
// for their windows.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/views/form_view.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDD_FORM = 7101;
constexpr int IDC_NOTE = 7102;

// Counts its initial updates and records its deletion through pointers the test owns, because the
// view deletes itself and cannot be inspected afterwards.
class CNoteForm : public CFormView {
public:
    CNoteForm(int* initial_updates, bool* deleted)
        : CFormView(IDD_FORM), initial_updates_(initial_updates), deleted_(deleted) {}
    ~CNoteForm() override { *deleted_ = true; }

    // The base update runs first, and the count rises only once it has returned.
    void OnInitialUpdate() override {
        CFormView::OnInitialUpdate();
        ++*initial_updates_;
    }

    CEdit note;
    std::string note_text = "ready";

protected:
    // DDX_Control attaches note to the template's edit control, and DDX_Text moves note_text to or
    // from it in the direction of the exchange.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_NOTE, note);
        DDX_Text(pDX, IDC_NOTE, note_text);
    }

private:
    int* initial_updates_;
    bool* deleted_;
};

// Paints its content: white, with a blue square at content point (300, 300).
class CPaintedScrollView : public CScrollView {
protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(255, 255, 255));
        // The square sits at content point (300, 300) minus the scroll position, so at position
        // (250, 250) it covers client pixels 50 to 59 on each axis.
        const CPoint at = GetScrollPosition();
        dc.FillSolidRect(300 - at.x, 300 - at.y, 10, 10, RGB(0, 0, 255));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPaintedScrollView, CScrollView)
ON_WM_PAINT()
END_MESSAGE_MAP()

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        // A WS_CHILD template of 200x100 dialog units with one edit, IDC_NOTE, at 10,10 sized
        // 80x12, registered again before each test.
        register_dialog_template({IDD_FORM,
                                  "",
                                  WS_CHILD,
                                  0,
                                  0,
                                  0,
                                  200,
                                  100,
                                  "\xCB\xCE\xCC\xE5",
                                  9,
                                  {{"Edit", IDC_NOTE, "", 10, 10, 80, 12, WS_VISIBLE}}});
        // Every view is made a child of this bare 600x400 popup, so destroying it in TearDown ends
        // them.
        ASSERT_TRUE(
            frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    }
    void TearDown() override {
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }

    CWnd frame;
};

TEST_F(Views, AFormViewHasItsTemplatesControlsAndSizeAndBindsThemAtTheInitialUpdate) {
    int updates = 0;
    bool deleted = false;
    auto* form = new CNoteForm(&updates, &deleted);
    ASSERT_TRUE(form->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &frame, 1));
    ASSERT_NE(form->GetDlgItem(IDC_NOTE), nullptr);
    const CSize total = form->GetTotalSize();
    // Dialog units scale to more than one pixel each, so the 200x100 template gives a total size
    // above 200x100.
    EXPECT_GT(total.cx, 200) << "dialog units are larger than pixels";
    EXPECT_GT(total.cy, 100);

    // Sent to every descendant; the form's initial update runs the data exchange, which binds note
    // and writes "ready" into it.
    frame.SendMessageToDescendants(WM_INITIALUPDATE);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(form->note.GetSafeHwnd(), form->GetDlgItem(IDC_NOTE)->GetSafeHwnd());
    EXPECT_EQ(form->note.GetWindowText(), "ready");

    form->note.SetWindowText("changed");
    // UpdateData(TRUE) reads the controls back into the members.
    EXPECT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->note_text, "changed");

    frame.DestroyWindow();
    EXPECT_TRUE(deleted) << "a view lives for its window";
}

TEST_F(Views, AFormViewWithoutItsTemplateIsNoWindow) {
    int updates = 0;
    bool deleted = false;
    class CMissingForm : public CFormView {
    public:
        // No template is registered under 7199, so Create must fail.
        explicit CMissingForm(bool* deleted) : CFormView(7199), deleted_(deleted) {}
        ~CMissingForm() override { *deleted_ = true; }

    private:
        bool* deleted_;
    };
    auto* form = new CMissingForm(&deleted);
    EXPECT_FALSE(form->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &frame, 1));
    EXPECT_TRUE(deleted) << "the failed window took its view along";
    EXPECT_EQ(updates, 0);
}

TEST_F(Views, DeletingAViewEndsItsWindowOnce) {
    int updates = 0;
    bool deleted = false;
    auto* form = new CNoteForm(&updates, &deleted);
    ASSERT_TRUE(form->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &frame, 1));
    const HWND h = form->GetSafeHwnd();
    // Deleting the object directly must also destroy its window, after which IsWindow reports
    // false for the old handle.
    delete form;
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(Views, ScrollBarsAppearWhereTheContentDoesNotFitAndChildrenScrollWithIt) {
    auto* view = new CPaintedScrollView;
    ASSERT_TRUE(view->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 1));
    CWnd child;
    ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, CRect(50, 60, 70, 80), view, 2));

    CRect client;
    view->GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 400, 300)) << "no bars while nothing is set";

    // 1000 is wider than the 400-pixel client and needs a horizontal bar, while 250 still fits the
    // height left under that bar, so no vertical bar appears.
    view->SetScrollSizes(MM_TEXT, CSize(1000, 250));
    view->GetClientRect(&client);
    EXPECT_LT(client.Height(), 300) << "a horizontal bar below";
    EXPECT_EQ(client.Width(), 400) << "no vertical bar: the height fits";

    view->ScrollToPosition(CPoint(40, 0));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(40, 0));
    // The child moves with the content: x becomes 50 - 40 = 10, and y stays 60.
    EXPECT_EQ(child.GetQWidget()->geometry().topLeft(), QPoint(10, 60));
    view->ScrollToPosition(CPoint(5000, 0));
    // A position past the end is held to the total minus the client width: 1000 - 400 = 600.
    EXPECT_EQ(view->GetScrollPosition(), CPoint(1000 - 400, 0)) << "the last page";

    view->SetScrollSizes(MM_TEXT, CSize(1000, 2000));
    view->ScrollToPosition(CPoint(250, 250));
    const QImage image = view->GetQWidget()->grab().toImage();
    // With position (250, 250), the square lands at client 50 to 59, so (52, 52) is blue and (45,
    // 45) is white.
    EXPECT_EQ(QColor(image.pixel(52, 52)), QColor(0, 0, 255)) << "content point (300, 300)";
    EXPECT_EQ(QColor(image.pixel(45, 45)), QColor(255, 255, 255));

    // Content smaller than the client resets the position to 0,0 and removes both bars.
    view->SetScrollSizes(MM_TEXT, CSize(10, 10));
    EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
    EXPECT_EQ(child.GetQWidget()->geometry().topLeft(), QPoint(50, 60)) << "back in place";
    view->GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 400, 300));

    // Only MM_TEXT is used here; the mode value 2 is rejected with std::invalid_argument.
    EXPECT_THROW(view->SetScrollSizes(2, CSize(10, 10)), std::invalid_argument);
}

}  // namespace
