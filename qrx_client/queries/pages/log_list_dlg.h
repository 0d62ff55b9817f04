#pragma once

// CLogListDlg: the operation log, the bottom view's last page. One row per operation of the
// running session, newest on top: the local time with a tick (success) or a cross (failure),
// and the operation's text as its writer gave it. Nothing is kept beyond the session.
//
// Threads: writers call add_entry on their own threads, often while they hold locks of their
// own (the account view's, while a risk line is written). They never wait: the entry, with
// the time taken on the writer's thread, joins a queue, and one coalesced wake-up has the
// user-interface thread insert the waiting entries in order, each whole row in one step,
// painting once after a batch. So each writer's lines keep their order and no two entries mix.

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/image_list.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"
#include "qrx_client/frame/bottom_page.h"

class CLogListDlg : public ui::CDialog, public log_list_page {
public:
    enum { IDD = 145 };
    static constexpr int IDC_TREE = 1139;
    static constexpr int IDI_SUCCESS = 148;
    static constexpr int IDI_FAILURE = 149;
    // Entries inserted per wake-up at most, so that one batch keeps the interface responsive;
    // a longer queue brings another wake-up.
    static constexpr std::size_t max_batch = 200;

    CLogListDlg();
    ~CLogListDlg() override;

    bool create_page(ui::CWnd& parent) override;
    ui::CWnd& page_window() override { return *this; }
    // kind != 0 success (tick), 0 failure (cross); a null text is an empty one. Any thread.
    void add_entry(int kind, const char* text) override;

    CColumnTreeCtrl& tree() { return m_tree; }
    // Entries given to add_entry and not yet shown.
    std::size_t waiting_entries();

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnShowEntries(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct entry {
        bool success = false;
        std::string time;
        std::string text;
    };
    void build_status_pictures();

    CColumnTreeCtrl m_tree;
    ui::CImageList m_status_pictures;
    ui::CFont m_font;
    std::mutex m_queue_lock;  // never held while a window is called
    std::deque<entry> m_queue;
    std::unique_ptr<ui::coalesced_post> m_wake;  // set under m_queue_lock once the window exists
};
