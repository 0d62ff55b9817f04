/*
 * Sends simulated Qt mouse, wheel, key and input-method events to a child window and checks, in
 * order, the window messages its handlers log; it then checks child lookup and geometry on a frame
 * with one child. CInputLog appends one line per message to a log it shares with its CFrame
 * parent, and CFrame adds a line for WM_CLOSE and drops F1 key-downs in PreTranslateMessage. Each
 * input case builds a fresh frame and child, so the log holds only that case's messages.
 */
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using log_t = std::vector<std::string>;

std::string point_text(CPoint p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Logs every input message it gets; asks for WM_MOUSELEAVE whenever the mouse moves over it.
class CInputLog : public CWnd {
public:
    explicit CInputLog(log_t& log) : log_(log) {}

protected:
    void OnMouseMove(UINT flags, CPoint p) {
        add("move " + std::to_string(flags) + " " + point_text(p));
        // Each move asks for leave tracking again; the leave case expects a single leave even when
        // Qt sends Leave twice, so one request yields one leave.
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = GetSafeHwnd();
        TrackMouseEvent(&tme);
    }
    void OnLButtonDown(UINT flags, CPoint p) {
        add("ldown " + std::to_string(flags) + " " + point_text(p));
    }
    void OnLButtonUp(UINT flags, CPoint p) {
        add("lup " + std::to_string(flags) + " " + point_text(p));
    }
    void OnLButtonDblClk(UINT flags, CPoint p) {
        add("ldbl " + std::to_string(flags) + " " + point_text(p));
    }
    void OnRButtonDown(UINT flags, CPoint p) {
        add("rdown " + std::to_string(flags) + " " + point_text(p));
    }
    void OnRButtonUp(UINT flags, CPoint p) {
        add("rup " + std::to_string(flags) + " " + point_text(p));
    }
    // Logs only the delta; returning TRUE reports the wheel as handled.
    BOOL OnMouseWheel(UINT, short delta, CPoint) {
        add("wheel " + std::to_string(delta));
        return TRUE;
    }
    void OnMouseLeave() { add("leave"); }
    void OnKeyDown(UINT c, UINT, UINT) { add("keydown " + std::to_string(c)); }
    void OnKeyUp(UINT c, UINT, UINT) { add("keyup " + std::to_string(c)); }
    void OnSysKeyDown(UINT c, UINT, UINT) {
        add("syskeydown " + std::to_string(c));
        // Default() hands the key on to default processing; the alt+f4 case relies on this,
        // expecting the frame's close line right after this one.
        Default();
    }
    void OnChar(UINT c, UINT, UINT) { add("char " + std::to_string(c)); }

    DECLARE_MESSAGE_MAP()

private:
    void add(const std::string& line) { log_.push_back(line); }
    log_t& log_;
};

BEGIN_MESSAGE_MAP(CInputLog, CWnd)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_MOUSELEAVE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SYSKEYDOWN()
ON_WM_CHAR()
END_MESSAGE_MAP()

// The top-level window: takes F1 key-downs out of the loop and logs WM_CLOSE.
class CFrame : public CWnd {
public:
    explicit CFrame(log_t& log) : log_(log) {}
    // Returning TRUE takes the message out before it is dispatched, so an F1 press logs only its
    // key-up (112).
    BOOL PreTranslateMessage(MSG* msg) override {
        return msg->message == WM_KEYDOWN && msg->wParam == VK_F1 ? TRUE : FALSE;
    }

protected:
    void OnClose() { log_.push_back("close"); }
    DECLARE_MESSAGE_MAP()

private:
    log_t& log_;
};

BEGIN_MESSAGE_MAP(CFrame, CWnd)
ON_WM_CLOSE()
END_MESSAGE_MAP()

void send_mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                Qt::MouseButtons held) {
    // The event carries both the child-local point and its screen form; the child logs the local
    // one, so the expected points equal the ones given.
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

struct input_case {
    const char* name;
    std::function<void(QWidget*)> act;
    log_t expected;
};

TEST(Input, SimulatedInputArrivesAsMessages) {
    const input_case cases[] = {
        {"move without a button",
         [](QWidget* w) {
             send_mouse(w, QEvent::MouseMove, {5, 6}, Qt::NoButton, Qt::NoButton);
         },
         {"move 0 5,6"}},
        {"left click",
         [](QWidget* w) {
             // Button flags are the buttons held after the event: 1 (left) while pressed and 0
             // after release; a right press logs 2.
             send_mouse(w, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
             send_mouse(w, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
         },
         {"ldown 1 3,4", "lup 0 3,4"}},
        {"double click",
         [](QWidget* w) {
             send_mouse(w, QEvent::MouseButtonDblClick, {7, 8}, Qt::LeftButton, Qt::LeftButton);
         },
         {"ldbl 1 7,8"}},
        {"right click",
         [](QWidget* w) {
             send_mouse(w, QEvent::MouseButtonPress, {1, 2}, Qt::RightButton, Qt::RightButton);
             send_mouse(w, QEvent::MouseButtonRelease, {1, 2}, Qt::RightButton, Qt::NoButton);
         },
         {"rdown 2 1,2", "rup 0 1,2"}},
        {"leave after a tracked move, once",
         [](QWidget* w) {
             send_mouse(w, QEvent::MouseMove, {9, 9}, Qt::NoButton, Qt::NoButton);
             QEvent leave(QEvent::Leave);
             QCoreApplication::sendEvent(w, &leave);
             QCoreApplication::sendEvent(w, &leave);
         },
         {"move 0 9,9", "leave"}},
        {"wheel",
         [](QWidget* w) {
             // A vertical angle delta of 120, one wheel notch, arrives unchanged as the message's
             // delta.
             QWheelEvent e(QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))), QPoint(),
                           QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(w, &e);
         },
         {"wheel 120"}},
        {"letter",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_A); },
         {"keydown 65", "char 97", "keyup 65"}},
        {"enter",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); },
         {"keydown 13", "char 13", "keyup 13"}},
        {"ctrl+c",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier); },
         {"keydown 17", "keydown 67", "char 3", "keyup 67", "keyup 17"}},
        {"arrow key types nothing",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Left); },
         {"keydown 37", "keyup 37"}},
        {"chinese character committed by the input method",
         [](QWidget* w) {
             // Committed input-method text arrives as char messages only, with no key-down or
             // key-up: two char messages for this one character, the same as the key press with
             // text below.
             QInputMethodEvent e;
             e.setCommitString(QString::fromUtf16(u"中"));
             QCoreApplication::sendEvent(w, &e);
         },
         {"char 214", "char 208"}},
        {"chinese character typed as a key",
         [](QWidget* w) {
             // A key press with key code 0 but carrying text yields only char messages; no
             // key-down is logged for it.
             QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf16(u"文"));
             QCoreApplication::sendEvent(w, &e);
         },
         {"char 206", "char 196"}},
        {"key-down taken by the frame's PreTranslateMessage",
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_F1); },
         {"keyup 112"}},
        {"alt+f4 closes the top-level window",
         [](QWidget* w) {
             // Sent as a bare key press with Alt held: the child logs syskeydown 115 and, through
             // Default(), the frame logs close; no release is sent.
             QKeyEvent e(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
             QCoreApplication::sendEvent(w, &e);
         },
         {"syskeydown 115", "close"}},
    };
    for (const input_case& c : cases) {
        log_t log;
        CFrame frame(log);
        ASSERT_TRUE(frame.CreateEx(0, "frame", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
        CInputLog child(log);
        ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 110), &frame, 5));
        frame.ShowWindow(SW_SHOW);
        c.act(child.GetQWidget());
        EXPECT_EQ(log, c.expected) << c.name;
    }
    ui_test::flush_deferred();
}

