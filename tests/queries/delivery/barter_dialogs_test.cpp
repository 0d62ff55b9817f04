// The delivery detail and the application receipt: what they show from fixture replies, their
// lists' widths and sorting, and their printouts written to PDF through the print dialog's
// answer hook and read back; the body font's letters on the printer.

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gdi/printer.h"
#include "qrx_client/orders/receipt_print.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"
#include "qrx_client/queries/delivery/delivery_lists.h"
#include "tests/frame/dialog_script.h"
#include "tests/orders/receipt_test_support.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/support/pdf_text.h"

namespace {

using frame_test::text_of;
using orders_test::reply_of;
using orders_test::run_from_worker;

// Reads one column top to bottom in the list's current row order, so after a title click it gives
// the sorted order.
std::vector<std::string> column_texts(CSortListCtrl& list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        texts.push_back(list.GetItemText(row, column));
    }
    return texts;
}

// The column count comes from the header rather than from the row, so a field the row leaves blank
// still shows up as "" in its place.
std::vector<std::string> row_texts(CSortListCtrl& list, int row) {
    std::vector<std::string> texts;
    for (int column = 0; column < list.GetHeaderCtrl()->GetItemCount(); ++column) {
        texts.push_back(list.GetItemText(row, column));
    }
    return texts;
}

// Clicks the middle of the column's header section, 5 pixels down. The x position comes from the
// section's viewport position plus half its size, so a scrolled header still gets the click on the
// right title.
void click_title(CSortListCtrl& list, int column) {
    auto* header = static_cast<QHeaderView*>(list.GetHeaderCtrl()->GetQWidget());
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
}

// Calls make with 0 to count-1 and appends each result; a count of 0 still gives an empty JSON
// array rather than a null value.
Json::Value records(int count, const std::function<Json::Value(int)>& make) {
    Json::Value array(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        array.append(make(i));
    }
    return array;
}

// Builds each record from its index. For i = 0 it gives "2026-12-01 10:00:00", "HY000", weight
// "100" and price "280.50". For i = 3 the weight is (3 % 3 + 1) * 100 = 100 again. Four records
// therefore weigh 100, 200, 300 and 100, which the sorting test relies on.
Json::Value contracts_reply(int count) {
    Json::Value reply = reply_of({{"jsontype", "1"}, {"HYHJZL", "1000.00"}, {"HYJQKCJ", "280.25"}});
    reply["array"] = records(count, [](int i) {
        return reply_of({{"KCSJ", "2026-12-0" + std::to_string(i % 9 + 1) + " 10:00:00"},
                         {"HYH", "HY00" + std::to_string(i)},
                         {"HYZL", std::to_string((i % 3 + 1) * 100)},
                         {"KCJG", "28" + std::to_string(i % 10) + ".50"},
                         {"PCJG", "281.00"}});
    });
    return reply;
}

// Total weight ".5" has no whole digits, and the detail test expects it shown as "0克". Quantity
// "3.0" and weight "300.00" on record 0 are expected to show only their whole parts.
Json::Value products_reply(int count) {
    Json::Value reply = reply_of({{"jsontype", "1"}, {"HJZL", ".5"}, {"HJJE", "12345.60"}});
    reply["array"] = records(count, [](int i) {
        return reply_of({{"CPMC", i == 0 ? "禾悦宝金条100克" : "金条" + std::to_string(i)},
                         {"CPGG", "100"},
                         {"JCJJ", "281.00"},
                         {"JGF", "8.00"},
                         {"JYSL", std::to_string(i + 3) + ".0"},
                         {"ZJE", "5780.00"},
                         {"JGZL", "300.00"}});
    });
    return reply;
}

Json::Value detail_reply() {
    return reply_of({{"jsontype", "1"},
                     {"THJG", "澜石银行北京分行营业部"},
                     {"THRXM", "李四"},
                     {"THRLXFS", "13900000000"},
                     {"THRZJLX", "身份证"},
                     {"ZJH", "110101199001011234"},
                     {"THDZ", "北京市西城区金融大街1号"},
                     {"THLXDH", "010-66000001"}});
}

