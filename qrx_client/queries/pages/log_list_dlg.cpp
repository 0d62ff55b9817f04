/*
 * Shows the session's operation log as a two-column tree: the time with a success or failure
 * picture, then the text. Any thread calls add_entry, which stamps the local time, appends the
 * entry to m_queue under m_queue_lock and posts a wake-up once m_wake exists. OnShowEntries, on
 * the window's thread, takes up to max_batch entries under the lock, inserts them with redraw off,
 * and posts again if entries remain. OnInitDialog creates m_wake and the destructor resets it,
 * both under the same lock, so posts only go to a window that stands.
 */
#include "qrx_client/queries/pages/log_list_dlg.h"

#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/queries/common/list_page_font.h"

namespace {

// The user-interface thread's wake-up: entries wait in the queue.
constexpr ui::UINT WM_SHOW_ENTRIES = ui::WM_USER + 145;

// The colour OnPaint fills the whole client area with.
const ui::COLORREF log_grey = ui::RGB(242, 242, 242);

// call_once registers the template only once, however many pages are constructed.
void register_log_list_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CLogListDlg::IDD,
             "",
             ui::WS_CHILD,
             0,
             0,
             0,
             400,
             120,
             "宋体",
             9,
             {{"Static", CLogListDlg::IDC_TREE, "", 0, 0, 400, 120, ui::WS_VISIBLE}}});
    });
}

// The text is 19 characters long, which fits the 32-byte buffer; strftime's returned length sizes
// the string.
std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

}  // namespace

BEGIN_MESSAGE_MAP(CLogListDlg, ui::CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CLogListDlg::OnEraseBkgnd)
ON_MESSAGE(WM_SHOW_ENTRIES, &CLogListDlg::OnShowEntries)
END_MESSAGE_MAP()

CLogListDlg::CLogListDlg() : ui::CDialog(IDD) { register_log_list_dlg_template(); }

// m_wake is cleared under the lock before the window goes, so a later add_entry only queues and
// never posts to it.
CLogListDlg::~CLogListDlg() {
    {
        std::lock_guard lock(m_queue_lock);
        m_wake.reset();
    }
    DestroyWindow();
}

bool CLogListDlg::create_page(ui::CWnd& parent) { return Create(IDD, &parent) != 0; }

void CLogListDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_TREE, m_tree);
}

ui::BOOL CLogListDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    m_tree.GetTreeCtrl().ModifyStyle(
        0, ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_FULLROWSELECT);
    m_tree.InsertColumn(0, "时间", ui::HDF_LEFT, 230, 100, -1);
    m_tree.InsertColumn(1, "操作指令", ui::HDF_LEFT, 570, 100, -1);
    create_list_page_font(m_font);
    m_tree.ApplyFont(&m_font, ui::TRUE);
    build_status_pictures();
    ui::CRect client;
    GetClientRect(&client);
    m_tree.MoveWindow(0, 0, client.Width(), client.Height());
    {
        std::lock_guard lock(m_queue_lock);
        // Entries added before this point wait in the queue until a later add_entry posts a
        // wake-up.
        m_wake = std::make_unique<ui::coalesced_post>(GetSafeHwnd(), WM_SHOW_ENTRIES);
    }
    return ui::TRUE;
}

// Square pictures as high as the font, so that a picture fits its row.
void CLogListDlg::build_status_pictures() {
    m_status_pictures.DeleteImageList();
    ui::LOGFONT description{};
    m_font.GetLogFont(&description);
    // A negative lfHeight is a character height, so its absolute value is taken; a zero height
    // falls back to 14 pixels.
    const int side = description.lfHeight != 0 ? std::abs(description.lfHeight) : 14;
    m_status_pictures.Create(side, side, ui::ILC_COLOR32 | ui::ILC_MASK, 1, 100);
    m_tree.GetTreeCtrl().SetImageList(&m_status_pictures, ui::TVSIL_NORMAL);
    m_status_pictures.SetBkColor(ui::RGB(1, 0, 0));
    // Images are added in this order, so index 0 is the success picture and index 1 is the failure
    // picture.
    for (const int id : {IDI_SUCCESS, IDI_FAILURE}) {
        ui::CBitmap icon;
        icon.LoadBitmap(id);
        m_status_pictures.AddIcon(icon);
    }
}

void CLogListDlg::add_entry(int kind, const char* text) {
    // The time and the copied text are built before the lock, so the lock is held only for the
    // push.
    entry e{kind != 0, local_time_text(), text != nullptr ? text : ""};
    std::lock_guard lock(m_queue_lock);
    m_queue.push_back(std::move(e));
    // A post only queues a wake-up; it never waits for the user-interface thread.
    if (m_wake != nullptr) {
        m_wake->post();
    }
}

std::size_t CLogListDlg::waiting_entries() {
    std::lock_guard lock(m_queue_lock);
    return m_queue.size();
}

ui::LRESULT CLogListDlg::OnShowEntries(ui::WPARAM, ui::LPARAM) {
    std::deque<entry> batch;
    bool more = false;
    {
        std::lock_guard lock(m_queue_lock);
        if (m_wake != nullptr) {
            m_wake->handled();
        }
        // With 450 entries waiting, the first wake-up takes 200 and leaves 250, so it posts again;
        // the next takes 200, and the third takes the last 50.
        const std::size_t count = std::min(m_queue.size(), max_batch);
        batch.insert(batch.end(), std::make_move_iterator(m_queue.begin()),
                     std::make_move_iterator(m_queue.begin() + static_cast<long>(count)));
        m_queue.erase(m_queue.begin(), m_queue.begin() + static_cast<long>(count));
        more = !m_queue.empty();
    }
    if (!batch.empty()) {
        ui::CTreeCtrl& rows = m_tree.GetTreeCtrl();
        rows.SetRedraw(ui::FALSE);
        for (const entry& e : batch) {
            // The whole row at once: the time with its picture, then the text.
            const int picture = e.success ? 0 : 1;
            // TVI_FIRST puts each row at the top, so within a batch the entry queued last ends up
            // uppermost.
            rows.InsertItem(e.time + "\t" + e.text + "\t", picture, picture, ui::TVI_ROOT,
                            ui::TVI_FIRST);
        }
        rows.SetRedraw(ui::TRUE);
        rows.Invalidate();
    }
    if (more) {
        std::lock_guard lock(m_queue_lock);
        // m_wake is checked again because the destructor may have reset it while the batch was
        // being inserted.
        if (m_wake != nullptr) {
            m_wake->post();
        }
    }
    return 0;
}

ui::BOOL CLogListDlg::PreTranslateMessage(ui::MSG* pMsg) {
    // Enter and Escape are swallowed here so that neither key closes the page.
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE)) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void CLogListDlg::OnSize(ui::UINT, int cx, int cy) {
    // OnSize can arrive before DDX_Control has attached the tree.
    if (m_tree.GetSafeHwnd() != 0) {
        m_tree.MoveWindow(0, 0, cx, cy);
    }
}

void CLogListDlg::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, log_grey);
}

// The page's grey is filled where it paints.
ui::LRESULT CLogListDlg::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) {
    // Returning TRUE reports the background as erased, and the tree is invalidated so that it
    // repaints over the page.
    if (m_tree.GetSafeHwnd() != 0) {
        m_tree.Invalidate();
    }
    return ui::TRUE;
}
