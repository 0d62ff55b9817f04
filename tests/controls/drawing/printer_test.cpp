// The receipt printer on real PDF output: pages and their texts read back from the file, the
// document's title from pdfinfo, and pixels from pages that pdftoppm renders at the printer's
// 600 dots per inch, so that one device unit is one rendered pixel.

#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/printer.h"
#include "qrx_client/controls/drawing/printer.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/support/pdf_text.h"

namespace {

using namespace ui;

// The printable area starts this many device units from the paper's top and left edges.
constexpr int paper_margin = 150;

// Runs a poppler tool; its standard output, empty when it failed.
QByteArray run_tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << tool.readAllStandardError().toStdString();
        return {};
    }
    return tool.readAllStandardOutput();
}

QString pdf_title(const QString& pdf) {
    const QString info = QString::fromUtf8(run_tool(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Title:"))) {
            return line.mid(6).trimmed();
        }
    }
    return {};
}

int pdf_pages(const QString& pdf) {
    const QString info = QString::fromUtf8(run_tool(QStringLiteral("pdfinfo"), {pdf}));
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("Pages:"))) {
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// One page's printable area at 600 dots per inch (pixel (0, 0) is device point (0, 0)),
// rows 0 to `height` - 1 and columns 0 to `width` - 1.
QImage rendered_area(const QString& pdf, int page, int width, int height) {
    const QString prefix = pdf + QStringLiteral(".page");
    const QString number = QString::number(page);
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-f"), number,
              QStringLiteral("-l"), number, QStringLiteral("-x"), QString::number(paper_margin),
              QStringLiteral("-y"), QString::number(paper_margin), QStringLiteral("-W"),
              QString::number(width), QStringLiteral("-H"), QString::number(height),
              QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool printed_ink(QRgb pixel) { return qGray(pixel) < 128; }

// The smallest rectangle of dark pixels inside `area`; null when there is none.
QRect ink_in(const QImage& image, const QRect& area) {
    QRect ink;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (printed_ink(image.pixel(x, y))) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

// PDF output to `file` on paper of `paper` inches with a quarter-inch margin on every side.
void print_to_pdf(QPrinter& printer, const QString& file, QSizeF paper) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageSize(QPageSize(paper, QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0.25, 0.25, 0.25, 0.25), QPageLayout::Inch);
}

std::unique_ptr<QPrinter> pdf_printer(const QString& file, QSizeF paper) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    print_to_pdf(*printer, file, paper);
    return printer;
}

// The font the printer's body lines are in.
void create_body_font(CFont& font) {
    font.CreateFont(140, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_SWISS, "宋体");
}

// What the receipts print a heading in.
void create_heading_font(CFont& font, int height) {
    font.CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, FF_SWISS, "黑体");
}

// The advance of a line in `font` on `dc`: character height, internal leading and the gap.
int advance_of(CDC& dc, CFont& font) {
    CFont* previous = dc.SelectObject(&font);
    TEXTMETRIC tm{};
    EXPECT_TRUE(dc.GetTextMetrics(&tm));
    dc.SelectObject(previous);
    return tm.tmHeight + tm.tmInternalLeading + 30;
}

class receipt_printer : public ::testing::Test {
protected:
    QString pdf_path() const { return dir_.filePath(QStringLiteral("receipt.pdf")); }
    // A printer device context writing pdf_path() on paper of `paper` inches.
    void open_dc(QSizeF paper = QSizeF(8.5, 11)) {
        dc_.Attach(create_printer_dc(pdf_printer(pdf_path(), paper)));
    }

    QTemporaryDir dir_;
    CDC dc_;
};

