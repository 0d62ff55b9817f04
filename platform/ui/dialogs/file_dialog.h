#pragma once

// CFileDialog: the dialog in which the user picks a file to open or a name to save under. The
// file-name buffer (m_file_name) is preset before DoModal; a save dialog proposes that name
// with the default extension, asks before replacing an existing file (OFN_OVERWRITEPROMPT) and
// adds the extension to a chosen name without one. The filter is given as "Name (*.x)|*.x||".

#include <functional>
#include <string>

#include "platform/ui/core/win_messages.h"

namespace ui {

class CWnd;

inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002u;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004u;

// What a dialog asks the user, as its answer hook sees it.
struct file_dialog_request {
    bool open = false;
    std::string default_extension;  // without the point; may be empty
    // The preset name with the default extension added when it has none (GBK).
    std::string proposed_name;
    std::string filter;  // the first filter's name, e.g. "Excel Files (*.csv)"
    bool overwrite_prompt = false;
};

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr,
                const char* lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const char* lpszFilter = nullptr, CWnd* pParentWnd = nullptr, DWORD dwSize = 0,
                BOOL bVistaStyle = TRUE);

    // IDOK or IDCANCEL. From any thread: the dialog runs on the user-interface thread while
    // the caller waits, disabling its owner alone.
    INT_PTR DoModal();
    // After IDOK: the chosen path (GBK), with the default extension added where it had none.
    std::string GetPathName() const { return path_; }

    // The request this dialog makes, as it stands now.
    file_dialog_request request() const;

    // Replaces the dialog for every CFileDialog until reset (empty): the hook answers true with
    // a path for OK, false for Cancel. Called on the user-interface thread. For tests.
    using answer_hook = std::function<bool(const file_dialog_request& request, std::string& path)>;
    static void set_answer_hook(answer_hook hook);

    // Preset before DoModal: the name the dialog proposes (GBK).
    std::string m_file_name;

private:
    bool open_;
    std::string extension_;
    DWORD flags_;
    std::string filter_;
    HWND parent_;
    std::string path_;
};

}  // namespace ui