// These members must be set before run_from_worker shows the dialog, because the tests read the
// shown texts straight after it starts.
void fill_detail(CBarterDetailDlg& dlg, int contracts, int products) {
    dlg.m_contractsReply = contracts_reply(contracts);
    dlg.m_productsReply = products_reply(products);
    dlg.m_detailReply = detail_reply();
    dlg.m_deliveryNo = "D0001";
    dlg.m_tradeTime = "2026-12-14 09:30:00";
}

// The contract list's outer rectangle width is the base of the column width formulas in the width
// tests. The product list's widths are checked against this same width.
int list_width(CSortListCtrl& list) {
    ui::CRect rect;
    list.GetWindowRect(&rect);
    return rect.Width();
}

// Weights are shown as whole numbers with "克": "1000.00" becomes "1000克" and ".5" becomes "0克".
// Amounts keep their decimals before "元".
TEST(BarterDetail, ShowsTheRepliesWithTheirUnits) {
    CBarterDetailDlg dlg;
    fill_detail(dlg, 2, 2);
    run_from_worker(dlg, [&] {
        using D = CBarterDetailDlg;
        EXPECT_EQ(text_of(dlg, D::IDC_NUMBER), "D0001");
        EXPECT_EQ(text_of(dlg, D::IDC_TIME), "2026-12-14 09:30:00");
        EXPECT_EQ(text_of(dlg, D::IDC_CONTRACT_WEIGHT), "1000克");
        EXPECT_EQ(text_of(dlg, D::IDC_WEIGHTED_PRICE), "280.25元");
        EXPECT_EQ(text_of(dlg, D::IDC_PRODUCT_WEIGHT), "0克");
        EXPECT_EQ(text_of(dlg, D::IDC_TOTAL_AMOUNT), "12345.60元");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET), "澜石银行北京分行营业部");
        EXPECT_EQ(text_of(dlg, D::IDC_PICKER_NAME), "李四");
        EXPECT_EQ(text_of(dlg, D::IDC_PICKER_PHONE), "13900000000");
        EXPECT_EQ(text_of(dlg, D::IDC_ID_TYPE), "身份证");
        EXPECT_EQ(text_of(dlg, D::IDC_ID_NUMBER), "110101199001011234");
        EXPECT_EQ(text_of(dlg, D::IDC_ADDRESS), "北京市西城区金融大街1号");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET_PHONE), "010-66000001");
        EXPECT_EQ(
            row_texts(dlg.contract_list(), 0),
            (std::vector<std::string>{"2026-12-01 10:00:00", "HY000", "100", "280.50", "281.00"}));
        // The quantity and the weight show their whole part.
        EXPECT_EQ(row_texts(dlg.product_list(), 0),
                  (std::vector<std::string>{"禾悦宝金条100克", "100", "281.00", "8.00", "3",
                                            "5780.00", "300"}));
        frame_test::save_picture(dlg, "barter_detail");
        frame_test::click(dlg, ui::IDOK);
    });
}

// No replies are filled in, so every lookup misses. The unit suffixes are still appended to the
// empty values, and both lists stay empty.
TEST(BarterDetail, MissingKeysShowEmptyTextsWithTheirUnits) {
    CBarterDetailDlg dlg;
    run_from_worker(dlg, [&] {
        using D = CBarterDetailDlg;
        EXPECT_EQ(text_of(dlg, D::IDC_CONTRACT_WEIGHT), "克");
        EXPECT_EQ(text_of(dlg, D::IDC_WEIGHTED_PRICE), "元");
        EXPECT_EQ(text_of(dlg, D::IDC_PRODUCT_WEIGHT), "克");
        EXPECT_EQ(text_of(dlg, D::IDC_TOTAL_AMOUNT), "元");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET), "");
        EXPECT_EQ(text_of(dlg, D::IDC_PICKER_NAME), "");
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 0);
        EXPECT_EQ(dlg.product_list().GetItemCount(), 0);
        frame_test::click(dlg, ui::IDOK);
    });
}

