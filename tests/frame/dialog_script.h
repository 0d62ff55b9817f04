#pragma once

// Driving modal dialogs from a test: a step waits for the next window of a class to show and
// acts on it from whatever loop is running then, so that a dialog opened by another dialog's
// handler (a nested modal loop) is reached too.

#include <QImage>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/core/wnd.h"

namespace frame_test {

class dialog_script {
public:
    dialog_script();
    ~dialog_script();
    dialog_script(const dialog_script&) = delete;
    dialog_script& operator=(const dialog_script&) = delete;

    // Runs `act` once on the next visible top-level window whose object is a T.
    template <class T>
    void on_next(std::function<void(T&)> act) {
        steps_.push_back({[](ui::CWnd& wnd) { return dynamic_cast<T*>(&wnd) != nullptr; },
                          [act](ui::CWnd& wnd) { act(dynamic_cast<T&>(wnd)); }});
    }

    // True once every step has run.
    bool done() const;

private:
    struct step {
        std::function<bool(ui::CWnd&)> matches;
        std::function<void(ui::CWnd&)> act;
    };
    void poll();

    QTimer timer_;
    std::vector<step> steps_;
    std::size_t next_ = 0;
    std::set<ui::HWND> seen_;
};

// Clicks the control `id` of `dlg`.
void click(ui::CWnd& dlg, int id);
// Types `text` (ASCII) into the control `id` of `dlg` at its end.
void type_into(ui::CWnd& dlg, int id, const std::string& text);
// The text of the control `id` of `dlg`.
std::string text_of(ui::CWnd& dlg, int id);
// The window as drawn now.
QImage picture_of(ui::CWnd& wnd);
// The build's "pictures" folder, beside the test program whatever folder it runs in, created
// when missing: where the tests leave pictures for a person to look at.
std::filesystem::path pictures_folder();
// Saves the window's picture as a PNG in pictures_folder(); returns the path.
std::string save_picture(ui::CWnd& wnd, const std::string& name);

}  // namespace frame_test
