// The network settings dialogs offscreen: what they show, what OK and Cancel keep, the checks
// of the server entry dialog, and that new proxy settings carry the next request.

#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/controls/combo_box.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/settings/net_setting_dlg.h"
#include "qrx_client/settings/proxy_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/net/support/test_proxies.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using frame_test::set_proxy;

using frame_test::click;
using frame_test::dialog_script;
using frame_test::type_into;

// The server lines each test starts from, stored by SetUp: the trade server's name, host and port,
// then the quote server's. The proxy dialog shows each as its name, three spaces and its host in
// parentheses, and only the entry dialog shows the ports.
const server_address typed_servers{"Trade A", "trade.example", "8443",
                                   "Quote B", "quote.example", "9443"};

using frame_test::text_of;

bool enabled(ui::CWnd& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != ui::FALSE; }

// The colour of the control's field near its right end, where no text is drawn, as the dialog
// shows it.
QRgb field_colour(ui::CWnd& dlg, int id) {
    // The rectangle comes in screen coordinates, and ScreenToClient moves it into the dialog's
    // own, which the rendered picture's pixels use. For a field at left 100, right 200, top 40 and
    // bottom 60 in the dialog, the sample is pixel (195, 50).
    ui::CRect r;
    dlg.GetDlgItem(id)->GetWindowRect(&r);
    dlg.ScreenToClient(&r);
    return frame_test::picture_of(dlg).pixel(r.right - 5, (r.top + r.bottom) / 2);
}

// The text a message box shows.
std::string box_text(CMsgDlg& box) { return text_of(box, CMsgDlg::IDC_MESSAGE); }

class NetworkSettings : public ::testing::Test {
protected:
    void SetUp() override {
        set_server_address(typed_servers);
        set_proxy(1, "10.0.0.1", 8080, "u", "pw");
    }
    // Runs `dlg` modally here while `script` drives it; its result.
    ui::INT_PTR run(ui::CDialog& dlg, dialog_script& script) {
        // DoModal blocks until the script's steps close the dialog, so script.done() is asked only
        // once the modal loop has ended.
        const ui::INT_PTR result = dlg.DoModal();
        EXPECT_TRUE(script.done());
        return result;
    }
};

TEST_F(NetworkSettings, OpensWithTheProxyAndTheServerLines) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_KIND), "HTTP代理");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_ADDRESS), "10.0.0.1");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_PORT), "8080");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_USER), "u");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_PASSWORD), "pw");
        EXPECT_TRUE(enabled(d, CProxyDlg::IDC_PROXY_PASSWORD));
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_TRADE_SERVER), "Trade A   (trade.example)");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_QUOTE_SERVER), "Quote B   (quote.example)");
        frame_test::save_picture(d, "proxy_dlg_http");
        // The usable user field is sampled as white, so the greyed field in the no-proxy test has
        // something to differ from.
        EXPECT_EQ(field_colour(d, CProxyDlg::IDC_PROXY_USER), qRgb(255, 255, 255));
        click(d, ui::IDCANCEL);
    });
    EXPECT_EQ(run(dlg, script), ui::IDCANCEL);
    // Only looking and cancelling leaves the server flag false, unlike the reset and edit tests
    // below.
    EXPECT_FALSE(dlg.m_bServerChanged);
}

