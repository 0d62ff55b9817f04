// Frame windows: the MDI frame's layout of menu bar, work area and status bar, its maximised
// child following the frame's size, the route of menu commands, the least size a frame
// answers with WM_GETMINMAXINFO, and the status bar's panes.

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/string_table.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/views/mdi_wnd.h"
#include "platform/ui/views/menu.h"
#include "platform/ui/views/status_bar.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDR_FRAME = 9101;
constexpr UINT IDR_CHILD = 9102;
constexpr UINT ID_BY_VIEW = 9201;
constexpr UINT ID_BY_CHILD = 9202;
constexpr UINT ID_BY_FRAME = 9203;
constexpr UINT ID_BY_APP = 9204;
constexpr UINT ID_BY_NOBODY = 9205;
constexpr UINT ID_PANE_A = 9301;
constexpr UINT ID_PANE_B = 9302;

// Log of which handler took each command, in order. It is a function-local static so handlers in
// several classes share it, and SetUp clears it for each test.
std::vector<std::string>& handled() {
    static std::vector<std::string> log;
    return log;
}

void register_resources() {
    // Registration happens once per process through a static initialiser, because every test's
    // SetUp calls this and the string and menu tables are global.
    static const bool done = [] {
        register_string(IDR_FRAME, "测试框架");
        register_string(ID_PANE_A, "甲乙丙");
        // Menu IDR_FRAME has one popup whose items map to the view, child, frame, application and
        // nobody. An entry with empty text and id 0 sits between the child and frame items.
        register_menu_template({IDR_FRAME,
                                {{"文件(&F)",
                                  0,
                                  {{"视图", ID_BY_VIEW, {}},
                                   {"子窗口", ID_BY_CHILD, {}},
                                   {"", 0, {}},
                                   {"框架", ID_BY_FRAME, {}},
                                   {"程序", ID_BY_APP, {}},
                                   {"无人", ID_BY_NOBODY, {}}}}}});
        return true;
    }();
    (void)done;
}

