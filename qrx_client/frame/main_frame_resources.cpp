/*
 * Registers, once per process through call_once, the status panes' texts and the title string in
 * the string table, and the main menu template. The pane texts come in pairs, a working text and a
 * failure text for the trade and quote links. The menu has three popups with the system, settings
 * and help commands, keyed by CMainFrame's ids. Any thread may call; concurrent first calls wait
 * for the single registration.
 */
#include "qrx_client/frame/main_frame_resources.h"

#include <mutex>

#include "platform/ui/core/string_table.h"
#include "platform/ui/views/menu.h"
#include "qrx_client/frame/main_frame.h"

void register_main_frame_resources() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_string(CMainFrame::ID_TRADE_PANE, "交易网络：网络正常");
        ui::register_string(CMainFrame::ID_QUOTE_PANE, "报价网络：网络正常");
        ui::register_string(CMainFrame::ID_QUOTE_DOWN_TEXT, "报价网络：网络故障");
        ui::register_string(CMainFrame::ID_TRADE_DOWN_TEXT, "交易网络：网络故障");
        ui::register_string(CMainFrame::ID_LOGIN_TIME_PANE, "上次登录时间：0000-00-00 00:00:00");
        ui::register_string(CMainFrame::IDR_MAINFRAME, "禾悦宝交易系统");
        ui::register_menu_template(
            {CMainFrame::IDR_MAINFRAME,
             {{"系统(&S)",
               0,
               {{"资金转账", CMainFrame::ID_TRANSFER, {}},
                {"账户流水查询", CMainFrame::ID_ACCOUNT_QUERY, {}},
                {"系统参数查询", CMainFrame::ID_SYS_CFG_QUERY, {}},
                {"密码修改", CMainFrame::ID_MODIFY_PASSWORD, {}},
                {"", 0, {}},
                {"退出(&X)", CMainFrame::ID_APP_EXIT, {}}}},
              {"设置(&O)",
               0,
               {{"货币显示", CMainFrame::ID_CURRENCY_SHOWING, {}},
                {"交易设置", CMainFrame::ID_TRADE_SETTINGS, {}}}},
              {"帮助(&H)",
               0,
               {{"软件更新", CMainFrame::ID_SOFTWARE_UPDATE, {}},
                {"关于 禾悦宝交易系统(&A)...", CMainFrame::ID_APP_ABOUT, {}}}}}});
    });
}
