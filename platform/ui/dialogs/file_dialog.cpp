/*
 * Maps a file-open or save request onto a Qt file dialog and returns the chosen path. DoModal
 * builds a request from the constructor's arguments. It then takes one of three routes: it hands
 * the request to an installed answer hook on the user-interface thread, or runs the Qt dialog in a
 * local loop when already on that thread, or, from a worker, shows the dialog on that thread and
 * waits for its result. An empty chosen path counts as a cancel, and a saved name without an
 * extension gets the default one.
 */
#include "platform/ui/dialogs/file_dialog.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/modal_wait.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// The hook is shared by every CFileDialog; the mutex guards only reading and replacing it, not its
// calls.
std::mutex answer_hook_mutex;
CFileDialog::answer_hook installed_answer_hook;

// "Name (*.x)|*.x|Other (*.y)|*.y||" -> "Name (*.x);;Other (*.y)", the names Qt matches on.
QString qt_filter(const std::string& filter) {
    QStringList names;
    const QStringList parts = gbk_to_qstring(filter).split(QLatin1Char('|'));
    // Names sit at even indexes with their patterns after them; the empty pair left by a trailing
    // "||" and an unpaired last name are dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) {
            names << parts[i];
        }
    }
    return names.join(QStringLiteral(";;"));
}

std::string with_extension(const std::string& name, const std::string& extension) {
    if (name.empty() || extension.empty() || std::filesystem::path(name).has_extension()) {
        return name;
    }
    return name + "." + extension;
}

QFileDialog* make_dialog(const file_dialog_request& request, HWND parent) {
    CWnd* owner = CWnd::FromHandle(detail::modal_owner(parent));
    auto* dialog = new QFileDialog(owner != nullptr ? owner->GetQWidget() : nullptr);
    dialog->setEnabled(true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so this option is the inverse of
    // OFN_OVERWRITEPROMPT.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);
    dialog->setDefaultSuffix(gbk_to_qstring(request.default_extension));
    if (!request.filter.empty()) {
        // request.filter is already in Qt's ";;" form, built by request().
        dialog->setNameFilter(gbk_to_qstring(request.filter));
    }
    // A name without a folder starts in the user's documents folder, as the desktop's own
    // dialogs do, rather than in whatever folder the program was started from.
    if (!std::filesystem::path(request.proposed_name).has_parent_path()) {
        dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
    dialog->selectFile(gbk_to_qstring(request.proposed_name));
    return dialog;
}

std::string chosen_path(QFileDialog& dialog) {
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? std::string() : qstring_to_gbk(files.front());
}

}  // namespace

// Null strings become empty; dwSize and bVistaStyle are ignored.
CFileDialog::CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt, const char* lpszFileName,
                         DWORD dwFlags, const char* lpszFilter, CWnd* pParentWnd, DWORD /*dwSize*/,
                         BOOL /*bVistaStyle*/)
    : m_file_name(lpszFileName != nullptr ? lpszFileName : ""),
      open_(bOpenFileDialog != FALSE),
      extension_(lpszDefExt != nullptr ? lpszDefExt : ""),
      flags_(dwFlags),
      filter_(lpszFilter != nullptr ? lpszFilter : ""),
      parent_(pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : 0) {}

file_dialog_request CFileDialog::request() const {
    file_dialog_request r;
    r.open = open_;
    r.default_extension = extension_;
    r.proposed_name = open_ ? m_file_name : with_extension(m_file_name, extension_);
    // The filter goes to Qt form and back to GBK, so the request, which is also what an answer
    // hook sees, holds the ";;" form.
    r.filter = qstring_to_gbk(qt_filter(filter_));
    r.overwrite_prompt = (flags_ & OFN_OVERWRITEPROMPT) != 0;
    return r;
}

INT_PTR CFileDialog::DoModal() {
    answer_hook answer;
    {
        std::lock_guard<std::mutex> lock(answer_hook_mutex);
        // A copy is taken under the lock and called outside it, so the hook can be replaced
        // meanwhile without affecting this call.
        answer = installed_answer_hook;
    }
    const file_dialog_request asked = request();
    const HWND parent = parent_;
    std::string path;
    bool accepted = false;
    if (answer) {
        accepted = call_on_ui([&] { return answer(asked, path); }, false);
    } else if (is_ui_thread()) {
        std::unique_ptr<QFileDialog> dialog(make_dialog(asked, parent));
        // These are destroyed in reverse order: first the dismissal hook, then the owner's
        // disabling, then the dialog itself, so a dismissal never rejects a deleted dialog.
        const detail::owner_disabled disabled(detail::modal_owner(parent));
        const detail::dismissable_modal open([&dialog] { dialog->reject(); });
        accepted = detail::show_modal_here(*dialog) && dialog->result() == QDialog::Accepted;
        if (accepted) {
            path = chosen_path(*dialog);
        }
    } else {
        // Shared with the completion callback, which holds its own reference wherever it runs.
        auto chosen = std::make_shared<std::string>();
        const INT_PTR result =
            detail::wait_for_modal([&](const std::shared_ptr<detail::modal_wait>& wait) {
                if (parent != 0 && !IsWindow(parent)) {
                    return false;  // its owner is gone: nothing to show it over
                }
                QFileDialog* dialog = make_dialog(asked, parent);
                detail::show_for_worker(*dialog, detail::modal_owner(parent), wait,
                                        [dialog, chosen](int code) {
                                            if (code == QDialog::Accepted) {
                                                *chosen = chosen_path(*dialog);
                                            }
                                        });
                return true;
            });
        // Any result but IDOK is a cancel, including the one given when the owner was already
        // gone.
        accepted = result == IDOK;
        path = *chosen;
    }
    // An accepted dialog with nothing selected is treated as a cancel, and path_ is cleared in
    // either case.
    if (!accepted || path.empty()) {
        path_.clear();
        return IDCANCEL;
    }
    // Example: saving as "report" with extension "csv" stores "report.csv"; "report.txt" is kept
    // as chosen.
    path_ = open_ ? path : with_extension(path, extension_);
    return IDOK;
}

// An empty function removes the hook, since DoModal tests it with its bool conversion.
void CFileDialog::set_answer_hook(answer_hook next) {
    std::lock_guard<std::mutex> lock(answer_hook_mutex);
    installed_answer_hook = std::move(next);
}

}  // namespace ui