class test_view : public CWnd {
protected:
    // Views are made with new and delete themselves when their window ends, so no other code
    // deletes them.
    void PostNcDestroy() override { delete this; }
    void OnByView() { handled().push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
// The view handles only ID_BY_VIEW; the routing test checks that it wins over the child's handler
// for the same id.
BEGIN_MESSAGE_MAP(test_view, CWnd)
ON_COMMAND(ID_BY_VIEW, &test_view::OnByView)
END_MESSAGE_MAP()

class test_child : public CMDIChildWnd {
public:
    test_view* view = nullptr;

protected:
    // Fills the child's client area with one view under AFX_IDW_PANE_FIRST and makes it active, so
    // commands reach it before they reach the child.
    BOOL OnCreateClient(CREATESTRUCT*, CCreateContext*) override {
        view = new test_view;
        CRect area;
        GetClientRect(&area);
        if (!view->Create("", WS_CHILD | WS_VISIBLE, area, this, AFX_IDW_PANE_FIRST)) {
            return FALSE;
        }
        SetActiveView(view);
        return TRUE;
    }
    // Not reached while the view is active, since the view takes ID_BY_VIEW first and the routing
    // test expects "view".
    void OnByView() { handled().push_back("child-view"); }
    void OnByChild() { handled().push_back("child"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(test_child, CMDIChildWnd)
ON_COMMAND(ID_BY_VIEW, &test_child::OnByView)
ON_COMMAND(ID_BY_CHILD, &test_child::OnByChild)
END_MESSAGE_MAP()

class test_frame : public CMDIFrameWnd {
public:
    CStatusBar status;
    CMenu menu;
    bool refuse_client = false;

protected:
    // The status bar is created after the base OnCreate has made the frame; a failure in either
    // step returns -1, which ends the creation.
    int OnCreate(CREATESTRUCT* cs) {
        if (CMDIFrameWnd::OnCreate(cs) == -1 || !status.Create(this)) {
            return -1;
        }
        // Pane 0, the separator, is the one that stretches, pane 2 is then set to 140 pixels, and
        // the last pane shows the Caps Lock state.
        const UINT panes[] = {ID_SEPARATOR, ID_PANE_A, ID_PANE_B, ID_INDICATOR_CAPS};
        status.SetIndicators(panes, 4);
        status.SetPaneInfo(2, ID_PANE_B, SBPS_NORMAL, 140);
        return 0;
    }
    BOOL OnCreateClient(CREATESTRUCT* cs, CCreateContext* context) override {
        // refuse_client lets a test make client creation fail, which must make LoadFrame fail.
        return refuse_client ? FALSE : CMDIFrameWnd::OnCreateClient(cs, context);
    }
    // This 800x600 least track size is what the minimum-size test expects as the widget's minimum
    // size.
    void OnGetMinMaxInfo(MINMAXINFO* info) {
        info->ptMinTrackSize.x = 800;
        info->ptMinTrackSize.y = 600;
    }
    // Reached for ID_BY_CHILD only while there is no active child, since a child handles that id
    // first.
    void OnByChild() { handled().push_back("frame-child"); }
    void OnByFrame() { handled().push_back("frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(test_frame, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_GETMINMAXINFO()
ON_COMMAND(ID_BY_CHILD, &test_frame::OnByChild)
ON_COMMAND(ID_BY_FRAME, &test_frame::OnByFrame)
END_MESSAGE_MAP()

class test_app : public CWinApp {
public:
    // Last stop of the route. It takes only ID_BY_APP and returns FALSE for everything else, so
    // ID_BY_NOBODY stays unhandled.
    BOOL OnCommand(UINT nID) override {
        if (nID != ID_BY_APP) {
            return FALSE;
        }
        handled().push_back("app");
        return TRUE;
    }
};

class FrameViews : public ::testing::Test {
protected:
    // Order matters: the resources must be registered before LoadFrame reads the title string and
    // before LoadMenu builds the menu from its template.
    void SetUp() override {
        register_resources();
        handled().clear();
        ASSERT_TRUE(frame.LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW));
        ASSERT_TRUE(frame.menu.LoadMenu(IDR_FRAME));
        ASSERT_TRUE(frame.SetMenu(&frame.menu));
        frame.ShowWindow(SW_SHOW);
        // A fixed 1000x700 size, above the 800x600 least size, gives every test the same starting
        // layout.
        frame.MoveWindow(0, 0, 1000, 700);
    }
    void TearDown() override {
        // Flushing deferred deletions keeps one test's widgets from lingering into the next.
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }

    // Tests never delete the returned child; its window goes with the frame's, as the destruction
    // test checks through FromHandle.
    test_child* make_child() {
        auto* child = new test_child;
        EXPECT_TRUE(child->LoadFrame(IDR_CHILD, WS_OVERLAPPEDWINDOW, &frame));
        child->SetWindowText("");
        child->ShowWindow(SW_SHOWMAXIMIZED);
        return child;
    }

    // Searches every QMenu under the frame for an action with exactly this text. It returns null
    // when none matches, which choose turns into a failed assertion.
    QAction* menu_action(const QString& text) {
        for (QMenu* menu : frame.GetQWidget()->findChildren<QMenu*>()) {
            for (QAction* action : menu->actions()) {
                if (action->text() == text) {
                    return action;
                }
            }
        }
        return nullptr;
    }

    // Chooses the menu item and waits for its posted command.
    void choose(const QString& text) {
        QAction* action = menu_action(text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        const std::size_t before = handled().size();
        action->trigger();
        // The command arrives later, so this serves for up to 300 ms until the log grows. A
        // command that nobody takes just runs out the time.
        ui_test::serve_until([&] { return handled().size() > before; }, 300);
    }

    static QRect place(const CWnd& w) { return w.GetQWidget()->geometry(); }

    test_app app;
    test_frame frame;
};

TEST_F(FrameViews, TitleMenuBarWorkAreaAndStatusBarShareTheFrame) {
    EXPECT_EQ(frame.GetWindowText(), "测试框架");
    auto* bar = frame.GetQWidget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().front()->text(), gbk_to_qstring("文件(&F)"));

    CWnd* area = frame.GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(area, nullptr);
    // The work area fills what the menu bar and status bar leave. Say the client is 1000x660, the
    // menu is 20 high and the status bar 22: the area is then QRect(0, 20, 1000, 618).
    const int menu_h = bar->geometry().height();
    const QRect status = place(frame.status);
    EXPECT_GT(menu_h, 0);
    EXPECT_GT(status.height(), 0);
    CRect client;
    frame.GetClientRect(&client);
    // QRect's bottom is inclusive, so the bar's last row lies one above the client rectangle's
    // exclusive bottom.
    EXPECT_EQ(status.bottom(), client.bottom - 1);
    EXPECT_EQ(status.width(), client.Width());
    EXPECT_EQ(place(*area),
              QRect(0, menu_h, client.Width(), client.Height() - menu_h - status.height()));

    test_child* child = make_child();
    EXPECT_EQ(frame.MDIGetActive(), child);
    EXPECT_TRUE(child->IsZoomed());
    // A maximised child and its view fill the work area, at 0,0 in their parents' coordinates.
    EXPECT_EQ(place(*child), QRect(QPoint(0, 0), place(*area).size()));
    EXPECT_EQ(place(*child->view), QRect(QPoint(0, 0), place(*area).size()));
    EXPECT_EQ(frame.GetWindowText(), "测试框架");

    // The maximised child and its pane follow the frame.
    frame.MoveWindow(0, 0, 1200, 900);
    frame.GetClientRect(&client);
    EXPECT_EQ(place(*child).size(), place(*area).size());
    EXPECT_EQ(place(*area).height(), client.Height() - menu_h - place(frame.status).height());
    EXPECT_EQ(place(*child->view).width(), client.Width());

    // A restored child keeps its own rectangle.
    child->ShowWindow(SW_RESTORE);
    // Once the child is restored, resizing the frame must leave the child's own 300x200 rectangle
    // alone.
    child->MoveWindow(10, 10, 300, 200);
    frame.MoveWindow(0, 0, 1100, 800);
    EXPECT_EQ(place(*child), QRect(10, 10, 300, 200));
}

TEST_F(FrameViews, MenuCommandsGoToTheActiveViewThenTheChildThenTheFrameThenTheApplication) {
    // Without a child, the frame and the application.
    choose(gbk_to_qstring("子窗口"));
    choose(gbk_to_qstring("框架"));
    choose(gbk_to_qstring("程序"));
    EXPECT_EQ(handled(), (std::vector<std::string>{"frame-child", "frame", "app"}));

    handled().clear();
    make_child();
    // With an active child, each id stops at the first handler on the route: view, child, frame,
    // then application.
    choose(gbk_to_qstring("视图"));
    choose(gbk_to_qstring("子窗口"));
    choose(gbk_to_qstring("框架"));
    choose(gbk_to_qstring("程序"));
    EXPECT_EQ(handled(), (std::vector<std::string>{"view", "child", "frame", "app"}));

    // A command nobody handles does nothing.
    handled().clear();
    // Triggered directly rather than through choose, which would wait out its full 300 ms; 50 ms
    // of serving gives a posted command time to run.
    menu_action(gbk_to_qstring("无人"))->trigger();
    ui_test::serve_for(50);
    EXPECT_TRUE(handled().empty());
}

TEST_F(FrameViews, TheChildGoesWithTheFrameAndAFailedClientFailsTheFrame) {
    test_child* child = make_child();
    const HWND child_window = child->GetSafeHwnd();
    const HWND view_window = child->view->GetSafeHwnd();
    // Destroying the frame takes the child and its view along, so their old handles no longer map
    // to objects.
    frame.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandle(child_window), nullptr);
    EXPECT_EQ(CWnd::FromHandle(view_window), nullptr);

    test_frame refused;
    refused.refuse_client = true;
    // With the base OnCreateClient skipped, LoadFrame fails and leaves no window handle behind.
    EXPECT_FALSE(refused.LoadFrame(IDR_FRAME, WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(refused.GetSafeHwnd(), 0u);

    auto* orphan = new test_child;
    CWnd plain;
    // With a plain, never-created CWnd as parent the load fails, and the child is still the
    // caller's to delete.
    EXPECT_FALSE(orphan->LoadFrame(IDR_CHILD, WS_OVERLAPPEDWINDOW, &plain));
    delete orphan;
}

TEST_F(FrameViews, TheFrameCannotBeMadeSmallerThanItsMinimumTrackSize) {
    // The 800x600 from OnGetMinMaxInfo appears as the widget's minimum size, so a move to 500x400
    // is held at that size.
    const QSize least = frame.GetQWidget()->minimumSize();
    EXPECT_EQ(least, QSize(800, 600));
    frame.MoveWindow(0, 0, 500, 400);
    EXPECT_GE(place(frame).width(), 800);
    EXPECT_GE(place(frame).height(), 600);
}

// With FWS_ADDTOTITLE the active child's title joins the frame's own title, after it or, with
// FWS_PREFIXTITLE, before it; an empty title adds nothing. Without the style the frame's text
// stays as it is.
TEST_F(FrameViews, TheTitleStylesDecideWhereTheActiveChildsTitleGoes) {
    // While neither title style is set, SetTitle on the child leaves the frame's text alone.
    test_child* child = make_child();
    child->SetTitle("行情");
    EXPECT_EQ(frame.GetWindowText(), "测试框架");
    struct title_case {
        DWORD style;
        const char* child_title;
        const char* frame_text;
    };
    for (const title_case& c : {
             title_case{FWS_ADDTOTITLE, "行情", "测试框架 - 行情"},
             title_case{FWS_ADDTOTITLE | FWS_PREFIXTITLE, "行情", "行情 - 测试框架"},
             title_case{FWS_ADDTOTITLE | FWS_PREFIXTITLE, "", "测试框架"},
             title_case{FWS_ADDTOTITLE, "", "测试框架"},
         }) {
        SCOPED_TRACE(c.frame_text);
        // Both title bits are cleared and the case's bits are set each time, so no case inherits
        // the previous case's style.
        frame.ModifyStyle(FWS_ADDTOTITLE | FWS_PREFIXTITLE, c.style);
        child->SetTitle(c.child_title);
        EXPECT_EQ(frame.GetWindowText(), c.frame_text);
    }
    // Another child made active brings its own title; the frame's own title can change too.
    test_child* other = make_child();
    other->SetTitle("持仓");
    // The last case left FWS_ADDTOTITLE alone with an empty first child, so the new active child's
    // title follows the frame's title.
    EXPECT_EQ(frame.GetWindowText(), "测试框架 - 持仓");
    frame.MDIActivate(child);
    // The first child's title is empty from the last case, so activating it adds nothing.
    EXPECT_EQ(frame.GetWindowText(), "测试框架");
    frame.SetTitle("交易");
    EXPECT_EQ(frame.GetTitle(), "交易");
    // SetTitle on the frame changes its stored title and its text; the active child's empty title
    // adds nothing.
    EXPECT_EQ(frame.GetWindowText(), "交易");
}

// EnableDocking gives the frame an area on each side that bars dock into: empty, they take no
// room from the work area; a docked bar takes its own height or width from it.
TEST_F(FrameViews, DockingAreasLineTheFourSidesAndTakeNoRoomWhileEmpty) {
    CWnd* area = frame.GetDlgItem(AFX_IDW_PANE_FIRST);
    ASSERT_NE(area, nullptr);
    const QRect work = place(*area);
    // CBRS_ALIGN_ANY makes one dock bar per side, found by the four AFX_IDW_DOCKBAR ids.
    frame.EnableDocking(CBRS_ALIGN_ANY);
    const UINT sides[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                          AFX_IDW_DOCKBAR_RIGHT};
    for (const UINT side : sides) {
        ASSERT_NE(frame.GetDlgItem(static_cast<int>(side)), nullptr) << side;
    }
    EXPECT_EQ(place(*area), work);

    CWnd top_bar, left_bar;
    // The bars are plain CWnds made children of the dock bars; RecalcLayout then sizes each dock
    // area from its bars.
    ASSERT_TRUE(top_bar.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 24),
                               frame.GetDlgItem(AFX_IDW_DOCKBAR_TOP), 1));
    ASSERT_TRUE(left_bar.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 100),
                                frame.GetDlgItem(AFX_IDW_DOCKBAR_LEFT), 2));
    frame.RecalcLayout();
    // The top area spans the work area's width at its old top and takes the bar's 24 pixels. The
    // left area starts below it, 30 wide. With a work area of (0,20,1000,600), the work area
    // becomes (30,44,970,576).
    EXPECT_EQ(place(*frame.GetDlgItem(AFX_IDW_DOCKBAR_TOP)),
              QRect(0, work.top(), work.width(), 24));
    EXPECT_EQ(place(*frame.GetDlgItem(AFX_IDW_DOCKBAR_LEFT)),
              QRect(0, work.top() + 24, 30, work.height() - 24));
    EXPECT_EQ(place(*area), QRect(30, work.top() + 24, work.width() - 30, work.height() - 24));
    EXPECT_EQ(place(*frame.GetDlgItem(AFX_IDW_DOCKBAR_BOTTOM)).height(), 0);
    EXPECT_EQ(place(*frame.GetDlgItem(AFX_IDW_DOCKBAR_RIGHT)).width(), 0);
}

TEST_F(FrameViews, StatusPanesKeepTheirWidthsAndTheFirstSeparatorStretches) {
    CStatusBar& bar = frame.status;
    // CommandToIndex gives the pane's position in the indicator array, and -1 for an id it does
    // not hold.
    EXPECT_EQ(bar.CommandToIndex(ID_PANE_B), 2);
    EXPECT_EQ(bar.CommandToIndex(12345), -1);
    // Pane 1's text comes from the string registered under its id.
    EXPECT_EQ(bar.GetPaneText(1), "甲乙丙");
    EXPECT_TRUE(bar.SetPaneText(2, "报价网络：网络故障"));
    EXPECT_EQ(bar.GetPaneText(2), "报价网络：网络故障");
    // Index 9 lies past the four panes, so SetPaneText refuses it.
    EXPECT_FALSE(bar.SetPaneText(9, "x"));

    UINT id = 0, style = 0;
    int width = 0;
    bar.GetPaneInfo(2, id, style, width);
    EXPECT_EQ(id, ID_PANE_B);
    EXPECT_EQ(width, 140);

    CRect boxes[4];
    for (int i = 0; i < 4; ++i) {
        bar.GetItemRect(i, &boxes[i]);
    }
    const int bar_width = place(bar).width();
    // A box is the pane's width plus an inset on both sides; with an inset of 2, say, pane 2's box
    // is 144 wide.
    EXPECT_EQ(boxes[2].Width(), 140 + 2 * CStatusBar::inset);
    // Neighbouring boxes are gap apart, and the last box ends margin short of the bar's right
    // edge.
    EXPECT_EQ(boxes[1].left, boxes[0].right + CStatusBar::gap);
    EXPECT_EQ(boxes[3].right, bar_width - CStatusBar::margin);
    EXPECT_GT(boxes[3].Width(), 2 * CStatusBar::inset);
    // Offscreen the lock keys cannot be read: the Caps Lock pane stays empty.
    QTest::qWait(50);
    EXPECT_EQ(bar.GetPaneText(3), "");

    CRect client;
    frame.GetClientRect(&client);
    frame.MoveWindow(0, 0, 1300, 700);
    CRect client_after;
    frame.GetClientRect(&client_after);
    // The frame's extra 300 pixels must reach the client area whole, or the pane widths below
    // could not be compared.
    ASSERT_EQ(client_after.Width(), client.Width() + 300);
    CRect wider;
    bar.GetItemRect(0, &wider);
    // All the extra width goes to pane 0, the stretching separator, while pane 2 keeps its 140.
    EXPECT_EQ(wider.Width(), boxes[0].Width() + 300);
    bar.GetItemRect(2, &boxes[2]);
    EXPECT_EQ(boxes[2].Width(), 140 + 2 * CStatusBar::inset);

    // The pane's text is drawn inside its box.
    QImage picture(place(bar).size(), QImage::Format_RGB32);
    bar.GetQWidget()->render(&picture);
    bool ink_inside = false;
    // Only the box's interior, one pixel in from each side, is searched for a dark pixel (gray
    // below 100).
    for (int x = boxes[2].left + 1; x < boxes[2].right - 1; ++x) {
        for (int y = boxes[2].top + 1; y < boxes[2].bottom - 1; ++y) {
            ink_inside = ink_inside || qGray(picture.pixel(x, y)) < 100;
        }
    }
    EXPECT_TRUE(ink_inside);
    // The box's left edge, three rows down, must have the gray of 160 the bar draws there.
    EXPECT_EQ(picture.pixelColor(boxes[2].left, boxes[2].top + 3), QColor(160, 160, 160));
}

}  // namespace
