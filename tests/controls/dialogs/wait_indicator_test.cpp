// The wait indicator: brackets of one and two workers, the window's look and modality, and
// the window that neither the user nor the window system can close.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImageReader>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "platform/ui/controls/button.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/util/module_path.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// The indicator windows on the screen.
std::vector<QWidget*> indicators() {
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && std::abs(w->windowOpacity() - 182.0 / 255.0) < 0.005) {
            shown.push_back(w);
        }
    }
    return shown;
}

bool one_indicator() { return indicators().size() == 1; }

using ui_test::serve_for;

// A window with a button that counts its clicks.
class owner_wnd : public CWnd {
public:
    int clicks = 0;

protected:
    void OnGo() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(owner_wnd, CWnd)
ON_BN_CLICKED(1001, &owner_wnd::OnGo)
END_MESSAGE_MAP()

// A worker that takes its steps only when the test allows them.
class stepped_worker {
public:
    template <class... Steps>
    explicit stepped_worker(Steps... steps) {
        thread_ = std::thread([this, steps...] {
            int n = 0;
            for (const auto& step : {std::function<void()>(steps)...}) {
                while (allowed_.load() <= n) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                step();
                done_ = ++n;
            }
            finished_ = true;
        });
    }
    // The steps left run while this thread serves them.
    ~stepped_worker() {
        allowed_ = 1000;
        ui_test::serve_until([this] { return finished_.load(); }, 20000);
        thread_.join();
    }
    // Lets the next step run and serves until it is done.
    bool step() {
        const int target = allowed_.fetch_add(1) + 1;
        return ui_test::serve_until([&] { return done_.load() >= target; });
    }
    // Lets the next step run without waiting for it.
    void allow() { allowed_.fetch_add(1); }
    int done() const { return done_.load(); }

private:
    std::atomic<int> allowed_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

class WaitIndicator : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(200, 150, 600, 450),
                                   nullptr, 0));
        ASSERT_TRUE(
            go.CreateEx(0, "go", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 40), &owner, 1001));
    }
    void TearDown() override {
        EXPECT_TRUE(indicators().empty());
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }
    // A click on the owner's button as the window system delivers it.
    void click_go() {
        QWindow* window = owner.GetQWidget()->windowHandle();
        ASSERT_NE(window, nullptr);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(50, 25));
        serve_for(20);
    }

    owner_wnd owner;
    CButton go;
};