// More than 7 records make room for the scroll bar in the last column; 7 do not.
TEST(BarterDetail, EightRecordsNarrowTheLastColumn) {
    // For example, with w = 520 the contract list's first column is (520 - 20) / 5 = 100. Its last
    // column is 520 - 4 - 400 = 116 for 7 records and 116 - 18 = 98 for 8. The product list gets
    // (500) / 7 = 71 per column and 520 - 4 - 426 = 90 for its last one.
    for (const int count : {7, 8}) {
        CBarterDetailDlg dlg;
        fill_detail(dlg, count, count);
        run_from_worker(dlg, [&] {
            const int w = list_width(dlg.contract_list());
            // Both lists hold count records, so the same 18-pixel allowance applies to both at a
            // count of 8.
            const int allowance = count > 7 ? 18 : 0;
            EXPECT_EQ(dlg.contract_list().GetColumnWidth(0), (w - 20) / 5);
            EXPECT_EQ(dlg.contract_list().GetColumnWidth(4), w - 4 - 4 * ((w - 20) / 5) - allowance)
                << count;
            EXPECT_EQ(dlg.product_list().GetColumnWidth(0), (w - 20) / 7);
            EXPECT_EQ(dlg.product_list().GetColumnWidth(6), w - 4 - 6 * ((w - 20) / 7) - allowance)
                << count;
            EXPECT_EQ(dlg.contract_list().GetItemCount(), count);
            frame_test::click(dlg, ui::IDOK);
        });
    }
}

// The weight sorts as a whole number, the prices as real numbers.
TEST(BarterDetail, TitleClicksSortByTheColumnsType) {
    // With 4 contracts the weights are 100, 200, 300 and 100, so the two tied 100s show whether
    // the sort is numeric. The first click sorts ascending and the second click reverses it.
    CBarterDetailDlg dlg;
    fill_detail(dlg, 4, 1);
    run_from_worker(dlg, [&] {
        CSortListCtrl& list = dlg.contract_list();
        EXPECT_EQ(list.GetColumnType(2), SORT_INT);
        EXPECT_EQ(list.GetColumnType(3), SORT_REAL);
        EXPECT_EQ(list.GetColumnType(1), SORT_TEXT);
        click_title(list, 2);
        EXPECT_EQ(column_texts(list, 2), (std::vector<std::string>{"100", "100", "200", "300"}));
        click_title(list, 2);
        EXPECT_EQ(column_texts(list, 2), (std::vector<std::string>{"300", "200", "100", "100"}));
        EXPECT_EQ(dlg.product_list().GetColumnType(4), SORT_INT);
        EXPECT_EQ(dlg.product_list().GetColumnType(6), SORT_REAL);
        frame_test::click(dlg, ui::IDOK);
    });
}

// Records are split on "#" and fields on ",". The contract list holds an empty contract number, a
// number "1001,X" that contains a comma, and a last record with a trailing ",". In the product
// list, "##" leaves an empty record, and the receipt test expects it to give no row. The expected
// rows map figures counted from each record's end, so "金条,1000克" stays one name. The middle figure
// is a spec such as "100.00" shown as "100".
Json::Value phydev_reply() {
    return reply_of({{"jsontype", "1"},
                     {"JGBH", "D0002"},
                     {"HYLB",
                      "2026-12-01 10:00:00,HY001,1000,280.50,281.00#"
                      "2026-12-02 11:00:00,,2000,279.25,281.00#"
                      "2026-12-03 09:30:00,1001,X,1000,280.75,281.00#"
                      "2026-12-04 14:00:00,HY004,1000,281.25,281.00,"},
                     {"CPLB",
                      "a,金条,20,3,60.5,123.45,x,8.5##P100,,100.00,2,200,5780.00,y,8.00#"
                      "P001,金条,1000克,10,1,10,4514.80,439.48,12.00"},
                     {"JCJJ", "281.00"},
                     {"HYHJZL", "3000.00"},
                     {"JGHJZL", "260.5"},
                     {"ZJE", "5903.45"},
                     {"THRXM", "王五"},
                     {"LXFS", "13700000000"},
                     {"ZJLX", "身份证"},
                     {"ZJHM", "110101199001011234"},
                     {"THDZ", "上海市浦东新区陆家嘴环路2号"},
                     {"ZXDH", "021-58000002"},
                     {"THJG", "澜石银行上海分行营业部"}});
}

