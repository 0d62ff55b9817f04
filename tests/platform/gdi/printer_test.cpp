/*
 * Tests printing through the print dialog and the printer device context, with a hook answering
 * the dialog. Each printed job lands in a PDF in the fixture's temporary folder and is read back
 * with read_pdf. It covers a two-page job, a job with no pages, a cancelled dialog, two worker
 * threads each holding an open dialog, and a memory device context refusing to print. TearDown
 * clears the hook so that no later dialog answers by this fixture's rules.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/ui/core/ui_thread.h"
#include "tests/support/pdf_text.h"

namespace {

using namespace ui;

// Every print dialog answers as the test says, printing to a PDF file.
class gdi_printer : public ::testing::Test {
protected:
    void answer(bool ok) {
        // While the hook is set, it sets up the chosen printer for PDF output into the temporary
        // folder. Its result decides whether DoModal gives IDOK or IDCANCEL.
        CPrintDialog::set_answer_hook([this, ok](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_path());
            return ok;
        });
    }
    void TearDown() override { CPrintDialog::set_answer_hook({}); }
    QString pdf_path() const { return dir_.filePath(QStringLiteral("receipt.pdf")); }

private:
    QTemporaryDir dir_;
};

TEST_F(gdi_printer, two_pages_printed_through_the_printer_dc) {
    answer(true);
    CPrintDialog dialog(FALSE, PD_NOPAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE |
                                   PD_HIDEPRINTTOFILE | PD_SELECTION);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    HDC hdc = dialog.GetPrinterDC();
    ASSERT_NE(hdc, nullptr);
    CDC dc;
    dc.Attach(hdc);
    // The PDF printer reports 600 dots per inch, and 4000 rows at that resolution is about 6.7
    // inches.
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_GT(dc.GetDeviceCaps(VERTRES), 4000);  // any paper is longer than 6.7 inches

    CFont font;
    font.CreateFont(140, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_SWISS, "宋体");
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    // A positive height is a cell height in device units, so it is about 140 even before StartDoc.
    EXPECT_NEAR(tm.tmHeight, 140, 2);  // device units before any page exists

    DOCINFO info;
    info.lpszDocName = "\xBA\xCC\xD4\xC3\xB1\xA6";
    EXPECT_GT(dc.StartDoc(&info), 0);
    EXPECT_GT(dc.StartPage(), 0);
    EXPECT_TRUE(dc.TextOut(300, 470, "First page \xD6\xD0\xCE\xC4"));  // "中文"
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.StartPage(), 0);
    EXPECT_TRUE(dc.TextOut(300, 470, "Second page"));
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    // After Detach the CDC no longer holds the handle, which is deleted here once.
    dc.Detach();
    DeleteDC(hdc);

    // The PDF must have exactly two pages, and each page's text, rebuilt from glyph codes, must
    // contain what was drawn on it.
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    EXPECT_EQ(pdf.pages, 2);
    ASSERT_EQ(pdf.page_texts.size(), 2);
    EXPECT_TRUE(pdf.page_texts[0].contains(QStringLiteral(u"First page 中文")))
        << pdf.page_texts[0].toStdString();
    EXPECT_TRUE(pdf.page_texts[1].contains(QStringLiteral("Second page")))
        << pdf.page_texts[1].toStdString();
}

TEST_F(gdi_printer, a_document_ended_without_pages_prints_nothing) {
    answer(true);
    CPrintDialog dialog(FALSE, PD_RETURNDC);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    CDC dc;
    dc.Attach(dialog.GetPrinterDC());
    DOCINFO info;
    EXPECT_GT(dc.StartDoc(&info), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    // StartDoc and EndDoc with no page between them must not create the file.
    EXPECT_FALSE(QFile::exists(pdf_path()));
}

TEST_F(gdi_printer, a_cancelled_dialog_gives_no_printer) {
    answer(false);
    CPrintDialog dialog(FALSE, PD_RETURNDC);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPrinterDC(), nullptr);
}

std::vector<QPrintDialog*> open_print_dialogs() {
    std::vector<QPrintDialog*> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only visible top-level print dialogs count.
        if (auto* dialog = qobject_cast<QPrintDialog*>(w);
            dialog != nullptr && dialog->isVisible()) {
            open.push_back(dialog);
        }
    }
    return open;
}

// Print dialogs that two workers asked for: the first one closed returns to its worker while
// the other is still open, and each worker gets its own answer.
TEST_F(gdi_printer, workers_print_dialogs_end_in_any_order) {
    // 0 means the worker's DoModal has not returned yet, since IDOK and IDCANCEL are nonzero.
    std::atomic<INT_PTR> first{0};
    std::atomic<INT_PTR> second{0};
    std::thread first_worker([&] { first = CPrintDialog(FALSE, PD_RETURNDC).DoModal(); });
    // The second worker starts only after the first dialog is visible, so the one open dialog
    // belongs to the first worker.
    ASSERT_TRUE(wait_serving([] { return open_print_dialogs().size() == 1; }, 10000));
    QPrintDialog* first_dialog = open_print_dialogs().front();
    std::thread second_worker([&] { second = CPrintDialog(FALSE, PD_RETURNDC).DoModal(); });
    ASSERT_TRUE(wait_serving([] { return open_print_dialogs().size() == 2; }, 10000));

    // Rejecting the first dialog while the second stays open must return IDCANCEL to the first
    // worker only.
    first_dialog->reject();
    EXPECT_TRUE(wait_serving([&] { return first != 0; }, 3000));
    EXPECT_EQ(first, IDCANCEL);
    EXPECT_EQ(second, 0);

    // The one dialog left open belongs to the second worker.
    open_print_dialogs().front()->reject();
    EXPECT_TRUE(wait_serving([&] { return second != 0; }, 10000));
    first_worker.join();
    second_worker.join();
    EXPECT_EQ(second, IDCANCEL);
}

TEST_F(gdi_printer, other_device_contexts_refuse_printing) {
    CDC memory;
    // A memory context made with no reference device is not a printer, so starting a document or a
    // page fails with SP_ERROR.
    memory.CreateCompatibleDC(nullptr);
    DOCINFO info;
    EXPECT_EQ(memory.StartDoc(&info), SP_ERROR);
    EXPECT_EQ(memory.StartPage(), SP_ERROR);
}

}  // namespace
