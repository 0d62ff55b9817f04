// The receipt dialogs on screen: the values of the test server's replies by control id, plain
// text, printing through the print dialog's answer hook to a PDF file, and receipts run by
// worker threads that wait for them.

#include "qrx_client/orders/order_receipt_dlg.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/ui/core/control_defs.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "tests/orders/receipt_test_support.h"
#include "tests/support/pdf_text.h"

namespace {

using namespace orders_test;
using texts = std::vector<std::string>;

// The shown values of every field, read from their controls while the receipt is open.
struct shown_receipt {
    ui::INT_PTR result = 0;
    texts labels, values;
};

// Runs the receipt from a worker, reads what it shows and ends it with `end`'s button.
shown_receipt show(COrderReceiptDlg& dlg, int end = ui::IDCANCEL) {
    shown_receipt shown;
    shown.result = run_from_worker(dlg, [&] {
        for (int i = 0; i < static_cast<int>(dlg.spec().fields.size()); ++i) {
            std::string label, value;
            dlg.GetDlgItemText(COrderReceiptDlg::label_id(i), label);
            dlg.GetDlgItemText(COrderReceiptDlg::value_id(i), value);
            shown.labels.push_back(label);
            shown.values.push_back(value);
        }
        click(dlg, end);
    });
    return shown;
}

texts labels_of(const receipt_spec& spec) {
    texts labels;
    for (const receipt_field& f : spec.fields) {
        labels.push_back(std::string(f.label) + "：");
    }
    return labels;
}

TEST(ReceiptDialog, NoReplyLeavesEveryValueEmptyAndCloseIsCancel) {
    for (const receipt_spec* spec : {&receipts::instant_open, &receipts::instant_close,
                                     &receipts::update_close, &receipts::order_cancel}) {
        COrderReceiptDlg dlg(*spec, nullptr);
        const shown_receipt shown = show(dlg);
        EXPECT_EQ(shown.result, ui::IDCANCEL) << spec->dialog_id;
        EXPECT_EQ(shown.values, texts(spec->fields.size())) << spec->dialog_id;
        EXPECT_EQ(shown.labels, labels_of(*spec)) << spec->dialog_id;
    }
}

// Reply texts are shown as the characters they are: no markup, no mnemonic marks.
TEST(ReceiptDialog, ValuesAreShownAsPlainText) {
    const std::string markup = "<b>1</b>&amp;";
    const Json::Value reply = reply_of({{"HYH", markup}, {"KHH", "a&b"}, {"MMFX", "卖"}});
    for (const bool direct : {true, false}) {
        std::unique_ptr<COrderReceiptDlg> dlg;
        if (direct) {
            dlg = std::make_unique<dlg_instant_open_ret>(nullptr);
        } else {
            dlg = std::make_unique<CInstantCloseRetDlg>(nullptr);
        }
        dlg->set_reply(&reply);
        std::string shown;
        ui::DWORD style = 0;
        run_from_worker(*dlg, [&] {
            dlg->GetDlgItemText(COrderReceiptDlg::value_id(0), shown);
            style = dlg->GetDlgItem(COrderReceiptDlg::value_id(0))->GetStyle();
            dlg->SendMessage(ui::WM_CLOSE);
        });
        EXPECT_EQ(shown, markup);
        EXPECT_TRUE(style & ui::SS_NOPREFIX);
    }
}

// The stop-loss rate shows above the take-profit rate, which prints first.
TEST(ReceiptDialog, UpdateCloseOrderShowsStopLossAboveTakeProfit) {
    CUpdateCloseOrderRetDlg dlg(nullptr);
    int take_profit_top = 0, stop_loss_top = 0, time_top = 0;
    run_from_worker(dlg, [&] {
        const auto top = [&](int field) {
            return item(dlg, COrderReceiptDlg::value_id(field))->geometry().top();
        };
        take_profit_top = top(6);
        stop_loss_top = top(7);
        time_top = top(8);
        click(dlg, ui::IDCANCEL);
    });
    EXPECT_LT(stop_loss_top, take_profit_top);
    EXPECT_LT(take_profit_top, time_top);
    EXPECT_EQ(receipts::update_close.fields[6].label, std::string("平仓止盈汇率"));
}

class ReceiptPrinting : public ::testing::Test {
protected:
    void TearDown() override { ui::CPrintDialog::set_answer_hook({}); }