TEST(BarterApplyReceipt, ShowsTheRecordsInTheirColumns) {
    CBarterApplyRetDlg dlg;
    dlg.reply = phydev_reply();
    run_from_worker(dlg, [&] {
        using D = CBarterApplyRetDlg;
        // "3000.00" is shown as its whole part, and "260.5" on the next line as "260".
        EXPECT_EQ(text_of(dlg, D::IDC_CONTRACT_TOTALS), "合约重量：3000克");
        EXPECT_EQ(text_of(dlg, D::IDC_PRODUCT_TOTALS), "交割重量：260克      金额：5903.45元");
        EXPECT_EQ(text_of(dlg, D::IDC_PICKER_NAME), "王五");
        EXPECT_EQ(text_of(dlg, D::IDC_PICKER_PHONE), "13700000000");
        EXPECT_EQ(text_of(dlg, D::IDC_ID_TYPE), "身份证");
        EXPECT_EQ(text_of(dlg, D::IDC_ID_NUMBER), "110101199001011234");
        EXPECT_EQ(text_of(dlg, D::IDC_ADDRESS), "上海市浦东新区陆家嘴环路2号");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET_PHONE), "021-58000002");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET), "澜石银行上海分行营业部");
        // An empty field keeps its column, and so does a figure after a number holding "," or
        // in a record ending in ",".
        const std::vector<std::vector<std::string>> contract_rows = {
            {"2026-12-01 10:00:00", "HY001", "1000", "280.50", "281.00"},
            {"2026-12-02 11:00:00", "", "2000", "279.25", "281.00"},
            {"2026-12-03 09:30:00", "1001,X", "1000", "280.75", "281.00"},
            {"2026-12-04 14:00:00", "HY004", "1000", "281.25", "281.00"},
        };
        // ASSERT stops the test before row_texts indexes rows the list does not have.
        ASSERT_EQ(dlg.contract_list().GetItemCount(), static_cast<int>(contract_rows.size()));
        for (std::size_t row = 0; row < contract_rows.size(); ++row) {
            EXPECT_EQ(row_texts(dlg.contract_list(), static_cast<int>(row)), contract_rows[row])
                << row;
        }
        // A product name holding "," shows whole, its figures in their columns.
        const std::vector<std::vector<std::string>> product_rows = {
            {"金条", "20", "281.00", "8.5", "3", "123.45", "60"},
            {"", "100", "281.00", "8.00", "2", "5780.00", "200"},
            {"金条,1000克", "10", "281.00", "12.00", "1", "4514.80", "10"},
        };
        ASSERT_EQ(dlg.product_list().GetItemCount(), static_cast<int>(product_rows.size()));
        for (std::size_t row = 0; row < product_rows.size(); ++row) {
            EXPECT_EQ(row_texts(dlg.product_list(), static_cast<int>(row)), product_rows[row])
                << row;
        }
        frame_test::save_picture(dlg, "barter_apply_receipt");
        frame_test::click(dlg, ui::IDOK);
    });
}

// The reply is left unset, so the totals keep their labels and units around empty values.
TEST(BarterApplyReceipt, MissingKeysGiveEmptyTextsAndLists) {
    CBarterApplyRetDlg dlg;
    run_from_worker(dlg, [&] {
        using D = CBarterApplyRetDlg;
        EXPECT_EQ(text_of(dlg, D::IDC_CONTRACT_TOTALS), "合约重量：克");
        EXPECT_EQ(text_of(dlg, D::IDC_PRODUCT_TOTALS), "交割重量：克      金额：元");
        EXPECT_EQ(text_of(dlg, D::IDC_OUTLET), "");
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 0);
        EXPECT_EQ(dlg.product_list().GetItemCount(), 0);
        frame_test::click(dlg, ui::IDOK);
    });
}

