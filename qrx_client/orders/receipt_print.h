#pragma once

// Printing a receipt: the print dialog every receipt asks for a printer with, the receipt
// printer over the chosen printer, and the receipts' page layout (rule, bold title, the
// lines, rule, bold disclaimer). The order receipts and the delivery receipts differ only in
// the rule's length, the heading's height, the body's font and the disclaimer's indent.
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

// How a kind of receipt lays out its page; the defaults are the order receipts'.
struct receipt_layout {
    std::size_t rule_length = 47;  // '-' above and below the lines
    int heading_height = 140;      // of the heading font (黑体, bold)
    // 0: the lines in the printer's own body font; otherwise in a thin 宋体 of this height.
    int body_height = 0;
    std::vector<std::string> disclaimer = {" * 以上信息并不作为澜石银行禾悦宝业务的正式凭证和",
                                           "   交易确认单，此记录仅供您参考！"};
};

// One printed line of a receipt.
struct receipt_print_line {
    std::string text;   // GBK
    bool heading;       // in the heading font (黑体, bold) rather than the body font
    bool rule = false;  // a rule, always in the printer's own font
};

// A receipt's page: the rule, the title, each of `lines` (a line holding line feeds gives one
// line per non-empty piece), the rule and the disclaimer lines.
std::vector<receipt_print_line> receipt_page(const std::string& title,
                                             const std::vector<std::string>& lines,
                                             const receipt_layout& layout = {});

// The heading font: 黑体, `height` units high, bold.
void create_receipt_heading_font(ui::CFont& font, int height = 140);
// The delivery receipts' body font: 宋体, `height` units high, thin.
void create_receipt_body_font(ui::CFont& font, int height);

// Prints receipt_page(title, lines, layout) on a printer the user chooses. False when nothing
// was printed.
bool print_receipt(const std::string& title, const std::vector<std::string>& lines,
                   const receipt_layout& layout = {});
