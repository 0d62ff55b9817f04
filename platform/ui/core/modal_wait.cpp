#include "platform/ui/core/modal_wait.h"

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <mutex>
#include <set>
#include <utility>

#include "platform/ui/core/win_messages.h"

namespace ui {
namespace detail {
namespace {

struct open_waits {
    std::mutex lock;
    std::set<std::shared_ptr<modal_wait>> waits;
    bool hooked = false;
};

open_waits& waits() {
    static open_waits* w = new open_waits;
    return *w;
}

// Ends a worker's dialog as its Escape would once the program has hidden it (it, or a window it
// lies in, is going) without its finishing. A hide by the system (the desktop minimising its
// windows) leaves it to the user. The end is queued: the hide may be the dialog's own finish.
class ends_when_hidden final : public QObject {
public:
    explicit ends_when_hidden(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {
        dialog.installEventFilter(this);
        connect(&dialog, &QDialog::finished, this, [this] { finished_ = true; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == &dialog_ && e->type() == QEvent::Hide && !e->spontaneous() && !finished_) {
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!finished_ && !dialog_.isVisible()) {
                        dialog_.reject();
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QDialog& dialog_;
    bool finished_ = false;
};

}  // namespace

void show_for_worker(QDialog& dialog, HWND owner, const std::shared_ptr<modal_wait>& wait,
                     std::function<void(int result)> finished) {
    auto disabled = std::make_shared<owner_disabled>(owner);
    auto result = std::make_shared<INT_PTR>(IDCANCEL);
    auto open = std::make_shared<std::unique_ptr<dismissable_modal>>(
        std::make_unique<dismissable_modal>([shown = &dialog] { shown->reject(); }));
    QObject::connect(&dialog, &QDialog::finished, &dialog,
                     [&dialog, wait, result, open, finished = std::move(finished)](int code) {
                         open->reset();
                         finished(code);
                         if (code == QDialog::Accepted) {
                             *result = IDOK;
                         } else {
                             wait->finish(IDCANCEL);
                         }
                         dialog.deleteLater();
                     });
    QObject::connect(&dialog, &QObject::destroyed, [wait, result, open, disabled] {
        open->reset();
        wait->finish(*result);
    });
    new ends_when_hidden(dialog);
    show_modal(dialog);
}

void track_modal(const std::shared_ptr<modal_wait>& wait) {
    open_waits& w = waits();
    std::lock_guard guard(w.lock);
    w.waits.insert(wait);
    if (!w.hooked) {
        w.hooked = true;
        // Windows still open when the application goes away end with -1.
        on_ui_shutdown([] {
            std::set<std::shared_ptr<modal_wait>> left;
            {
                std::lock_guard inner(waits().lock);
                left = waits().waits;
            }
            for (const auto& open : left) {
                open->finish(-1);
            }
        });
    }
}

void untrack_modal(const std::shared_ptr<modal_wait>& wait) {
    open_waits& w = waits();
    std::lock_guard guard(w.lock);
    w.waits.erase(wait);
}

}  // namespace detail
}  // namespace ui
