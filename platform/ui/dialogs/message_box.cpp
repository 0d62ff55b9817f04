#include "platform/ui/dialogs/message_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <mutex>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/modal_wait.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

std::mutex box_hook_lock;
message_box_hook& hook() {
    static auto* installed = new message_box_hook;
    return *installed;
}

QMessageBox::Icon icon_of(UINT style) {
    if (style & MB_ICONERROR) {
        return QMessageBox::Critical;
    }
    if (style & MB_ICONQUESTION) {
        return QMessageBox::Question;
    }
    if (style & MB_ICONINFORMATION) {
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Qt would take No for the Escape key and the close box of a Yes/No box; the system's box
// has no way out but its buttons.
class answer_box final : public QMessageBox {
public:
    answer_box(QWidget* parent, bool cancellable)
        : QMessageBox(parent), cancellable_(cancellable) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (!cancellable_ && e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!cancellable_) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }

private:
    bool cancellable_;
};

// Builds the box over the owner's window with the style's buttons, each carrying its answer.
QMessageBox* make_box(HWND owner, const message_box_request& request) {
    CWnd* owner_wnd = owner != 0 ? CWnd::FromHandle(owner) : nullptr;
    auto* box = new answer_box(owner_wnd != nullptr ? owner_wnd->GetQWidget() : nullptr,
                               (request.style & 0x0Fu) != MB_YESNO);
    box->setWindowTitle(gbk_to_qstring(request.caption));
    box->setText(gbk_to_qstring(request.text));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(icon_of(request.style));
    const auto add = [box](const char* text, QMessageBox::ButtonRole role, int answer) {
        QPushButton* button = box->addButton(gbk_to_qstring(text), role);
        button->setProperty("answer", answer);
        return button;
    };
    if ((request.style & 0x0Fu) == MB_YESNO) {
        box->setDefaultButton(add("是", QMessageBox::YesRole, IDYES));
        add("否", QMessageBox::NoRole, IDNO);
    } else if ((request.style & 0x0Fu) == MB_OKCANCEL) {
        box->setDefaultButton(add("确定", QMessageBox::AcceptRole, IDOK));
        box->setEscapeButton(add("取消", QMessageBox::RejectRole, IDCANCEL));
    } else {
        QPushButton* ok = add("确定", QMessageBox::AcceptRole, IDOK);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
    }
    return box;
}

int answer_of(const QMessageBox& box) {
    const QAbstractButton* pressed = box.clickedButton();
    return pressed != nullptr ? pressed->property("answer").toInt() : -1;
}

// Ends the box as its Escape would; a box that Escape cannot end goes without an answer.
void dismiss(QMessageBox& box) {
    if (QAbstractButton* escape = box.escapeButton()) {
        escape->click();
    } else {
        box.done(QDialog::Rejected);
    }
}

// What an open box holds until it ends: its owner disabled and its tie to that owner.
struct box_ties {
    std::unique_ptr<detail::owner_disabled> disabled;
    std::unique_ptr<detail::owned_modal> owned;
    std::unique_ptr<detail::dismissable_modal> open;
    void release() {
        open.reset();
        owned.reset();
        disabled.reset();
    }
};

}  // namespace

message_box_hook set_message_box_hook(message_box_hook installed) {
    std::lock_guard lock(box_hook_lock);
    return std::exchange(hook(), std::move(installed));
}

int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT style) {
    return MessageBox(owner != nullptr ? owner->GetSafeHwnd() : HWND{0}, text, caption, style);
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT style) {
    message_box_request request{owner, text, caption, style};
    message_box_hook answering;
    {
        std::lock_guard lock(box_hook_lock);
        answering = hook();
    }
    if (answering) {
        return answering(request);
    }
    if (is_ui_thread()) {
        const HWND disabled = detail::modal_owner(request.owner);
        detail::owner_disabled keep(disabled);
        // The box lies under the owner's top-level window, whose destruction deletes it: its
        // answer is taken as it ends.
        const QPointer<QMessageBox> box(make_box(disabled, request));
        int answer = -1;
        QObject::connect(box, &QMessageBox::finished, box,
                         [&answer, shown = box.data()](int) { answer = answer_of(*shown); });
        const auto dismiss_box = [box] {
            if (box != nullptr) {
                dismiss(*box);
            }
        };
        const detail::owned_modal owned(request.owner, dismiss_box);
        const detail::dismissable_modal open(dismiss_box);
        const bool ended = detail::show_modal_here(*box);
        delete box.data();
        return ended ? answer : -1;
    }
    return static_cast<int>(
        detail::wait_for_modal([&request](const std::shared_ptr<detail::modal_wait>& wait) {
            const HWND disabled = detail::modal_owner(request.owner);
            auto keep = std::make_shared<box_ties>();
            keep->disabled = std::make_unique<detail::owner_disabled>(disabled);
            QMessageBox* box = make_box(disabled, request);
            box->setAttribute(Qt::WA_DeleteOnClose);
            const auto dismiss_box = [box] { dismiss(*box); };
            keep->owned = std::make_unique<detail::owned_modal>(request.owner, dismiss_box);
            keep->open = std::make_unique<detail::dismissable_modal>(dismiss_box);
            // The owner is enabled again before the worker wakes, however the box goes.
            QObject::connect(box, &QMessageBox::finished, box, [box, wait, keep](int) {
                keep->release();
                wait->finish(answer_of(*box));
            });
            QObject::connect(box, &QObject::destroyed, [keep, wait] {
                keep->release();
                wait->finish(-1);
            });
            // Not Qt's window modality: only the owner is disabled (see modal_owner.h).
            detail::show_modal(*box);
            return true;
        }));
}

}  // namespace ui
