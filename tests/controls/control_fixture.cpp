/*
 * Helpers shared by the control tests, all run on the main thread, which owns the one
 * QApplication. A gtest global environment creates it before the first test and removes it after
 * the last. CPaintedParent paints its client area one solid colour and logs the command
 * notifications its children send. The free functions drive the event loop, send synthetic mouse
 * events to a window's widget, capture what a window shows, write test pictures and compare
 * pixels. shot settles pending events before grabbing, so a capture taken right after input shows
 * the repaint it caused.
 */
#include "tests/controls/control_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"

namespace controls_test {
namespace {

// One application object for the whole program, made on the main thread, which every test
// runs on: that thread is the user-interface thread.
class application_environment : public ::testing::Environment {
public:
    // argc_ and argv_ are members because QApplication keeps references to them for its whole
    // life.
    void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
    void TearDown() override {
        // Deferred deletions are delivered first, so widgets queued for deletion are destroyed
        // while the application still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        app_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "controls_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation; gtest takes ownership of the object and calls SetUp
// before the first test.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new application_environment);

}  // namespace

BEGIN_MESSAGE_MAP(CPaintedParent, CWnd)
ON_WM_PAINT()
ON_BN_CLICKED(kButtonId, &CPaintedParent::OnButtonClicked)
ON_BN_CLICKED(kCheckBoxId, &CPaintedParent::OnCheckBoxClicked)
ON_CBN_SELCHANGE(kComboId, &CPaintedParent::OnComboSelChange)
END_MESSAGE_MAP()

void CPaintedParent::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    // The whole client area is `fill`, so any other colour in a shot comes from a child or the
    // window's shape. Each QColor channel is 0 to 255 and fits ui::BYTE.
    dc.FillSolidRect(&client,
                     ui::RGB(static_cast<ui::BYTE>(fill.red()), static_cast<ui::BYTE>(fill.green()),
                             static_cast<ui::BYTE>(fill.blue())));
}

void CPaintedParent::log(ui::UINT code, ui::UINT id) {
    // Example: a click on the button logs BN_CLICKED's numeric value followed by " from 1000".
    commands.push_back(std::to_string(code) + " from " + std::to_string(id));
}

bool serve_until(const std::function<bool()>& done, int timeout_ms) {
    return ui::wait_serving(done, timeout_ms);
}

void settle() {
    // Several rounds, because handling one batch of events can post more.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
}

void mouse(ui::CWnd& wnd, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QWidget* w = wnd.GetQWidget();
    // Only a press reports the button as held; a move or release reports no buttons down.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void leave(ui::CWnd& wnd) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(wnd.GetQWidget(), &e);
}

void click(ui::CWnd& wnd, QPoint at) {
    mouse(wnd, QEvent::MouseMove, at);
    mouse(wnd, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(wnd, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// Grabs the whole top-level window and crops `wnd`'s rectangle, so children and the window's shape
// appear as drawn. The ARGB32 conversion gives every shot one pixel format for pixel()
// comparisons.
QImage shot(ui::CWnd& wnd) {
    settle();
    QWidget* w = wnd.GetQWidget();
    QWidget* top = w->window();
    const QImage whole = top->grab().toImage();
    const QPoint origin = w->mapTo(top, QPoint(0, 0));
    return whole.copy(QRect(origin, w->size())).convertToFormat(QImage::Format_ARGB32);
}

std::string picture_folder::path(const std::string& name) const {
    return dir_.filePath(QString::fromStdString(name)).toStdString();
}

std::string picture_folder::png(const std::string& name, int width, int height, QColor fill,
                                QColor corner) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(fill);
    // An invalid `corner`, the default, leaves every pixel `fill`.
    if (corner.isValid()) {
        image.setPixelColor(0, 0, corner);
    }
    const std::string file = path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(file), "PNG")) << file;
    return file;
}

std::string picture_folder::bmp(const std::string& name, int width, int height, QColor fill) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(fill);
    const std::string file = path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(file), "BMP")) << file;
    return file;
}

// Alpha is ignored. Example: (41,120,59) against (40,120,60) at tolerance 1 is near; (42,120,60)
// is not.
bool near(QRgb actual, QColor expected, int tolerance) {
    return std::abs(qRed(actual) - expected.red()) <= tolerance &&
           std::abs(qGreen(actual) - expected.green()) <= tolerance &&
           std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

std::string describe(QRgb pixel) {
    return "(" + std::to_string(qRed(pixel)) + "," + std::to_string(qGreen(pixel)) + "," +
           std::to_string(qBlue(pixel)) + "," + std::to_string(qAlpha(pixel)) + ")";
}

}  // namespace controls_test