TEST_F(NetworkSettings, WithoutAProxyTheFourEditsAreEmptyAndDisabled) {
    // Type 0 with a host, port, user and password still stored, which the dialog must not show at
    // all, not merely disable.
    set_proxy(0, "left.example", 3128, "left", "left");
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_KIND), "不设置代理");
        for (int id : {CProxyDlg::IDC_PROXY_ADDRESS, CProxyDlg::IDC_PROXY_PORT,
                       CProxyDlg::IDC_PROXY_USER, CProxyDlg::IDC_PROXY_PASSWORD}) {
            EXPECT_EQ(text_of(d, id), "") << id;
            EXPECT_FALSE(enabled(d, id)) << id;
        }
        frame_test::save_picture(d, "proxy_dlg_none");
        // Drawn greyed out, unlike the white field of a usable edit.
        EXPECT_NE(field_colour(d, CProxyDlg::IDC_PROXY_USER), qRgb(255, 255, 255));
        // Choosing SOCKS5 makes them usable.
        d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->SetFocus();
        QTest::keyClick(d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->GetQWidget(), Qt::Key_Down);
        QTest::keyClick(d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->GetQWidget(), Qt::Key_Down);
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_KIND), "SOCKS5代理");
        EXPECT_TRUE(enabled(d, CProxyDlg::IDC_PROXY_ADDRESS));
        EXPECT_TRUE(enabled(d, CProxyDlg::IDC_PROXY_PASSWORD));
        EXPECT_EQ(field_colour(d, CProxyDlg::IDC_PROXY_USER), qRgb(255, 255, 255));
        click(d, ui::IDCANCEL);
    });
    EXPECT_EQ(run(dlg, script), ui::IDCANCEL);
    EXPECT_EQ(get_cfg_mgr().values()->proxy_type, 0);  // Cancel keeps the proxy
}

TEST_F(NetworkSettings, NoProxyAndOkClearsTheStoredAddressPortUserAndPassword) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->SetFocus();
        QTest::keyClick(d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->GetQWidget(), Qt::Key_Up);
        // Choosing no proxy only disables the edits and keeps their text. The clearing checked
        // below happens when OK stores the settings.
        EXPECT_FALSE(enabled(d, CProxyDlg::IDC_PROXY_ADDRESS));
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_ADDRESS), "10.0.0.1");  // still shown
        click(d, ui::IDOK);
    });
    EXPECT_EQ(run(dlg, script), ui::IDOK);
    const auto settings = get_cfg_mgr().values();
    EXPECT_EQ(settings->proxy_type, 0);
    EXPECT_EQ(settings->proxy_host, "");
    EXPECT_EQ(settings->proxy_port, 0);
    EXPECT_EQ(settings->proxy_user, "");
    EXPECT_EQ(settings->proxy_password, "");
}

TEST_F(NetworkSettings, ThePortIsTheNumberAtTheStartOfItsFieldAndZeroWithoutOne) {
    struct port_case {
        const char* typed;
        int stored;
    };
    // An empty field stores 0 and digits store their number. A number too large for an int also
    // stores 0, not some wrapped or clamped value.
    for (const port_case& c :
         {port_case{"", 0}, port_case{"1080", 1080}, port_case{"99999999999", 0}}) {
        SCOPED_TRACE(c.typed);
        CProxyDlg dlg;
        dialog_script script;
        script.on_next<CProxyDlg>([&c](CProxyDlg& d) {
            d.SetDlgItemText(CProxyDlg::IDC_PROXY_PORT, "");
            type_into(d, CProxyDlg::IDC_PROXY_PORT, c.typed);
            click(d, ui::IDOK);
        });
        EXPECT_EQ(run(dlg, script), ui::IDOK);
        EXPECT_EQ(get_cfg_mgr().values()->proxy_port, c.stored);
        // The kind was never changed, so OK keeps the HTTP proxy of SetUp.
        EXPECT_EQ(get_cfg_mgr().values()->proxy_type, 1);
    }
}

TEST_F(NetworkSettings, ThePortFieldTakesDigitsOnly) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        d.SetDlgItemText(CProxyDlg::IDC_PROXY_PORT, "");
        // The letter, the minus sign and the space are refused as they are typed, leaving only the
        // four digits.
        type_into(d, CProxyDlg::IDC_PROXY_PORT, "8a0-8 0");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_PROXY_PORT), "8080");
        click(d, ui::IDCANCEL);
    });
    run(dlg, script);
}