TEST_F(receipt_printer, a_receipt_that_fits_prints_on_one_page_through_the_print_dialog) {
    CPrintDialog::set_answer_hook([this](QPrinter& printer) {
        print_to_pdf(printer, pdf_path(), QSizeF(8.5, 11));
        return true;
    });
    CPrintDialog dialog(FALSE, PD_NOPAGENUMS | PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE |
                                   PD_HIDEPRINTTOFILE | PD_SELECTION);
    const INT_PTR answer = dialog.DoModal();
    CPrintDialog::set_answer_hook({});
    ASSERT_EQ(answer, IDOK);
    CDC dc;
    dc.Attach(dialog.GetPrinterDC());
    {
        CPrinter printer(&dc);
        ASSERT_EQ(printer.BeginDoc(), 1);
        // Letter paper less the quarter-inch margins, at 600 dots per inch.
        EXPECT_EQ(printer.page_width, 4800);
        EXPECT_EQ(printer.page_height, 6300);
        EXPECT_EQ(printer.left_margin, 300);
        EXPECT_EQ(printer.top_margin, 470);
        EXPECT_EQ(printer.page_count, 0);  // no page before the first line
        CFont heading;
        create_heading_font(heading, 140);
        printer.PrintLine(std::string(47, '-'));
        printer.PrintLineWithFont("             即时开仓成交回执", &heading);
        printer.PrintLine("        成交单号：20261214001");
        printer.PrintLine("        成交价格：4321.50");
        printer.PrintLine(std::string(47, '-'));
        printer.PrintLineWithFont(" * 以上信息仅供您参考！", &heading);
        printer.EndDoc();
        EXPECT_EQ(printer.page_count, 1);
        EXPECT_FALSE(printer.doc_open);
    }

    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.pages, 1);
    ASSERT_EQ(pdf.page_texts.size(), 1);
    const QString& text = pdf.page_texts[0];
    qsizetype at = 0;
    for (const QString& expected :
         {QStringLiteral("禾悦宝业务"), QString(47, QLatin1Char('-')),
          QStringLiteral("即时开仓成交回执"), QStringLiteral("成交单号：20261214001"),
          QStringLiteral("成交价格：4321.50"), QString(47, QLatin1Char('-')),
          QStringLiteral("* 以上信息仅供您参考！")}) {
        const qsizetype found = text.indexOf(expected, at);
        EXPECT_GE(found, at) << expected.toStdString() << " in order in " << text.toStdString();
        at = found >= 0 ? found + expected.size() : at;
    }
    EXPECT_EQ(text.count(QStringLiteral("禾悦宝业务")), 1);
    EXPECT_EQ(pdf_title(pdf_path()), QStringLiteral("禾悦宝交易系统"));
}

// Receipts print from the worker thread that shows them.
TEST_F(receipt_printer, a_worker_prints_a_receipt) {
    CPrintDialog::set_answer_hook([this](QPrinter& printer) {
        print_to_pdf(printer, pdf_path(), QSizeF(8.5, 11));
        return true;
    });
    int pages = 0;
    ui_test::run_worker([&] {
        CPrintDialog dialog(FALSE, PD_NOPAGENUMS | PD_RETURNDC | PD_SELECTION);
        if (dialog.DoModal() != IDOK) {
            return;
        }
        CDC dc;
        dc.Attach(dialog.GetPrinterDC());
        CPrinter printer(&dc);
        if (printer.BeginDoc() == 1) {
            CFont heading;
            create_heading_font(heading, 140);
            printer.PrintLineWithFont("回执", &heading);
            printer.PrintLine("成交单号：1");
            printer.EndDoc();
            pages = printer.page_count;
        }
    });
    CPrintDialog::set_answer_hook({});
    EXPECT_EQ(pages, 1);
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.page_texts.size(), 1);
    // A synthetic bold face is written twice over itself, so the title is only looked for.
    const QString& text = pdf.page_texts[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral("禾悦宝业务回执"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("回执成交单号：1"))) << text.toStdString();
}

