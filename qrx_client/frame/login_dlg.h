#pragma once

// CLoginDlg: the login window (template 130). This part holds what the dialog owns besides its
// window: the local settings database of the login (the proxy row, the two servers and the
// remembered customer numbers, all in "qrx.db" in the data folder, reached through the host's
// "isqlite3_db") and the hand-over to the updater.
//
// The settings operations run on the dialog's user-interface thread, save_users on the login
// thread; nothing else uses the database meanwhile. Each one obtains and releases its own
// database reference. A database failure is shown as "2401" over the dialog.

#include <functional>
#include <map>
#include <string>

#include "include/interface/isqlite3_db.h"
#include "platform/ui/dialog.h"

// One remembered customer number, a row of "usersinfo".
struct login_user_record {
    std::string username;
    std::string userpwd;      // always empty
    std::string usercommpwd;  // always empty
    int remember = 0;         // bit 0 (or bit 3): fill the number in at start
    std::string logintype = "1";
};

class CLoginDlg : public ui::CDialog {
public:
    enum { IDD = 130 };

    explicit CLoginDlg(ui::CWnd* pParent = nullptr);

    // Opens (or creates) "qrx.db" in the data folder and loads the proxy row into cfg_mgr,
    // writing the default row when the table is missing. False, after "0001" or "0002", when
    // the database is missing or cannot be opened; true otherwise, also after a database error.
    bool open_local_db();
    // The two servers from "netsetting" into server_address, or the built-in ones when the
    // table is missing or empty. False only without a database.
    bool load_net_settings();
    // The rows of "usersinfo" into remembered_users, the first row of each idx winning. False
    // only without a database.
    bool load_users();
    // Replaces the rows of "usersinfo" by remembered_users, in one transaction; true when it
    // was committed.
    bool save_users();
    // Replaces the row of "netsetting" by server_address; true when it was written.
    bool save_net_settings();
    // Replaces the row of "proxy" by cfg_mgr's proxy settings, the password protected; true
    // when it was written.
    bool save_proxy_settings();

    // The update thread's work: when a newer version is published, hands over to the updater
    // (updater_handover.h) and posts WM_CLOSE to `dialog`, so that the program ends.
    void launch_updater(ui::HWND dialog);

    // The remembered customer numbers by idx (0: the last one who logged in).
    std::map<int, login_user_record> remembered_users;

private:
    // Runs `work` on a fresh database reference: false without a database; `failed` when
    // `work` throws, after "2401" with the database's text for a database exception.
    bool run_database(const char* operation, bool failed,
                      const std::function<bool(vex::tt::isqlite3_db&)>& work);
};
