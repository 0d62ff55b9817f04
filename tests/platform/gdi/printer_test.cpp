#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/gdi/printer.h"
#include "tests/platform/gdi/pdf_text.h"

namespace {

using namespace ui;

// Every print dialog answers as the test says, printing to a PDF file.
class gdi_printer : public ::testing::Test {
protected:
    void answer(bool ok) {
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
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_GT(dc.GetDeviceCaps(VERTRES), 4000);  // any paper is longer than 6.7 inches

    CFont font;
    font.CreateFont(140, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_SWISS, "宋体");
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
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
    dc.Detach();
    DeleteDC(hdc);

    const gdi_test::pdf_content pdf = gdi_test::read_pdf(pdf_path());
    EXPECT_EQ(pdf.pages, 2);
    ASSERT_EQ(pdf.page_texts.size(), 2);
    EXPECT_TRUE(pdf.page_texts[0].contains(QStringLiteral(u"First page 中文"))) << pdf.page_texts[0].toStdString();
    EXPECT_TRUE(pdf.page_texts[1].contains(QStringLiteral("Second page"))) << pdf.page_texts[1].toStdString();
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
    EXPECT_FALSE(QFile::exists(pdf_path()));
}

TEST_F(gdi_printer, a_cancelled_dialog_gives_no_printer) {
    answer(false);
    CPrintDialog dialog(FALSE, PD_RETURNDC);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.GetPrinterDC(), nullptr);
}

TEST_F(gdi_printer, other_device_contexts_refuse_printing) {
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    DOCINFO info;
    EXPECT_EQ(memory.StartDoc(&info), SP_ERROR);
    EXPECT_EQ(memory.StartPage(), SP_ERROR);
}

}  // namespace