// Only contracts are given, in records whose time field is "t". The product list is empty, so its
// last column never loses the scroll bar allowance.
TEST(BarterApplyReceipt, EightRecordsNarrowTheLastColumn) {
    for (const int count : {7, 8}) {
        std::string contracts;
        for (int i = 0; i < count; ++i) {
            contracts += "t,HY" + std::to_string(i) + ",100,280.00,281.00#";
        }
        CBarterApplyRetDlg dlg;
        dlg.reply = reply_of({{"HYLB", contracts}});
        run_from_worker(dlg, [&] {
            const int w = list_width(dlg.contract_list());
            EXPECT_EQ(dlg.contract_list().GetColumnWidth(4),
                      w - 4 - 4 * ((w - 20) / 5) - (count > 7 ? 18 : 0))
                << count;
            EXPECT_EQ(dlg.product_list().GetColumnWidth(6), w - 4 - 6 * ((w - 20) / 7));
            frame_test::click(dlg, ui::IDOK);
        });
    }
}

// Each test gets its own temporary directory, so the PDF exists only if that test's dialog
// printed. TearDown clears the hook because the hook captures this fixture, which does not outlive
// the test.
class BarterPrinting : public ::testing::Test {
protected:
    void TearDown() override { ui::CPrintDialog::set_answer_hook({}); }

    QString pdf_path() const { return dir_.filePath(QStringLiteral("delivery.pdf")); }
    // The hook stands in for the user: it sends the printer's output to the PDF path, counts the
    // call, and returns ok as if OK or Cancel had been pressed.
    void answer_print_dialog(bool ok) {
        ui::CPrintDialog::set_answer_hook([this, ok](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_path());
            ++dialogs_;
            return ok;
        });
    }
    // `expected` appear on the page in this order.
    static void expect_in_order(const QString& text, const QStringList& expected) {
        // Each search starts just past the previous match. A missing piece fails the check and
        // leaves the start unchanged, so the pieces after it are still checked.
        qsizetype at = 0;
        for (const QString& piece : expected) {
            const qsizetype found = text.indexOf(piece, at);
            EXPECT_GE(found, at) << piece.toStdString() << " in order in " << text.toStdString();
            at = found >= 0 ? found + piece.size() : at;
        }
    }

    // The directory and the PDF inside it are removed when the fixture is destroyed.
    QTemporaryDir dir_;
    int dialogs_ = 0;
};

// Printing closes the dialog with IDOK after the hook has been asked exactly once, and the page
// fits on one PDF page.
TEST_F(BarterPrinting, DetailPrintsItsPageAndCloses) {
    answer_print_dialog(true);
    CBarterDetailDlg dlg;
    fill_detail(dlg, 2, 1);
    EXPECT_EQ(run_from_worker(dlg, [&] { frame_test::click(dlg, CBarterDetailDlg::IDC_PRINT); }),
              ui::IDOK);
    EXPECT_EQ(dialogs_, 1);
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.pages, 1);
    const QString text = pdf.page_texts.value(0);
    // The rule is exactly 64 dashes, and the check below it makes sure no printed line holds a
    // longer run.
    const QString rule(64, QLatin1Char('-'));
    expect_in_order(
        text, {QStringLiteral("禾悦宝业务"), rule, QStringLiteral("明细查询结果"),
               QStringLiteral("交割编号：D0001"), QStringLiteral("交割合约信息："),
               QStringLiteral("合约重量（克）"), QStringLiteral("HY000"), QStringLiteral("HY001"),
               QStringLiteral("合约合计重量：1000克"), QStringLiteral("实物金产品信息："),
               QStringLiteral("禾悦宝金条100克"), QStringLiteral("合计金额：12345.60元"),
               QStringLiteral("提货信息："), QStringLiteral("提货人姓名：李四"),
               QStringLiteral("提货地址："), QStringLiteral("（如需发票，请致电提货网点）"), rule,
               QStringLiteral("* 以上信息并不作为澜石银行禾悦宝业务的正式凭证和"),
               QStringLiteral("交易确认单，此记录仅供您参考！")});
    // The bold title font is drawn twice over itself by Qt's PDF writer; the body once.
    EXPECT_EQ(text.count(QStringLiteral("明细查询结果")), 2);
    // The disclaimer's last line also appears twice, so it is drawn in the bold title font. The
    // delivery number appears once, so it uses the body font.
    EXPECT_EQ(text.count(QStringLiteral("交易确认单，此记录仅供您参考！")), 2);
    EXPECT_EQ(text.count(QStringLiteral("交割编号：D0001")), 1);
    EXPECT_FALSE(text.contains(QString(65, QLatin1Char('-'))));
}

