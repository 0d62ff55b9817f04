// The export as a page's worker runs it: the save dialog's proposal, the file written and the
// message shown, a cancel that writes nothing, and a target that cannot be made.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <atomic>
#include <ctime>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "platform/base/text_convert.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/queries/common/csv_export_flow.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

// The tests expect 1704 after a file is written, 1703 when the target cannot be made, and 1705
// when building the bytes throws.
const export_codes pending_codes{"1703", "1704", "1705"};

// Paths and proposed names pass through the dialog as GBK bytes; these two helpers convert to and
// from UTF-8 for building paths and matching text.
std::string utf8(const std::string& gbk) {
    return platform::convert_text(gbk, platform::text_charset::gbk, platform::text_charset::utf8);
}
std::string gbk(const std::string& utf8_text) {
    return platform::convert_text(utf8_text, platform::text_charset::utf8,
                                  platform::text_charset::gbk);
}

class CsvExportFlow : public ::testing::Test {
protected:
    // The hook is static and captures this fixture, so it is cleared after each test before a
    // later test can reach a destroyed fixture.
    void TearDown() override { ui::CFileDialog::set_answer_hook(nullptr); }
    // Answers the dialog with `name` in the test folder (Cancel for an empty name) and keeps
    // what it was asked.
    void answer_with(const std::string& name) {
        ui::CFileDialog::set_answer_hook(
            [this, name](const ui::file_dialog_request& r, std::string& path) {
                // The request is kept before the cancel check, so a cancelled dialog still records
                // what it was asked.
                asked = r;
                if (name.empty()) {
                    return false;
                }
                // The answer goes back in GBK, as the export expects the dialog's path.
                path = gbk((folder.path() / name).string());
                return true;
            });
    }
    std::vector<frame_test::shown_box> export_from_worker(const std::string& bytes) {
        // run_answering runs the export and returns the message boxes it showed; the bytes
        // callback returns the given text unchanged.
        return frame_test::run_answering([&] {
            run_csv_export(
                nullptr, "开仓挂单记录", [&] { return bytes; }, pending_codes);
        });
    }

    test_folder folder;
    ui::file_dialog_request asked;
};

TEST_F(CsvExportFlow, TheDialogProposesThePrefixAndTheLocalTimeAndTheFileIsWritten) {
    answer_with("orders");
    // The proposed name is taken from the clock during the export, so it matches the name for
    // either the second before or the second after.
    const std::time_t before = std::time(nullptr);
    const auto boxes = export_from_worker("a,b\r\n");
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1704"));
    EXPECT_FALSE(asked.open);
    EXPECT_TRUE(asked.overwrite_prompt);
    EXPECT_EQ(asked.default_extension, "csv");
    EXPECT_EQ(asked.filter, "Excel Files (*.csv)");
    EXPECT_TRUE(asked.proposed_name == export_file_name("开仓挂单记录", before) + ".csv" ||
                asked.proposed_name == export_file_name("开仓挂单记录", after) + ".csv")
        << asked.proposed_name;
    // The name has to end in a year_month_day_hour_minute_second stamp followed by ".csv",
    // whatever the prefix converts to.
    EXPECT_TRUE(std::regex_match(utf8(asked.proposed_name),
                                 std::regex(R"(.+\d{4}_\d\d_\d\d_\d\d_\d\d_\d\d\.csv)")));
    // The dialog was answered with "orders" without an extension, yet the file is read back as
    // orders.csv.
    std::ifstream in(folder.path() / "orders.csv", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a,b\r\n")
        << "the extension is added to a name without one";
}

TEST_F(CsvExportFlow, CancelWritesAndShowsNothing) {
    answer_with("");
    EXPECT_TRUE(export_from_worker("x").empty());
    // A cancel leaves the test folder with no file at all.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(CsvExportFlow, ATargetThatCannotBeMadeShowsCreateFailed) {
    // The parent folder does not exist, so the file cannot be created.
    answer_with("no such folder/orders.csv");
    const auto boxes = export_from_worker("x");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1703"));
}

TEST_F(CsvExportFlow, AFailureWhileBuildingShowsFailed) {
    answer_with("orders.csv");
    // The bytes callback throws; the export shows 1705 and, as checked below, writes no file.
    const auto boxes = frame_test::run_answering([&] {
        run_csv_export(
            nullptr, "开仓挂单记录", []() -> std::string { throw std::runtime_error("rows"); },
            pending_codes);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("1705"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// The real dialog, asked for by a worker: it proposes the preset name with the extension and
// adds the extension to the name the user types.
TEST(CsvSaveDialog, AWorkersSaveDialogProposesTheNameAndAddsTheExtension) {
    test_folder folder;
    const std::string preset = export_file_name("持仓记录", std::time(nullptr));
    std::string chosen;
    ui::INT_PTR result = 0;
    QString proposed;
    std::atomic<bool> done{false};
    // The dialog runs on a worker while the main thread serves events and looks for the shown
    // QFileDialog among the top-level widgets.
    std::thread worker([&] {
        ui::CFileDialog dialog(ui::FALSE, "csv", nullptr,
                               ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                               "Excel Files (*.csv)|*.csv||", nullptr);
        dialog.m_file_name = preset;
        result = dialog.DoModal();
        chosen = dialog.GetPathName();
        done = true;
    });
    QFileDialog* shown = nullptr;
    ASSERT_TRUE(ui_test::serve_until([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d != nullptr && d->isVisible()) {
                shown = d;
            }
        }
        return shown != nullptr;
    }));
    EXPECT_EQ(shown->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(shown->defaultSuffix(), QStringLiteral("csv"));
    EXPECT_EQ(shown->nameFilters(), QStringList{QStringLiteral("Excel Files (*.csv)")});
    // The first line edit in the dialog is taken as its file name field.
    auto* name = shown->findChild<QLineEdit*>();
    ASSERT_NE(name, nullptr);
    proposed = name->text();
    EXPECT_EQ(proposed.toStdString(), utf8(preset) + ".csv");
    // The directory is set to the test folder so that the accepted path lands there.
    shown->setDirectory(QString::fromStdString(folder.path().string()));
    name->setText(QStringLiteral("holdings"));  // as the user types it
    static_cast<QDialog*>(shown)->accept();     // as the dialog's Save button does
    // Events are served until the worker sets done, and only then is it joined.
    EXPECT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(result, ui::IDOK);
    // "holdings" was typed without an extension; the path returned has ".csv" added and comes back
    // in GBK.
    EXPECT_EQ(chosen, gbk((folder.path() / "holdings.csv").string()));
}

}  // namespace