    QString pdf_path() const { return dir_.filePath(QStringLiteral("receipt.pdf")); }
    // The print dialog answers OK with a PDF file on Letter paper, or Cancel.
    void answer_print_dialog(bool ok) {
        ui::CPrintDialog::set_answer_hook([this, ok](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf_path());
            ++dialogs_;
            return ok;
        });
    }

    QTemporaryDir dir_;
    int dialogs_ = 0;
};

// The page as the PDF holds it: the header's title, then the receipt's lines in order.
TEST_F(ReceiptPrinting, PrintWritesOnePageWithTheReceiptsLinesAndEndsWithOk) {
    answer_print_dialog(true);
    const Json::Value reply = reply_of({{"HYH", "H1001"},
                                        {"KHH", "8880001"},
                                        {"MMFX", "买"},
                                        {"DYHB", "XAU"},
                                        {"DEHB", "CNY"},
                                        {"JYSL", "3"},
                                        {"KPHL", "401.50"},
                                        {"CJSJ", "2026-12-14 10:00:00"}});
    dlg_instant_open_ret dlg(nullptr);
    dlg.set_reply(&reply);
    EXPECT_EQ(show(dlg, COrderReceiptDlg::IDC_PRINT).result, ui::IDOK);
    EXPECT_EQ(dialogs_, 1);

    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.pages, 1);
    const QString text = pdf.page_texts.value(0);
    const QString rule(47, QLatin1Char('-'));
    qsizetype at = 0;
    for (const QString& expected :
         {QStringLiteral("禾悦宝业务"), rule, QStringLiteral("即时开仓交易成功！"),
          QStringLiteral("合约号：H1001"), QStringLiteral("客户号：8880001"),
          QStringLiteral("交易类型：即时交易"), QStringLiteral("客户买入：XAU"),
          QStringLiteral("客户卖出：CNY"), QStringLiteral("交易手数（手）：3"),
          QStringLiteral("成交价格：401.50"), QStringLiteral("成交时间：2026-12-14 10:00:00"), rule,
          QStringLiteral("* 以上信息并不作为澜石银行禾悦宝业务的正式凭证和"),
          QStringLiteral("交易确认单，此记录仅供您参考！")}) {
        const qsizetype found = text.indexOf(expected, at);
        EXPECT_GE(found, at) << expected.toStdString() << " in order in " << text.toStdString();
        at = found >= 0 ? found + expected.size() : at;
    }
    // Qt's PDF writer draws a face made bold twice over itself: the title and the disclaimer,
    // in the bold heading font, read twice; the lines in the body font once.
    EXPECT_EQ(text.count(QStringLiteral("即时开仓交易成功！")), 2);
    EXPECT_EQ(text.count(QStringLiteral("以上信息并不作为澜石银行禾悦宝业务的正式凭证和")), 2);
    EXPECT_EQ(text.count(QStringLiteral("交易确认单，此记录仅供您参考！")), 2);
    EXPECT_EQ(text.count(QStringLiteral("合约号：H1001")), 1);
    EXPECT_EQ(text.count(QStringLiteral("成交时间：2026-12-14 10:00:00")), 1);
}

