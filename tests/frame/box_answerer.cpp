/*
 * A timer started in the constructor polls every 5 ms for a visible CMsgDlg, passing
 * visible_dialog the handles already taken. Each new box has its handle recorded and its text
 * kept, then on_box runs, then the box ends with the next queued answer, or IDOK once none remain.
 */
#include "tests/frame/box_answerer.h"

#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "tests/platform/ui/visible_dialog.h"

namespace frame_test {

box_answerer::box_answerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        CMsgDlg* box = ui_test::visible_dialog<CMsgDlg>(answered_);
        if (box == nullptr) {
            return;
        }
        answered_.insert(box->GetSafeHwnd());
        texts.push_back(box->GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
        if (on_box) {
            on_box();
        }
        const int answer = answers.empty() ? ui::IDOK : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        // A hold still uses up its queue entry, but it leaves the box open in held_ for
        // answer_held to end later.
        if (answer == hold) {
            held_ = box->GetSafeHwnd();
            return;
        }
        box->EndDialog(answer);
    });
    timer_.start(5);
}

bool box_answerer::held_open() const {
    const ui::CWnd* box = ui::CWnd::FromHandle(held_);
    return box != nullptr && box->IsWindowVisible();
}

bool box_answerer::answer_held(int answer) {
    if (!held_open()) {
        return false;
    }
    static_cast<CMsgDlg*>(ui::CWnd::FromHandle(held_))->EndDialog(answer);
    return true;
}

}  // namespace frame_test
