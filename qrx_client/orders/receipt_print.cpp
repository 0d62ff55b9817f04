/*
 * Prints a receipt on a printer the user picks. print_on_chosen_printer runs the print dialog and
 * wraps one document around a body callback. receipt_page lays out the rules, title, lines and
 * disclaimer as tagged lines, and print_receipt prints them with a font chosen per line. A
 * cancelled dialog, a missing printer DC or a failed BeginDoc returns false before anything
 * prints.
 */
#include "qrx_client/orders/receipt_print.h"

#include "platform/gdi/dc.h"
#include "qrx_client/controls/drawing/printer.h"
#include "qrx_client/foundation/util/string_util.h"

bool print_on_chosen_printer(const std::function<void(CPrinter&)>& body) {
    ui::CPrintDialog dialog(ui::FALSE, receipt_print_flags, nullptr);
    if (dialog.DoModal() != ui::IDOK) {
        return false;
    }
    ui::CDC dc;
    // The CDC takes the DC the print dialog returns, and the check below handles a dialog that
    // yields none.
    dc.Attach(dialog.GetPrinterDC());
    if (dc.GetSafeHdc() == nullptr) {
        return false;
    }
    CPrinter printer(&dc);
    // A 0 from BeginDoc counts as failure, so EndDoc runs only after a document has begun and the
    // body has run.
    if (printer.BeginDoc() == 0) {
        return false;
    }
    body(printer);
    printer.EndDoc();
    return true;
}

std::vector<receipt_print_line> receipt_page(const std::string& title,
                                             const std::vector<std::string>& lines,
                                             const receipt_layout& layout) {
    const std::string rule(layout.rule_length, '-');
    // The title is marked as a heading and both rules are marked as rules; for example, a
    // rule_length of 40 gives 40 dashes.
    std::vector<receipt_print_line> page{{rule, false, true}, {title, true}};
    for (const std::string& line : lines) {
        // A line holding line feeds prints as its non-empty pieces.
        for (std::string& piece : split_tokens(line, "\n", 0)) {
            if (!piece.empty()) {
                page.push_back({std::move(piece), false});
            }
        }
    }
    page.push_back({rule, false, true});
    // Disclaimer lines come after the closing rule and are marked as headings, so they print in
    // the heading font.
    for (const std::string& line : layout.disclaimer) {
        page.push_back({line, true});
    }
    return page;
}

void create_receipt_heading_font(ui::CFont& font, int height) {
    font.CreateFont(height, 0, 0, 0, ui::FW_BOLD, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                    ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DRAFT_QUALITY,
                    ui::FF_SWISS, "黑体");
}

void create_receipt_body_font(ui::CFont& font, int height) {
    font.CreateFont(height, 0, 0, 0, ui::FW_THIN, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                    ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DRAFT_QUALITY,
                    ui::FF_SWISS, "宋体");
}

bool print_receipt(const std::string& title, const std::vector<std::string>& lines,
                   const receipt_layout& layout) {
    return print_on_chosen_printer([&](CPrinter& printer) {
        ui::CFont heading;
        create_receipt_heading_font(heading, layout.heading_height);
        ui::CFont body;
        // With a body_height of 0 or less no body font is made, and every non-heading line goes
        // through PrintLine.
        if (layout.body_height > 0) {
            create_receipt_body_font(body, layout.body_height);
        }
        for (const receipt_print_line& line : receipt_page(title, lines, layout)) {
            if (line.heading) {
                printer.PrintLineWithFont(line.text, &heading);
            } else if (layout.body_height > 0 && !line.rule) {
                printer.PrintLineWithFont(line.text, &body);
            } else {
                printer.PrintLine(line.text);
            }
        }
    });
}
