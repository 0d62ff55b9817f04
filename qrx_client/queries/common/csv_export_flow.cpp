/*
 * Runs a list page's export from the save dialog to the outcome message. export_file_name stamps
 * the proposed name with the local time. run_csv_export converts the chosen path and builds the
 * page's bytes, then hands both to write_csv_file. Each of the three results shows one of the
 * page's catalogue codes.
 */
#include "qrx_client/queries/common/csv_export_flow.h"

#include "platform/base/text_convert.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/queries/common/csv_export.h"

std::string export_file_name(const std::string& prefix, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    // The stamp has 19 characters, well inside the 32-byte buffer; strftime would return 0 if it
    // did not fit, and the name would then be the prefix alone.
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y_%m_%d_%H_%M_%S", &local);
    return prefix + std::string(stamp, length);
}

void run_csv_export(ui::CWnd* owner, const std::string& prefix,
                    const std::function<std::string()>& bytes, const export_codes& codes) {
    const auto show = [owner](const char* code) {
        show_message({owner, get_error_message().GetText(code, true), ui::MB_ICONINFORMATION});
    };
    // Whatever throws here, whether the dialog, the path conversion or `bytes`, ends in the failed
    // message rather than leaving the export's thread.
    try {
        ui::CFileDialog dialog(ui::FALSE, "csv", nullptr,
                               ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                               "Excel Files (*.csv)|*.csv||", owner);
        dialog.m_file_name = export_file_name(prefix, std::time(nullptr));
        if (dialog.DoModal() != ui::IDOK) {
            return;
        }
        // The dialog answers in the client's text; the file system names files in UTF-8.
        const std::filesystem::path path = platform::convert_text(
            dialog.GetPathName(), platform::text_charset::gbk, platform::text_charset::utf8);
        // `bytes` is called only after OK, so a cancelled dialog never builds the file's content.
        switch (write_csv_file(path, bytes())) {
            case csv_write_result::written: show(codes.done); break;
            case csv_write_result::create_failed: show(codes.create_failed); break;
            case csv_write_result::write_failed: show(codes.failed); break;
        }
    } catch (...) {
        show(codes.failed);
    }
}