TEST_F(NetworkSettings, AResetQuoteServerStaysAfterCancelAndTheProxyStaysAsItWas) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        // A typed proxy address, to show below that Cancel drops it even though the server reset
        // is kept.
        d.SetDlgItemText(CProxyDlg::IDC_PROXY_ADDRESS, "typed.example");
        // The reset asks its question inside this click. The script's second step answers it with
        // OK before the click returns, so the quote line already shows the built-in server here.
        click(d, CProxyDlg::IDC_DEFAULT_QUOTE_SERVER);
        const server_address built_in = default_server_address();
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_QUOTE_SERVER),
                  built_in.quote_name + "   (" + built_in.quote_host + ")");
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_TRADE_SERVER), "Trade A   (trade.example)");
        click(d, ui::IDCANCEL);
    });
    script.on_next<CMsgDlg>([](CMsgDlg& box) {
        EXPECT_EQ(box_text(box), frame_test::message_text("1505"));
        EXPECT_EQ(text_of(box, ui::IDCANCEL), "取消");
        click(box, ui::IDOK);
    });
    EXPECT_EQ(run(dlg, script), ui::IDCANCEL);
    // The proxy dialog's Cancel does not undo the reset: the flag is set and the stored quote
    // server is the built-in one. The trade server and the proxy host stay as SetUp left them.
    EXPECT_TRUE(dlg.m_bServerChanged);
    const server_address now = get_server_address();
    const server_address built_in = default_server_address();
    EXPECT_EQ(now.quote_name, built_in.quote_name);
    EXPECT_EQ(now.quote_host, built_in.quote_host);
    EXPECT_EQ(now.quote_port, built_in.quote_port);
    EXPECT_EQ(now.trade_host, "trade.example");
    EXPECT_EQ(get_cfg_mgr().values()->proxy_host, "10.0.0.1");
}

TEST_F(NetworkSettings, CancellingTheResetQuestionChangesNothing) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        // The second step cancels the question during this click, so the trade line is unchanged
        // when the click returns.
        click(d, CProxyDlg::IDC_DEFAULT_TRADE_SERVER);
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_TRADE_SERVER), "Trade A   (trade.example)");
        click(d, ui::IDCANCEL);
    });
    script.on_next<CMsgDlg>([](CMsgDlg& box) {
        EXPECT_EQ(box_text(box), frame_test::message_text("1504"));
        click(box, ui::IDCANCEL);
    });
    run(dlg, script);
    EXPECT_FALSE(dlg.m_bServerChanged);
    EXPECT_EQ(get_server_address().trade_name, "Trade A");
}

TEST_F(NetworkSettings, EditingTheTradeServerWritesTheEntryAtOnce) {
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([](CProxyDlg& d) {
        // The click opens the server entry dialog modally, and the second step fills and confirms
        // it. On return the trade line already shows the new entry.
        click(d, CProxyDlg::IDC_EDIT_TRADE_SERVER);
        EXPECT_EQ(text_of(d, CProxyDlg::IDC_TRADE_SERVER), "Trade C   (c.example)");
        click(d, ui::IDCANCEL);
    });
    script.on_next<CNetSettingDlg>([](CNetSettingDlg& e) {
        EXPECT_EQ(e.GetWindowText(), "修改交易主站");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_NAME_LABEL), "交易主站名称：");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_ADDRESS_LABEL), "交易主站地址：");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_PORT_LABEL), "服务端口：");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_NAME), "Trade A");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_ADDRESS), "trade.example");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_PORT), "8443");
        frame_test::save_picture(e, "net_setting_dlg_trade");
        e.SetDlgItemText(CNetSettingDlg::IDC_NAME, "Trade C");
        e.SetDlgItemText(CNetSettingDlg::IDC_ADDRESS, "c.example");
        e.SetDlgItemText(CNetSettingDlg::IDC_PORT, "7443");
        click(e, ui::IDOK);
    });
    // The proxy dialog's Cancel does not take back the edit, and the quote server is untouched.
    EXPECT_EQ(run(dlg, script), ui::IDCANCEL);
    EXPECT_TRUE(dlg.m_bServerChanged);
    const server_address now = get_server_address();
    EXPECT_EQ(now.trade_name, "Trade C");
    EXPECT_EQ(now.trade_host, "c.example");
    EXPECT_EQ(now.trade_port, "7443");
    EXPECT_EQ(now.quote_host, "quote.example");
}