TEST_F(WaitIndicator, TwoWorkersShareOneWindowUntilTheLastEnds) {
    stepped_worker first([&] { begin_wait(&owner); }, [] { end_wait(); });
    stepped_worker second([&] { begin_wait(&owner); }, [] { end_wait(); });
    ASSERT_TRUE(first.step());
    ASSERT_TRUE(second.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    ASSERT_TRUE(first.step());
    serve_for(30);
    EXPECT_TRUE(one_indicator()) << "a bracket is still open";
    ASSERT_TRUE(second.step());
    EXPECT_TRUE(indicators().empty()) << "end_wait returns once the window has gone";
}

TEST_F(WaitIndicator, BracketsInEveryOrder) {
    // begin A, begin B, end B, end A; and a second round after the window has gone.
    for (int round = 0; round < 2; ++round) {
        stepped_worker a([&] { begin_wait(&owner); }, [] { end_wait(); });
        stepped_worker b([&] { begin_wait(&owner); }, [] { end_wait(); });
        ASSERT_TRUE(a.step());
        ASSERT_TRUE(ui_test::serve_until(one_indicator));
        ASSERT_TRUE(b.step());
        ASSERT_TRUE(b.step());
        EXPECT_TRUE(one_indicator());
        ASSERT_TRUE(a.step());
        EXPECT_TRUE(indicators().empty());
    }
    // One worker, nested brackets.
    ui_test::run_worker([&] {
        begin_wait(&owner);
        begin_wait(&owner);
        end_wait();
        end_wait();
    });
    EXPECT_TRUE(indicators().empty());
}

TEST_F(WaitIndicator, EndRightAfterBeginLeavesNoWindow) {
    ui_test::run_worker([&] {
        begin_wait(&owner);
        end_wait();
    });
    serve_for(30);
    EXPECT_TRUE(indicators().empty());
    // The same on the user-interface thread.
    begin_wait(&owner);
    end_wait();
    serve_for(30);
    EXPECT_TRUE(indicators().empty());
    // And after the window showed, from the user-interface thread.
    begin_wait(&owner);
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    end_wait();
    EXPECT_TRUE(indicators().empty());
}

TEST_F(WaitIndicator, EndWithoutBeginDoesNothing) {
    end_wait();
    ui_test::run_worker([] { end_wait(); });
    // The count did not go below zero: one bracket still shows a window.
    begin_wait(&owner);
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    end_wait();
    EXPECT_TRUE(indicators().empty());
}

TEST_F(WaitIndicator, NeitherKeysNorCloseRequestsCloseTheWindow) {
    stepped_worker worker([&] { begin_wait(&owner); }, [] { end_wait(); });
    ASSERT_TRUE(worker.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    QWidget* window = indicators().front();
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier);
    window->close();
    serve_for(30);
    EXPECT_TRUE(one_indicator());
    ASSERT_TRUE(worker.step());
    EXPECT_TRUE(indicators().empty());
}

TEST_F(WaitIndicator, TranslucentRoundedPictureSizedAndModalOverTheOwner) {
    const QSize gif =
        QImageReader(QString::fromStdString(get_app_dir() + "pic/loading.gif")).size();
    ASSERT_TRUE(gif.isValid());
    // The owner takes clicks before.
    click_go();
    ASSERT_EQ(owner.clicks, 1);

    stepped_worker worker([&] { begin_wait(&go); }, [] { end_wait(); });
    ASSERT_TRUE(worker.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    QWidget* window = indicators().front();
    EXPECT_NEAR(window->windowOpacity(), 182.0 / 255.0, 0.002);
    EXPECT_EQ(window->size(), gif + QSize(20, 20));
    const QPoint owner_centre = owner.GetQWidget()->geometry().center();
    EXPECT_LE((window->geometry().center() - owner_centre).manhattanLength(), 2);
    const QRegion shape = window->mask();
    const int w = window->width();
    const int h = window->height();
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)}) {
        EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
    }
    EXPECT_TRUE(shape.contains(QPoint(w / 2, 0)));
    EXPECT_TRUE(shape.contains(QPoint(0, h / 2)));
    const QImage look = window->grab().toImage();
    EXPECT_EQ(look.pixel(3, h / 2) & RGB_MASK, qRgb(85, 85, 85) & RGB_MASK);

    click_go();
    EXPECT_EQ(owner.clicks, 1) << "the owner takes no clicks while the indicator shows";

    ASSERT_TRUE(worker.step());
    click_go();
    EXPECT_EQ(owner.clicks, 2);
}

TEST_F(WaitIndicator, ABracketBegunWhileTheWindowClosesGetsAWindow) {
    stepped_worker first([&] { begin_wait(&owner); }, [] { end_wait(); });
    ASSERT_TRUE(first.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    // The first worker's end_wait asks for the close and waits; nothing is served here, so
    // the window is still closing when the next bracket begins.
    first.allow();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    begin_wait(&owner);
    ASSERT_TRUE(ui_test::serve_until([&] { return first.done() == 2; }));
    ASSERT_TRUE(ui_test::serve_until(one_indicator)) << "the new bracket has its window";
    serve_for(30);
    EXPECT_TRUE(one_indicator());
    end_wait();
    EXPECT_TRUE(indicators().empty());
}

// The user-interface thread is busy elsewhere (inside another long wait) when a worker ends
// the last bracket: the worker's end_wait gives up after its time instead of waiting for
// ever, and the window closes once the thread serves again.
TEST_F(WaitIndicator, AWorkersEndWaitIsBoundedWhileTheUserInterfaceThreadIsBusy) {
    stepped_worker worker([&] { begin_wait(&owner); }, [] { end_wait(200); });
    ASSERT_TRUE(worker.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    worker.allow();
    const auto before = std::chrono::steady_clock::now();
    while (worker.done() < 2 &&
           std::chrono::steady_clock::now() - before < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // serving nothing
    }
    EXPECT_EQ(worker.done(), 2) << "end_wait returned without the user-interface thread";
    EXPECT_TRUE(ui_test::serve_until([] { return indicators().empty(); }));
}

TEST_F(WaitIndicator, AWindowEndedByItsOwnerEndsTheBracketsStillOpen) {
    stepped_worker worker([&] { begin_wait(&owner); }, [] { end_wait(); });
    ASSERT_TRUE(worker.step());
    ASSERT_TRUE(ui_test::serve_until(one_indicator));
    owner.DestroyWindow();
    ui_test::flush_deferred();
    EXPECT_TRUE(indicators().empty());
    ASSERT_TRUE(worker.step()) << "its end_wait finds nothing open and returns";
    ASSERT_TRUE(
        owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(200, 150, 600, 450), nullptr, 0));
}

}  // namespace
