// The small settings dialogs of the main window's menu, driven offscreen: the trade settings'
// checks and what they store, and the system parameters in their formats.

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <string>
#include <vector>

#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/settings/dlg_delegate_set.h"
#include "qrx_client/settings/dlg_sys_cfg_query.h"
#include "tests/frame/dialog_script.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using frame_test::dialog_script;

using frame_test::text_of;

// Each dialog's windows go before the next test.
class SettingsDialog : public ::testing::Test {
protected:
    void TearDown() override { ui_test::flush_deferred(); }
};

class SysCfgQuery : public SettingsDialog {};

// The stored limits as the dialog formats them: counts are plain integers and ratios get two
// decimals and a percent sign, so 120 reads "120.00%" and 105.5 reads "105.50%".
TEST_F(SysCfgQuery, ShowsTheLimitsAndThePercentages) {
    get_cfg_mgr().update([](cfg_values& settings) {
        settings.max_tolerance_points = 30;
        settings.margin_call_ratio = 120;
        settings.warning_ratio = 105.5;
        settings.liquidation_ratio = 99.5;
        settings.max_lots = 50;
    });
    dlg_sys_cfg_query dlg;
    dialog_script script;
    script.on_next<dlg_sys_cfg_query>([](dlg_sys_cfg_query& d) {
        EXPECT_EQ(text_of(d, dlg_sys_cfg_query::IDC_MAX_POINTS), "30");
        EXPECT_EQ(text_of(d, dlg_sys_cfg_query::IDC_MARGIN_CALL), "120.00%");
        EXPECT_EQ(text_of(d, dlg_sys_cfg_query::IDC_WARNING), "105.50%");
        EXPECT_EQ(text_of(d, dlg_sys_cfg_query::IDC_LIQUIDATION), "99.50%");
        EXPECT_EQ(text_of(d, dlg_sys_cfg_query::IDC_MAX_LOTS), "50");
        frame_test::save_picture(d, "sys_cfg_query");
        frame_test::click(d, ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // Asked after DoModal returns, once the script's only step has closed the dialog.
    EXPECT_TRUE(script.done());
}


class TradeSettings : public SettingsDialog {
protected:
    // 20 lots and 50 points are the limits that the over-limit messages quote. The six texts fill
    // the dialog's fields, so the stored xag_amout "3" shows in the XAG lots field.
    void SetUp() override {
        get_cfg_mgr().update([](cfg_values& settings) {
            settings.max_lots = 20;
            settings.max_tolerance_points = 50;
            settings.point = "5";
            settings.amout = "1";
            settings.xau_point = "6";
            settings.xau_amout = "2";
            settings.xag_point = "7";
            settings.xag_amout = "3";
        });
    }
};

// check takes the six texts and returns the first refused field with its message, or field 0 and
// an empty message when all pass.
TEST_F(TradeSettings, ChecksInTheirOrder) {
    using D = dlg_delegate_set;
    struct row {
        const char *usd_points, *usd_lots, *xau_points, *xau_lots, *xag_points, *xag_lots;
        int field;
        std::string message;
    } rows[] = {
        {"", "", "", "", "", "", D::IDC_USD_POINTS, error_text("0404")},
        {"1", "", "", "", "", "", D::IDC_XAG_POINTS, error_text("0414")},
        {"1", "", "", "", "1", "", D::IDC_XAU_POINTS, error_text("0409")},
        {"1", "", "1", "", "1", "", D::IDC_USD_LOTS, error_text("0401")},
        {"1", "1", "1", "", "1", "", D::IDC_XAG_LOTS, error_text("0411")},
        {"1", "1", "1", "", "1", "1", D::IDC_XAU_LOTS, error_text("0406")},
        {"1", "00", "1", "00", "1", "00", D::IDC_USD_LOTS, error_text("0402")},
        {"1", "1", "1", "00", "1", "00", D::IDC_XAU_LOTS, error_text("0407")},
        {"1", "1", "1", "1", "1", "00", D::IDC_XAG_LOTS, error_text("0412")},
        // every lots check before the points limits
        {"99", "1", "1", "1", "1", "00", D::IDC_XAG_LOTS, error_text("0412")},
        {"99", "21", "1", "1", "1", "1", D::IDC_USD_LOTS,
         "KPA.0403:美元产品默认交易手数超过最大交易手数20！"},
        {"1", "20", "1", "21", "1", "1", D::IDC_XAU_LOTS,
         "KPA.0408:XAUCNY默认交易手数超过最大交易手数20！"},
        {"1", "20", "1", "20", "1", "21", D::IDC_XAG_LOTS,
         "KPA.0413:XAGCNY默认交易手数超过最大交易手数20！"},
        {"51", "20", "50", "20", "50", "20", D::IDC_USD_POINTS,
         "KPA.0405:美元产品默认容忍点差超过最大容忍点差50！"},
        {"50", "20", "51", "20", "50", "20", D::IDC_XAU_POINTS,
         "KPA.0410:XAUCNY默认容忍点差超过最大容忍点差50！"},
        {"50", "20", "50", "20", "51", "20", D::IDC_XAG_POINTS,
         "KPA.0415:XAGCNY默认容忍点差超过最大容忍点差50！"},
        // the limits themselves pass; digits stop at the first other character
        {"50", "20", "50", "20", "50", "20", 0, ""},
        {"0", "2x9", "0", "1", "0", "1", 0, ""},
    };
    // The rows fix the order. Empty fields come first (USD points, XAG points, XAU points, USD
    // lots, XAG lots, XAU lots), then zero lots (USD, XAU, XAG), then lots above 20 and points
    // above 50, each in USD, XAU, XAG order. "00" counts as zero lots, "2x9" as 2, and zero points
    // pass.
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.usd_points) + "|" + r.usd_lots + "|" + r.xau_points + "|" +
                     r.xau_lots + "|" + r.xag_points + "|" + r.xag_lots);
        // check is static, so the rules are tested without a window.
        const D::refusal got =
            D::check(r.usd_points, r.usd_lots, r.xau_points, r.xau_lots, r.xag_points, r.xag_lots);
        EXPECT_EQ(got.field, r.field);
        EXPECT_EQ(got.message, r.message);
    }
}

