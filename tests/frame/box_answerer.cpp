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
        box->EndDialog(answer);
    });
    timer_.start(5);
}

}  // namespace frame_test
