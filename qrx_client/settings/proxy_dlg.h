#pragma once

// CProxyDlg: the network settings (template 136, "网络设置"): the trade and quote servers, each
// edited in CNetSettingDlg or reset to the built-in one, and the proxy (none, HTTP CONNECT or
// SOCKS5, with address, port, user and password).
//
// A server change takes effect in server_address at once and stays when the dialog is
// cancelled; m_bServerChanged tells the caller to save the servers. The proxy settings change
// only with OK, in cfg_mgr, and are put into effect for the next request at once.

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialogs/dialog.h"

class CProxyDlg : public ui::CDialog {
public:
    enum { IDD = 136 };
    static constexpr int IDC_PROXY_ADDRESS = 1004;
    static constexpr int IDC_PROXY_PORT = 1005;
    static constexpr int IDC_PROXY_KIND = 1006;
    static constexpr int IDC_PROXY_USER = 1007;
    static constexpr int IDC_PROXY_PASSWORD = 1008;
    static constexpr int IDC_TRADE_SERVER = 1009;
    static constexpr int IDC_QUOTE_SERVER = 1010;
    static constexpr int IDC_EDIT_TRADE_SERVER = 1155;
    static constexpr int IDC_EDIT_QUOTE_SERVER = 1156;
    static constexpr int IDC_DEFAULT_TRADE_SERVER = 1157;
    static constexpr int IDC_DEFAULT_QUOTE_SERVER = 1158;

    explicit CProxyDlg(ui::CWnd* pParent = nullptr);

    // Set when a server entry was changed or reset while the dialog was open.
    bool m_bServerChanged = false;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;

    void OnCbnSelchangeProxyKind();
    void OnBnClickedEditTradeServer();
    void OnBnClickedEditQuoteServer();
    void OnBnClickedDefaultTradeServer();
    void OnBnClickedDefaultQuoteServer();
    void OnBnClickedOk();

    DECLARE_MESSAGE_MAP()

private:
    // The four proxy edits are usable for the two proxy kinds only.
    void apply_enabling();
    void show_trade_server();
    void show_quote_server();
    // Runs CNetSettingDlg on one server entry; true when it was changed.
    bool edit_server(int kind);
    // Asks `question` and on OK puts the built-in entry back; true when it did.
    bool reset_server(int kind, const char* question);

    ui::CComboBox m_proxyKind;
};