TEST_F(BarterPrinting, ApplyReceiptPrintsItsPageAndCloses) {
    answer_print_dialog(true);
    CBarterApplyRetDlg dlg;
    dlg.reply = phydev_reply();
    EXPECT_EQ(run_from_worker(dlg, [&] { frame_test::click(dlg, CBarterApplyRetDlg::IDC_PRINT); }),
              ui::IDOK);
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.pages, 1);
    const QString text = pdf.page_texts.value(0);
    // The contract row's text must match with its exact spaces, which shows the columns are padded
    // in characters. This depends on the letter widths checked in the last test.
    expect_in_order(text,
                    {QString(64, QLatin1Char('-')), QStringLiteral("您的实物交割交易已成功！"),
                     QStringLiteral("已交割合约信息："), QStringLiteral("HY001"),
                     // A number holding "," prints whole in its column, the figures in theirs.
                     QStringLiteral("2026-12-03 09:30:00    1001,X                 1000"
                                    "               280.75               281.00"),
                     QStringLiteral("合计：合约重量：3000克"), QStringLiteral("金条"),
                     QStringLiteral("合计：交割重量：260克"), QStringLiteral("提货人姓名：王五"),
                     QStringLiteral("提货地址：上海市浦东新区陆家嘴环路2号"),
                     QStringLiteral("交易确认单，此记录仅供您参考！")});
    // The success title is bold, so Qt's PDF writer draws it twice.
    EXPECT_EQ(text.count(QStringLiteral("您的实物交割交易已成功！")), 2);
}

// No PDF is written because the hook returns false, yet both dialogs still end with IDOK. The hook
// is asked once per dialog.
TEST_F(BarterPrinting, ACancelledPrintDialogPrintsNothingAndStillCloses) {
    answer_print_dialog(false);
    CBarterDetailDlg detail;
    EXPECT_EQ(
        run_from_worker(detail, [&] { frame_test::click(detail, CBarterDetailDlg::IDC_PRINT); }),
        ui::IDOK);
    CBarterApplyRetDlg receipt;
    EXPECT_EQ(run_from_worker(receipt,
                              [&] { frame_test::click(receipt, CBarterApplyRetDlg::IDC_PRINT); }),
              ui::IDOK);
    EXPECT_EQ(dialogs_, 2);
    EXPECT_FALSE(QFile::exists(pdf_path()));
}

// The fixed-width tables need the body font's letters exactly half as wide as its Chinese
// characters on the printer, at every height the body takes.
TEST_F(BarterPrinting, OnThePrinterTwoLettersAreAsWideAsOneChineseCharacter) {
    // A high-resolution printer is used, so widths are measured at printer resolution rather than
    // screen resolution.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf_path());
    ui::CDC dc;
    dc.Attach(ui::create_printer_dc(std::move(printer)));
    // These are the body heights the printouts use, down to 5.
    for (const int height : {70, 65, 60, 35, 5}) {
        ui::CFont body;
        create_receipt_body_font(body, height);
        ui::CFont* previous = dc.SelectObject(&body);
        // The width of one Chinese character is the unit for every check below.
        const int chinese = dc.GetTextExtent("金").cx;
        EXPECT_GT(chinese, 0) << height;
        EXPECT_EQ(dc.GetTextExtent("ab").cx, chinese) << height;
        EXPECT_EQ(dc.GetTextExtent("1.").cx, chinese) << height;
        // The seven characters include the full-width parentheses, each as wide as one Chinese
        // character.
        EXPECT_EQ(dc.GetTextExtent("合约重量（克）").cx, 7 * chinese) << height;
        // Eight half-width characters, spaces included, must add up to exactly four Chinese
        // characters.
        EXPECT_EQ(dc.GetTextExtent(" 100.00 ").cx, 4 * chinese) << height;
        // body is destroyed at the end of each pass, so the previous font must be selected back
        // before that happens.
        dc.SelectObject(previous);
    }
}

}  // namespace