// Types the US-dollar points and lots, saves and answers the box; then, with the box gone,
// notes which of the two fields has the focus and closes the dialog. The boxes shown.
std::vector<std::string> save_with(dlg_delegate_set& dlg, const std::string& usd_points,
                                   const std::string& usd_lots, int& focused, ui::INT_PTR& result) {
    std::vector<std::string> boxes;
    dialog_script script;
    script.on_next<dlg_delegate_set>([&](dlg_delegate_set& d) {
        d.GetDlgItem(dlg_delegate_set::IDC_USD_POINTS)->SetWindowText(usd_points);
        d.GetDlgItem(dlg_delegate_set::IDC_USD_LOTS)->SetWindowText(usd_lots);
        frame_test::click(d, ui::IDOK);
    });
    script.on_next<CMsgDlg>([&](CMsgDlg& box) {
        boxes.push_back(box.GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
        box.EndDialog(ui::IDOK);
        // The box is ended first and the focus is read 100 ms later, once the box is gone and the
        // dialog has placed the focus; reading at once would see the box. focused stays 0 when
        // neither field has the focus.
        QTimer::singleShot(100, [&] {
            focused = 0;
            for (int id : {dlg_delegate_set::IDC_USD_POINTS, dlg_delegate_set::IDC_USD_LOTS}) {
                if (dlg.GetQWidget()->focusWidget() == dlg.GetDlgItem(id)->GetQWidget()) {
                    focused = id;
                }
            }
            // A failed check leaves the dialog open, so the helper ends it with Cancel itself.
            dlg.EndDialog(ui::IDCANCEL);
        });
    });
    result = dlg.DoModal();
    return boxes;
}

TEST_F(TradeSettings, AFailedCheckKeepsTheDialogWithTheFocusOnItsField) {
    dlg_delegate_set dlg;
    int focused = 0;
    ui::INT_PTR result = 0;
    // "00" fails the USD zero-lots check. The result is one box, the focus on USD lots, the dialog
    // ended only by the helper's Cancel, and the stored amout still "1".
    EXPECT_EQ(save_with(dlg, "1", "00", focused, result),
              std::vector<std::string>{wrap_message_text(error_text("0402"))});
    EXPECT_EQ(focused, dlg_delegate_set::IDC_USD_LOTS);
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(get_cfg_mgr().values()->amout, "1");
    // An empty field takes the focus before its message.
    dlg_delegate_set again;
    EXPECT_EQ(save_with(again, "", "1", focused, result),
              std::vector<std::string>{wrap_message_text(error_text("0404"))});
    EXPECT_EQ(focused, dlg_delegate_set::IDC_USD_POINTS);
}

TEST_F(TradeSettings, TrimmedTextsAreStored) {
    dlg_delegate_set dlg;
    std::vector<std::string> boxes;
    dialog_script script;
    script.on_next<dlg_delegate_set>([&](dlg_delegate_set& d) {
        EXPECT_EQ(text_of(d, dlg_delegate_set::IDC_XAG_LOTS), "3");
        // " 12 " is stored trimmed as "12". 20 lots for XAU equals the limit, so the check passes.
        d.GetDlgItem(dlg_delegate_set::IDC_USD_POINTS)->SetWindowText(" 12 ");
        d.GetDlgItem(dlg_delegate_set::IDC_XAU_LOTS)->SetWindowText("20");
        frame_test::save_picture(d, "delegate_set");
        frame_test::click(d, ui::IDOK);
    });
    script.on_next<CMsgDlg>([&](CMsgDlg& box) {
        boxes.push_back(box.GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
        box.EndDialog(ui::IDOK);
    });
    // On success one box is shown and OK ends the dialog. The untouched XAG points keep their
    // stored "7".
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(boxes, std::vector<std::string>{wrap_message_text(error_text("0416"))});
    EXPECT_EQ(get_cfg_mgr().values()->point, "12");
    EXPECT_EQ(get_cfg_mgr().values()->xau_amout, "20");
    EXPECT_EQ(get_cfg_mgr().values()->xag_point, "7");
}

}  // namespace