// On paper three inches high the printable height is 1500: lines start at 470 and go on
// while the next would start at most at 1500 - 470, then the next page starts at 470.
TEST_F(receipt_printer, lines_break_into_pages_at_the_bottom_margin) {
    open_dc(QSizeF(6, 3));
    CPrinter printer(&dc_);
    ASSERT_EQ(printer.BeginDoc(), 1);
    ASSERT_EQ(printer.page_height, 1500);
    CFont body;
    create_body_font(body);
    EXPECT_EQ(printer.line_height, advance_of(dc_, body));

    std::vector<QStringList> lines_of_page;
    int advances_on_page = 0;
    for (int n = 1; n <= 12; ++n) {
        const int pages_before = printer.page_count;
        const int y_before = printer.y;
        const std::string line = "第" + std::to_string(n) + "行 line " + std::to_string(n);
        printer.PrintLine(line);
        const int start = printer.y - printer.line_height;
        if (printer.page_count != pages_before) {
            ASSERT_EQ(printer.page_count, pages_before + 1);
            EXPECT_TRUE(pages_before == 0 || y_before > printer.page_height - 470) << n;
            EXPECT_EQ(start, 470) << n;
            lines_of_page.emplace_back();
            advances_on_page = 0;
        } else {
            EXPECT_EQ(start, y_before) << n;
        }
        EXPECT_LE(start, printer.page_height - 470) << n;
        advances_on_page += printer.line_height;
        EXPECT_EQ(printer.y, 470 + advances_on_page) << n;
        lines_of_page.back() << QStringLiteral("第%1行 line %1").arg(n);
    }
    ASSERT_GE(printer.page_count, 3);
    printer.EndDoc();

    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    EXPECT_EQ(pdf.pages, printer.page_count);
    EXPECT_EQ(pdf_pages(pdf_path()), printer.page_count);
    ASSERT_EQ(pdf.page_texts.size(), lines_of_page.size());
    for (std::size_t page = 0; page < lines_of_page.size(); ++page) {
        const QString& text = pdf.page_texts[static_cast<qsizetype>(page)];
        EXPECT_TRUE(text.startsWith(QStringLiteral("禾悦宝业务"))) << text.toStdString();
        EXPECT_EQ(text, QStringLiteral("禾悦宝业务") + lines_of_page[page].join(QString()));
    }
}

// A line that starts exactly at the bottom margin stays on its page; the next one starts a
// new page.
TEST_F(receipt_printer, a_line_starting_right_at_the_bottom_margin_stays_on_its_page) {
    CFont body;
    create_body_font(body);
    int line_height = 0;
    {
        CDC probe;
        probe.Attach(create_printer_dc(pdf_printer(pdf_path(), QSizeF(6, 3))));
        line_height = advance_of(probe, body);
    }
    // Paper comes in whole points: find a number of lines after the first that fills a
    // paper's printable height exactly.
    std::unique_ptr<QPrinter> printer;
    int lines = 0;
    for (int n = 1; n <= 25 && !printer; ++n) {
        const int height = 470 + n * line_height + 470;
        auto candidate = pdf_printer(pdf_path(), QSizeF(6, 3));
        candidate->setPageSize(QPageSize(QSize(432, qRound(height * 72 / 600.0) + 36),
                                         QPageSize::Point, QString(), QPageSize::ExactMatch));
        candidate->setResolution(600);
        if (candidate->height() == height) {
            printer = std::move(candidate);
            lines = n + 1;
        }
    }
    ASSERT_TRUE(printer) << "no paper fits lines of " << line_height;
    dc_.Attach(create_printer_dc(std::move(printer)));

    CPrinter receipt(&dc_);
    ASSERT_EQ(receipt.BeginDoc(), 1);
    for (int n = 1; n <= lines; ++n) {
        receipt.PrintLine("line " + std::to_string(n));
    }
    EXPECT_EQ(receipt.page_count, 1);
    EXPECT_EQ(receipt.y - receipt.line_height, receipt.page_height - 470);
    receipt.PrintLine("next");
    EXPECT_EQ(receipt.page_count, 2);
    EXPECT_EQ(receipt.y, 470 + receipt.line_height);
    receipt.EndDoc();
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.page_texts.size(), 2);
    EXPECT_TRUE(pdf.page_texts[0].endsWith(QStringLiteral("line %1").arg(lines)));
    EXPECT_EQ(pdf.page_texts[1], QStringLiteral("禾悦宝业务next"));
}

