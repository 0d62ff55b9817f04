#pragma once

// Printing a receipt: the print dialog every receipt asks for a printer with, the receipt
// printer over the chosen printer, and the order receipts' page layout (rule, bold title,
// the lines, rule, bold disclaimer). The delivery receipts print their own layout through
// print_on_chosen_printer and print_pieces.
//
// Any thread may print; the print dialog runs on the user-interface thread meanwhile.

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/printer.h"

class CPrinter;

// The print dialog's flags: no page numbers, a device context returned, copies and collation
// left to the printer, printing to a file hidden, and the selection offered.
inline constexpr ui::DWORD receipt_print_flags = ui::PD_NOPAGENUMS | ui::PD_RETURNDC |
                                                 ui::PD_USEDEVMODECOPIESANDCOLLATE |
                                                 ui::PD_HIDEPRINTTOFILE | ui::PD_SELECTION;

// Asks for a printer with the print dialog (no parent) and, when the user chose one and its
// document starts, lets `body` print on it and ends the document. False when the dialog was
// cancelled or the document did not start; a printer's later failures are not reported.
bool print_on_chosen_printer(const std::function<void(CPrinter&)>& body);

// One printed line of an order receipt.
struct receipt_print_line {
    std::string text;  // GBK
    bool heading;      // in the heading font (黑体, bold) rather than the body font
};

// The order receipts' page: the rule, the title, each of `lines` (a line holding line feeds
// gives one line per non-empty piece), the rule and the two disclaimer lines.
std::vector<receipt_print_line> receipt_page(const std::string& title,
                                             const std::vector<std::string>& lines);

// The heading font of the order receipts: 黑体, 140 units high, bold.
void create_receipt_heading_font(ui::CFont& font);

// Prints receipt_page(title, lines) on a printer the user chooses. False when nothing was
// printed.
bool print_receipt(const std::string& title, const std::vector<std::string>& lines);
