#pragma once

// What the control tests share: a parent window painted in one known colour, pictures made
// by the test in a temporary folder, simulated mouse input, and the pixels of what a window
// shows.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace controls_test {

// The control ids the tests use, as the login dialog numbers its controls.
inline constexpr ui::UINT kButtonId = 1000;
inline constexpr ui::UINT kCheckBoxId = 1067;
inline constexpr ui::UINT kComboId = 1144;

// A top-level window filled with `fill`. Its message map logs the notifications that reach
// it ("<code> from <id>"): BN_CLICKED of the button and the check box, CBN_SELCHANGE of the
// combo box.
class CPaintedParent : public ui::CWnd {
public:
    QColor fill{40, 120, 60};
    std::vector<std::string> commands;

protected:
    void OnPaint();
    void OnButtonClicked() { log(ui::BN_CLICKED, kButtonId); }
    void OnCheckBoxClicked() { log(ui::BN_CLICKED, kCheckBoxId); }
    void OnComboSelChange() { log(ui::CBN_SELCHANGE, kComboId); }
    DECLARE_MESSAGE_MAP()

private:
    void log(ui::UINT code, ui::UINT id);
};

// Serves the user-interface thread until `done` holds; false after `timeout_ms`.
bool serve_until(const std::function<bool()>& done, int timeout_ms = 3000);
// Serves queued work (repaints included) for a moment.
void settle();

// Sends a mouse event to the window's widget at `at` (client coordinates).
void mouse(ui::CWnd& wnd, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton);
void leave(ui::CWnd& wnd);
void click(ui::CWnd& wnd, QPoint at);

// What the window shows, its children and shape included: the part of the top-level window
// that holds `wnd`.
QImage shot(ui::CWnd& wnd);

// Pictures written by the test.
class picture_folder {
public:
    // A `width` x `height` ARGB picture of one colour, with pixel (0, 0) in `corner` to tell
    // pictures apart; returns its path (GBK is ASCII here).
    std::string png(const std::string& name, int width, int height, QColor fill,
                    QColor corner = QColor());
    std::string bmp(const std::string& name, int width, int height, QColor fill);
    std::string path(const std::string& name) const;

private:
    QTemporaryDir dir_;
};

// RGB distance per channel within `tolerance`.
bool near(QRgb actual, QColor expected, int tolerance = 1);
std::string describe(QRgb pixel);

}  // namespace controls_test