// A title line in a bold font, between two body lines: its advance is that font's, and the
// line after it is in the body font again, as its glyphs show on the page.
TEST_F(receipt_printer, a_line_in_its_own_font_advances_by_that_font_and_the_body_font_returns) {
    for (const int title_height : {140, 280}) {
        SCOPED_TRACE(title_height);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("title.pdf"));
        CDC dc;
        dc.Attach(create_printer_dc(pdf_printer(file, QSizeF(8.5, 11))));
        CFont title;
        create_heading_font(title, title_height);
        const int title_advance = advance_of(dc, title);
        CPrinter printer(&dc);
        ASSERT_EQ(printer.BeginDoc(), 1);
        printer.PrintLine("HHHH");
        const int title_top = printer.y;
        printer.PrintLineWithFont("HHHH", &title);
        EXPECT_EQ(printer.y, title_top + title_advance);
        const int after_top = printer.y;
        printer.PrintLine("HHHH");
        EXPECT_EQ(printer.y, after_top + printer.line_height);
        printer.EndDoc();

        const QImage page = rendered_area(file, 1, 2500, printer.y + 50);
        ASSERT_FALSE(page.isNull());
        const QRect first = ink_in(page, QRect(0, 470, 2500, title_top - 470));
        const QRect heading = ink_in(page, QRect(0, title_top, 2500, after_top - title_top));
        const QRect after = ink_in(page, QRect(0, after_top, 2500, printer.line_height));
        ASSERT_FALSE(first.isNull());
        ASSERT_FALSE(after.isNull());
        EXPECT_NEAR(after.height(), first.height(), 1);
        EXPECT_NEAR(after.width(), first.width(), 2);
        EXPECT_NEAR(heading.height(), first.height() * title_height / 140.0, first.height() * 0.15);
        // Every line starts at the left margin (the glyph's own side bearing aside).
        for (const QRect& line : {first, heading, after}) {
            EXPECT_GE(line.left(), 300);
            EXPECT_LT(line.left(), 300 + 30);
        }
    }
}

TEST_F(receipt_printer, the_device_context_gets_its_own_font_back_when_the_printer_goes) {
    for (const bool printed : {false, true}) {
        SCOPED_TRACE(printed ? "after a document" : "before any");
        QTemporaryDir dir;
        CDC dc;
        dc.Attach(create_printer_dc(
            pdf_printer(dir.filePath(QStringLiteral("font.pdf")), QSizeF(8.5, 11))));
        CFont own;
        create_heading_font(own, 200);
        dc.SelectObject(&own);
        {
            CPrinter printer(&dc);
            ASSERT_EQ(printer.BeginDoc(), 1);
            if (printed) {
                printer.PrintLine("HHHH");
                printer.EndDoc();
            }
        }
        EXPECT_EQ(dc.GetCurrentFont(), &own);
    }
}

TEST_F(receipt_printer, the_header_picture_is_enlarged_seven_times_with_hard_edges) {
    const QImage source = QImage(QString::fromStdString(skin_picture_path("printheader.bmp")))
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(source.isNull());
    QFile file(QString::fromStdString(skin_picture_path("printheader.bmp")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(30).at(28), 24);  // bits a pixel
    // It ends left of the title and above the first line.
    EXPECT_LT(300 + 7 * source.width(), 2300);
    EXPECT_LT(40 + 7 * source.height(), 470);

    open_dc();
    {
        CPrinter printer(&dc_);
        ASSERT_EQ(printer.BeginDoc(), 1);
        printer.PrintLine("HHHH");
        printer.EndDoc();
    }
    const QImage page = rendered_area(pdf_path(), 1, 3000, 700);
    ASSERT_FALSE(page.isNull());

    // Blocks of 7 x 7 pixels, each of one source pixel's colour, with the picture's top-left
    // at (300, 40) give or take a pixel.
    const auto blocks_match = [&](int left, int top) {
        for (int sy = 0; sy < source.height(); ++sy) {
            for (int sx = 0; sx < source.width(); ++sx) {
                const QRgb want = source.pixel(sx, sy);
                for (int by = 0; by < 7; ++by) {
                    for (int bx = 0; bx < 7; ++bx) {
                        const QRgb got = page.pixel(left + 7 * sx + bx, top + 7 * sy + by);
                        if (std::abs(qRed(got) - qRed(want)) > 2 ||
                            std::abs(qGreen(got) - qGreen(want)) > 2 ||
                            std::abs(qBlue(got) - qBlue(want)) > 2) {
                            return false;
                        }
                    }
                }
            }
        }
        return true;
    };
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) {
        for (int dx = -1; dx <= 1 && !found; ++dx) {
            found = blocks_match(300 + dx, 40 + dy);
        }
    }
    EXPECT_TRUE(found);
    // The title right of it, in the body font, and the first line below it.
    const QRect title = ink_in(page, QRect(2290, 0, 710, 470));
    EXPECT_NEAR(title.left(), 2300, 30);
    EXPECT_GE(title.top(), 200);
    EXPECT_LT(title.bottom(), 200 + 140);
    EXPECT_NEAR(ink_in(page, QRect(0, 470, 3000, 230)).left(), 300, 30);
}

