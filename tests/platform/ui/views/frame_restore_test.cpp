// A frame on a real X server with a window manager (a private Xvfb with openbox): maximised,
// then restored by the window manager as a double click on its title bar does, the frame keeps
// its title bar on the screen, where the user can reach it. Run by hand with ASAN_OPTIONS
// holding strict_string_checks=0 (see X_CLIENT in cmake/qrx.cmake).

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/views/frame_wnd.h"
#include "tests/app/probe_process.h"
#include "tests/support/xvfb_display.h"

namespace {

using namespace ui;

constexpr UINT IDR_RESTORED = 9301;

// Serves the user-interface thread until `done` holds, at most 10 s; whether it held.
bool serve_until(const std::function<bool()>& done) { return wait_serving(done, 10000); }

// The window's frame as the window manager draws it stays where it is for a moment.
bool settles(const QWidget& window) {
    QRect last = window.frameGeometry();
    return serve_until([&] {
        wait_serving([] { return false; }, 200);
        const QRect now = window.frameGeometry();
        return std::exchange(last, now) == now;
    });
}

TEST(FrameOnTheDesktop, ARestoredFrameKeepsItsTitleBarOnTheScreen) {
    xvfb::display screen(1024, 768);
    probe_process window_manager("/usr/bin/openbox", {}, {{"DISPLAY", screen.name()}});
    // Openbox manages the screen once its check window stands.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!screen.window_titled("Openbox") && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(screen.window_titled("Openbox")) << "openbox did not start";
    screen.use_here();
    int argc = 1;
    char name[] = "restore_test";
    char* argv[] = {name, nullptr};
    QApplication qt(argc, argv);

    CFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(IDR_RESTORED, WS_OVERLAPPEDWINDOW));
    QWidget& window = *frame.GetQWidget();
    // Maximised, with the title bar the window manager gave it above its client area. Openbox
    // names its check window a moment before it takes every new window: a window mapped in
    // that moment stays bare, and is mapped again.
    const auto maximised_with_title_bar = [&] {
        return window.isMaximized() && window.frameGeometry().top() < window.geometry().top();
    };
    bool managed = false;
    for (int attempt = 0; attempt < 3 && !managed; ++attempt) {
        frame.ShowWindow(SW_SHOWMAXIMIZED);
        managed = wait_serving(maximised_with_title_bar, 3000);
        if (!managed) {
            frame.ShowWindow(SW_HIDE);
            wait_serving([] { return false; }, 300);
        }
    }
    ASSERT_TRUE(managed) << "openbox never framed the window";
    ASSERT_TRUE(settles(window));
    const QRect maximised = window.frameGeometry();
    screen.double_click(maximised.center().x(),
                        (maximised.top() + window.geometry().top()) / 2);
    ASSERT_TRUE(serve_until([&] { return !window.isMaximized(); }));
    ASSERT_TRUE(settles(window));

    // Its frame may reach past the screen's edges where the screen is no larger than the
    // frame, but the title bar's top edge lies on the screen, and so does its middle.
    const QRect restored = window.frameGeometry();
    const QRect title_bar(restored.topLeft(), QPoint(restored.right(), window.geometry().top()));
    const QRect available = window.screen()->availableGeometry();
    EXPECT_TRUE(title_bar.top() >= available.top() && available.contains(title_bar.center()))
        << "title bar (" << title_bar.left() << "," << title_bar.top() << ")-(" << title_bar.right()
        << "," << title_bar.bottom() << ") on a screen of " << available.width() << "x"
        << available.height();
    frame.DestroyWindow();
}

}  // namespace
