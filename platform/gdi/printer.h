#pragma once

// Printing: the print dialog and printer device contexts. A printer device context draws in
// the printer's device units at 600 dots per inch, with (0, 0) at the top-left corner of the
// printable area. Output goes to a printer through CUPS or to a PDF file, as chosen in the
// dialog. No page exists before the first StartPage, so a document ended without pages
// prints nothing.

#include <QPrinter>
#include <functional>
#include <memory>

#include "platform/gdi/dc.h"
#include "platform/ui/core/win_messages.h"

namespace ui {

class CWnd;

inline constexpr DWORD PD_ALLPAGES = 0x00000000u;
inline constexpr DWORD PD_SELECTION = 0x00000001u;
inline constexpr DWORD PD_PAGENUMS = 0x00000002u;
inline constexpr DWORD PD_NOSELECTION = 0x00000004u;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008u;
inline constexpr DWORD PD_RETURNDC = 0x00000100u;
inline constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000u;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000u;

// A printer device context over `printer` (which it configures: 600 dots per inch, origin
// at the printable area). The caller owns the handle (DeleteDC, or a CDC that holds it).
HDC create_printer_dc(std::unique_ptr<QPrinter> printer);

class CPrintDialog {
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIESANDCOLLATE |
                                          PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog();
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // IDOK or IDCANCEL. From any thread: the dialog runs on the user-interface thread while
    // the caller waits (a worker's dialog without a loop of its own, so that dialogs several
    // workers asked for end in any order). Printing to a file stays offered: it is how a PDF
    // is printed here.
    INT_PTR DoModal();
    // After IDOK with PD_RETURNDC: the printer device context, which then belongs to the
    // caller; null otherwise.
    HDC GetPrinterDC() const;

    // Replaces the dialog for every CPrintDialog until reset (empty): the hook configures the
    // printer and answers true for OK. For tests and unattended runs.
    using answer_hook = std::function<bool(QPrinter& printer)>;
    static void set_answer_hook(answer_hook hook);

private:
    DWORD flags_;
    HWND parent_;  // the owner's handle: the owner may go while the dialog is open
    HDC dc_ = nullptr;
    mutable bool handed_out_ = false;
};

}  // namespace ui