TEST(Input, ChildLookupAndGeometry) {
    log_t log;
    CFrame frame(log);
    ASSERT_TRUE(frame.CreateEx(0, "frame", WS_POPUP, CRect(30, 40, 230, 240), nullptr, 0));
    CInputLog child(log);
    ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 20, 60, 50), &frame, 5));
    EXPECT_EQ(frame.GetDlgItem(5), &child);
    EXPECT_EQ(frame.GetDlgItem(6), nullptr);
    EXPECT_EQ(child.GetParent(), &frame);
    EXPECT_EQ(child.GetDlgCtrlID(), 5);
    CRect r;
    // The child's rect is relative to the frame's client area, whose screen origin is (30,40),
    // giving the window rect (40,60)-(90,90).
    child.GetWindowRect(&r);
    EXPECT_EQ(r, CRect(40, 60, 90, 90));
    POINT p{1, 2};
    // (1,2) in the child's client area plus the child's screen origin (40,60) gives (41,62).
    child.ClientToScreen(&p);
    EXPECT_EQ(CPoint(p), CPoint(41, 62));
    frame.SetDlgItemText(5, "\xD6\xD0");
    std::string text;
    // The count returned is in bytes, so the two-byte string gives 2, and the bytes come back
    // unchanged.
    EXPECT_EQ(frame.GetDlgItemText(5, text), 2);
    EXPECT_EQ(text, "\xD6\xD0");
    frame.DestroyWindow();
    // Destroying the frame also destroys its child, which clears the child's handle even though
    // the object still exists.
    EXPECT_EQ(child.GetSafeHwnd(), 0u);
}

}  // namespace
