#include "platform/gdi/printer.h"

#include <QPrintDialog>
#include <mutex>

#include "platform/gdi/dc_device.h"
#include "platform/gdi/font_face.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/modal_wait.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// The printer's device units: the constants of the client's printing assume this.
constexpr int printer_dpi = 600;

class printer_device final : public dc_device {
public:
    explicit printer_device(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
        printer_->setResolution(printer_dpi);
        printer_->setFullPage(false);
    }
    ~printer_device() override { end_painting(); }

    QPaintDevice* metrics_device() const override { return printer_.get(); }
    QImage pixels(const QRect&) const override { return QImage(); }
    // Receipts lay out fixed-width tables in 宋体, counting a Chinese character as two
    // letters; on paper that face is the half-width cut, as it is where the client came from.
    QFont device_font(const CFont& font) const override {
        LOGFONT lf{};
        return font.GetLogFont(&lf) != 0 ? qfont_from_logfont(lf, latin_width::half) : font.qfont();
    }

    int start_doc(const DOCINFO& info) override {
        if (doc_open_) {
            return SP_ERROR;
        }
        printer_->setDocName(info.lpszDocName != nullptr ? gbk_to_qstring(info.lpszDocName)
                                                         : QString());
        if (info.lpszOutput != nullptr) {
            printer_->setOutputFileName(gbk_to_qstring(info.lpszOutput));
        }
        doc_open_ = true;
        pages_ = 0;
        return 1;
    }

    int start_page() override {
        if (!doc_open_) {
            return SP_ERROR;
        }
        const bool started = pages_ == 0 ? begin_painting(printer_.get()) : printer_->newPage();
        if (!started) {
            return SP_ERROR;
        }
        ++pages_;
        return 1;
    }

    int end_page() override { return doc_open_ && painter() != nullptr ? 1 : SP_ERROR; }

    int end_doc() override {
        if (!doc_open_) {
            return SP_ERROR;
        }
        doc_open_ = false;
        return end_painting() ? 1 : SP_ERROR;
    }

private:
    std::unique_ptr<QPrinter> printer_;
    bool doc_open_ = false;
    int pages_ = 0;
};

std::mutex hook_mutex;
CPrintDialog::answer_hook installed_print_hook;

}  // namespace

HDC create_printer_dc(std::unique_ptr<QPrinter> printer) {
    return printer ? new printer_device(std::move(printer)) : nullptr;
}

CPrintDialog::CPrintDialog(BOOL /*bPrintSetupOnly*/, DWORD dwFlags, CWnd* pParentWnd)
    : flags_(dwFlags), parent_(pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : 0) {}

CPrintDialog::~CPrintDialog() {
    if (!handed_out_) {
        DeleteDC(dc_);
    }
}

namespace {

// The print dialog over `printer`, on the user-interface thread.
QPrintDialog* make_print_dialog(QPrinter* printer, HWND parent, DWORD flags) {
    CWnd* owner = CWnd::FromHandle(detail::modal_owner(parent));
    auto* dialog = new QPrintDialog(printer, owner != nullptr ? owner->GetQWidget() : nullptr);
    // A window takes input whatever its owner's state: another modal may have disabled it.
    dialog->setEnabled(true);
    dialog->setOption(QAbstractPrintDialog::PrintSelection, (flags & PD_NOSELECTION) == 0);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, (flags & PD_NOPAGENUMS) == 0);
    dialog->setOption(QAbstractPrintDialog::PrintToFile, true);
    if ((flags & PD_SELECTION) != 0) {
        printer->setPrintRange(QPrinter::Selection);
    }
    return dialog;
}

// A worker's print dialog: shown without a loop of its own, so that several dialogs that
// workers asked for end in any order. The printer outlives the dialog that points to it.
std::unique_ptr<QPrinter> choose_for_worker(HWND parent, DWORD flags) {
    auto printer = std::make_shared<std::unique_ptr<QPrinter>>(
        std::make_unique<QPrinter>(QPrinter::HighResolution));
    const INT_PTR answer =
        detail::wait_for_modal([&](const std::shared_ptr<detail::modal_wait>& wait) {
            if (parent != 0 && !IsWindow(parent)) {
                return false;  // its owner is gone: nothing to show it over
            }
            QPrintDialog* dialog = make_print_dialog(printer->get(), parent, flags);
            // Its owner alone is disabled while it runs, so other workers' dialogs still
            // take input. The printer it sets up lives as long as it does.
            detail::show_for_worker(*dialog, detail::modal_owner(parent), wait, [printer](int) {});
            return true;
        });
    return answer == IDOK ? std::move(*printer) : nullptr;
}

}  // namespace

INT_PTR CPrintDialog::DoModal() {
    answer_hook answer;
    {
        std::lock_guard<std::mutex> lock(hook_mutex);
        answer = installed_print_hook;
    }
    const DWORD flags = flags_;
    const HWND parent = parent_;
    std::unique_ptr<QPrinter> chosen;
    if (answer) {
        chosen = call_on_ui(
            [&]() -> std::unique_ptr<QPrinter> {
                auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                return answer(*printer) ? std::move(printer) : nullptr;
            },
            std::unique_ptr<QPrinter>());
    } else if (is_ui_thread()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        std::unique_ptr<QPrintDialog> dialog(make_print_dialog(printer.get(), parent, flags));
        const detail::owner_disabled disabled(detail::modal_owner(parent));
        const detail::dismissable_modal open([&dialog] { dialog->reject(); });
        if (detail::show_modal_here(*dialog) && dialog->result() == QDialog::Accepted) {
            chosen = std::move(printer);
        }
    } else {
        chosen = choose_for_worker(parent, flags);
    }
    if (!chosen) {
        return IDCANCEL;
    }
    if ((flags_ & PD_RETURNDC) != 0) {
        if (!handed_out_) {
            DeleteDC(dc_);
        }
        dc_ = create_printer_dc(std::move(chosen));
        handed_out_ = false;
    }
    return IDOK;
}

HDC CPrintDialog::GetPrinterDC() const {
    handed_out_ = true;
    return dc_;
}

void CPrintDialog::set_answer_hook(answer_hook next) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    installed_print_hook = std::move(next);
}

}  // namespace ui