TEST_F(NetworkSettings, TheServerEntryDialogNamesTheFirstEmptyFieldAndStaysOpen) {
    CNetSettingDlg dlg;
    // kind 1 selects the quote-server title and labels checked below, where the proxy dialog's
    // trade edit got the trade-server ones.
    dlg.kind = 1;
    dialog_script script;
    script.on_next<CNetSettingDlg>([](CNetSettingDlg& e) {
        EXPECT_EQ(e.GetWindowText(), "修改行情主站");
        EXPECT_EQ(text_of(e, CNetSettingDlg::IDC_NAME_LABEL), "行情主站名称：");
        // Each OK with an empty field raises one box for the first empty field, in the order name,
        // address, port, and leaves the dialog open. The fourth OK, with all three filled, closes
        // it.
        click(e, ui::IDOK);  // all three empty
        EXPECT_TRUE(e.IsWindowVisible());
        e.SetDlgItemText(CNetSettingDlg::IDC_NAME, "Q");
        click(e, ui::IDOK);
        e.SetDlgItemText(CNetSettingDlg::IDC_ADDRESS, "q.example");
        click(e, ui::IDOK);
        e.SetDlgItemText(CNetSettingDlg::IDC_PORT, "443");
        click(e, ui::IDOK);
    });
    // The three boxes are queued in the order the OK clicks raise them, and each has only an OK
    // button.
    for (const char* code : {"1501", "1502", "1503"}) {
        script.on_next<CMsgDlg>([code](CMsgDlg& box) {
            EXPECT_EQ(box_text(box), frame_test::message_text(code));
            EXPECT_FALSE(box.GetDlgItem(ui::IDCANCEL)->IsWindowVisible());
            click(box, ui::IDOK);
        });
    }
    EXPECT_EQ(run(dlg, script), ui::IDOK);
    EXPECT_EQ(dlg.name, "Q");
    EXPECT_EQ(dlg.address, "q.example");
    EXPECT_EQ(dlg.port, "443");
}

TEST_F(NetworkSettings, AfterOkTheNextRequestGoesThroughTheNewProxy) {
    http_connect_proxy proxy("", proxy_then::close);
    // No proxy is stored and loaded into the adapter first, so a proxy in the request below can
    // only have come from the dialog's OK.
    set_proxy(0, "", 0, "", "");
    get_simple_txn_adapter().load_proxy_settings();
    CProxyDlg dlg;
    dialog_script script;
    script.on_next<CProxyDlg>([&proxy](CProxyDlg& d) {
        d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->SetFocus();
        // One Down press from no proxy selects HTTP. The four edits start empty because the proxy
        // was cleared.
        QTest::keyClick(d.GetDlgItem(CProxyDlg::IDC_PROXY_KIND)->GetQWidget(), Qt::Key_Down);
        type_into(d, CProxyDlg::IDC_PROXY_ADDRESS, "127.0.0.1");
        type_into(d, CProxyDlg::IDC_PROXY_PORT, proxy.port());
        type_into(d, CProxyDlg::IDC_PROXY_USER, "u");
        type_into(d, CProxyDlg::IDC_PROXY_PASSWORD, "pw");
        click(d, ui::IDOK);
    });
    ASSERT_EQ(run(dlg, script), ui::IDOK);

    std::string reply;
    // The request runs through run_worker, off this test's thread. get_text is expected to fail,
    // and only what reached the proxy double is checked.
    ui_test::run_worker([&reply] {
        EXPECT_FALSE(
            get_simple_txn_adapter().get_text("http", "198.51.100.7", "80", "/version.ini", reply));
    });
    const std::string request = proxy.request();
    // The first request line is a CONNECT to the host and port given to get_text, so the adapter
    // went through the proxy rather than connecting directly.
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "CONNECT 198.51.100.7:80 HTTP/1.1");
    EXPECT_NE(request.find("Proxy-Authorization: Basic dTpwdw=="), std::string::npos) << request;
}

}  // namespace
