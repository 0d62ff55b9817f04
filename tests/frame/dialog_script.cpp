#include "tests/frame/dialog_script.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <filesystem>

#include "platform/base/folders.h"
#include "platform/ui/core/wnd_widget.h"

namespace frame_test {

dialog_script::dialog_script() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

dialog_script::~dialog_script() { timer_.stop(); }

bool dialog_script::done() const { return next_ == steps_.size(); }

void dialog_script::poll() {
    if (done()) {
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        ui::CWnd* wnd = ui::detail::owner_of(widget);
        if (wnd == nullptr || !widget->isVisible() || seen_.count(wnd->GetSafeHwnd()) != 0 ||
            !steps_[next_].matches(*wnd)) {
            continue;
        }
        // Counted as run before it acts, and acting from an event of its own rather than from
        // the timer's: an action that opens a nested modal loop lets the timer find the next
        // step's window from there (a timer does not fire again inside its own handler).
        const ui::HWND hwnd = wnd->GetSafeHwnd();
        seen_.insert(hwnd);
        const std::size_t current = next_++;
        QTimer::singleShot(0, &timer_, [this, current, hwnd] {
            if (ui::CWnd* target = ui::CWnd::FromHandle(hwnd)) {
                steps_[current].act(*target);
            }
        });
        return;
    }
}

void click(ui::CWnd& dlg, int id) {
    QTest::mouseClick(dlg.GetDlgItem(id)->GetQWidget(), Qt::LeftButton);
}

std::string text_of(ui::CWnd& dlg, int id) { return dlg.GetDlgItem(id)->GetWindowText(); }

void type_into(ui::CWnd& dlg, int id, const std::string& text) {
    ui::CWnd* control = dlg.GetDlgItem(id);
    control->SetFocus();
    QTest::keyClick(control->GetQWidget(), Qt::Key_End);
    QTest::keyClicks(control->GetQWidget(), QString::fromStdString(text));
}

QImage picture_of(ui::CWnd& wnd) { return wnd.GetQWidget()->grab().toImage(); }

std::filesystem::path pictures_folder() {
    const std::filesystem::path folder =
        std::filesystem::path(platform::program_folder()) / "pictures";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string save_picture(ui::CWnd& wnd, const std::string& name) {
    const std::string path = (pictures_folder() / (name + ".png")).string();
    picture_of(wnd).save(QString::fromStdString(path));
    return path;
}

}  // namespace frame_test