// The picture folder of a program installed without the header picture.
class printer_without_header_picture : public CPrinter {
public:
    printer_without_header_picture(CDC* pDC, std::string folder)
        : CPrinter(pDC), folder_(std::move(folder)) {}

protected:
    std::string HeaderPicturePath() const override { return folder_ + "\\printheader.bmp"; }

private:
    std::string folder_;
};

TEST_F(receipt_printer, without_the_header_picture_pages_have_no_header_but_keep_their_lines) {
    open_dc(QSizeF(6, 3));
    {
        printer_without_header_picture printer(&dc_,
                                               dir_.filePath(QStringLiteral("pic")).toStdString());
        ASSERT_EQ(printer.BeginDoc(), 1);
        for (int n = 1; n <= 5; ++n) {
            printer.PrintLine("line " + std::to_string(n));
        }
        printer.EndDoc();
        ASSERT_EQ(printer.page_count, 2);
    }
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.page_texts.size(), 2);
    EXPECT_FALSE(pdf.page_texts[0].contains(QStringLiteral("禾悦宝业务")));
    EXPECT_FALSE(pdf.page_texts[1].contains(QStringLiteral("禾悦宝业务")));
    EXPECT_TRUE(pdf.page_texts[0].startsWith(QStringLiteral("line 1")));
    EXPECT_TRUE(pdf.page_texts[1].endsWith(QStringLiteral("line 5")));
    // Nothing above the first line.
    const QImage page = rendered_area(pdf_path(), 1, 3000, 470);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(ink_in(page, page.rect()).isNull());
}

TEST_F(receipt_printer, a_document_ended_right_after_it_began_writes_no_file) {
    open_dc();
    CPrinter printer(&dc_);
    ASSERT_EQ(printer.BeginDoc(), 1);
    printer.EndDoc();
    EXPECT_EQ(printer.page_count, 0);
    EXPECT_FALSE(QFile::exists(pdf_path()));
}

TEST_F(receipt_printer, a_printer_that_goes_with_its_document_open_leaves_a_complete_file) {
    open_dc(QSizeF(6, 3));
    {
        CPrinter printer(&dc_);
        ASSERT_EQ(printer.BeginDoc(), 1);
        for (int n = 1; n <= 5; ++n) {
            printer.PrintLine("line " + std::to_string(n));
        }
        EXPECT_TRUE(printer.doc_open);
    }
    EXPECT_EQ(pdf_pages(pdf_path()), 2);
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.page_texts.size(), 2);
    EXPECT_TRUE(pdf.page_texts[1].endsWith(QStringLiteral("line 5")));
}

// A device context that cannot print refuses the document: nothing is drawn and nothing
// fails after it.
TEST(receipt_printer_on_a_screen_dc, begin_doc_answers_0_and_the_lines_draw_nothing) {
    gdi_test::canvas screen(800, 600);
    CPrinter printer(&screen.dc);
    EXPECT_EQ(printer.BeginDoc(), 0);
    EXPECT_FALSE(printer.doc_open);
    CFont heading;
    create_heading_font(heading, 140);
    printer.PrintLine("HHHH");
    printer.PrintLineWithFont("HHHH", &heading);
    printer.EndDoc();
    EXPECT_EQ(printer.page_count, 0);
    EXPECT_FALSE(printer.page_open);
    EXPECT_TRUE(screen.drawn().isNull());
}

}  // namespace