// Enter prints through the default IDOK button of the cancel receipt.
TEST_F(ReceiptPrinting, EnterPrintsWhereIdOkIsThePrintButton) {
    answer_print_dialog(true);
    const Json::Value reply = reply_of({{"GDLSH", "G3001"}, {"CXSJ", "2026-12-14 11:00:00"}});
    COrderCancleRetDlg dlg(nullptr);
    dlg.set_reply(&reply);
    const ui::INT_PTR result =
        run_from_worker(dlg, [&] { QTest::keyClick(dlg.GetQWidget(), Qt::Key_Return); });
    EXPECT_EQ(result, ui::IDOK);
    const pdf_test::pdf_content pdf = pdf_test::read_pdf(pdf_path());
    ASSERT_EQ(pdf.pages, 1);
    EXPECT_TRUE(pdf.page_texts.value(0).contains(QStringLiteral("挂单流水号：G3001")));
    EXPECT_TRUE(pdf.page_texts.value(0).contains(QStringLiteral("成交时间：2026-12-14 11:00:00")));
}

TEST_F(ReceiptPrinting, CancelledPrintDialogWritesNothingAndStillEndsWithOk) {
    answer_print_dialog(false);
    CCloseOrderRetDlg dlg(nullptr);
    EXPECT_EQ(show(dlg, ui::IDOK).result, ui::IDOK);
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(QFile::exists(pdf_path()));
}

// The worker waits in DoModal until its receipt closes, while the user-interface thread goes
// on serving; two workers' receipts closed in reverse order each return to their own worker.
// The first shows over a hidden trade dialog, which it disables while it runs.
TEST(ReceiptWorker, WorkersWaitForTheirOwnReceipts) {
    ui::CPrintDialog::set_answer_hook([](QPrinter&) { return false; });
    const Json::Value first = reply_of({{"GDLSH", "first"}});
    const Json::Value second = reply_of({{"GDLSH", "second"}});
    ui::CWnd trade_dialog;
    ASSERT_TRUE(
        trade_dialog.CreateEx(0, "trade", ui::WS_POPUP, ui::CRect(0, 0, 300, 200), nullptr, 0));
    COrderCancleRetDlg a(&trade_dialog), b(nullptr);
    a.set_reply(&first);
    b.set_reply(&second);
    std::atomic<ui::INT_PTR> result_a{0}, result_b{0};
    std::atomic<bool> done_a{false}, done_b{false};
    std::thread worker_a([&] {
        result_a = a.DoModal();
        done_a = true;
    });
    std::thread worker_b([&] {
        result_b = b.DoModal();
        done_b = true;
    });
    ASSERT_TRUE(ui_test::serve_until([&] { return on_screen(a) && on_screen(b); }));
    std::string shown_a, shown_b;
    a.GetDlgItemText(COrderReceiptDlg::value_id(0), shown_a);
    b.GetDlgItemText(COrderReceiptDlg::value_id(0), shown_b);
    EXPECT_EQ(shown_a, "first");
    EXPECT_EQ(shown_b, "second");

    // Both workers wait while the user-interface thread serves other work.
    bool served = false;
    QTimer::singleShot(0, [&] { served = true; });
    EXPECT_TRUE(ui_test::serve_until([&] { return served; }));
    EXPECT_FALSE(done_a || done_b);
    EXPECT_FALSE(trade_dialog.IsWindowEnabled());

    click(b, ui::IDOK);  // prints (the dialog is cancelled) and ends with OK
    EXPECT_TRUE(ui_test::serve_until([&] { return done_b.load(); }));
    EXPECT_FALSE(done_a);
    EXPECT_TRUE(on_screen(a));
    click(a, ui::IDCANCEL);
    EXPECT_TRUE(ui_test::serve_until([&] { return done_a.load(); }));
    worker_a.join();
    worker_b.join();
    ui::CPrintDialog::set_answer_hook({});
    EXPECT_EQ(result_a, ui::IDCANCEL);
    EXPECT_EQ(result_b, ui::IDOK);
    EXPECT_TRUE(trade_dialog.IsWindowEnabled());
    EXPECT_FALSE(trade_dialog.IsWindowVisible());
    ui_test::flush_deferred();
}

}  // namespace
