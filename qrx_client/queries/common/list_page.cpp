/*
 * A tree-list page that loads its rows from a server query on one worker thread and sorts them on
 * another. Rows reach the user-interface thread by SendMessage, in batches. m_rows is guarded by
 * m_row_lock, the sort state by m_sort_lock and the two worker handles by m_worker_lock. Every
 * refill or sort bumps m_generation, and each batch and each set of row text changes carries that
 * number. The user-interface thread uses it to drop stale changes and to hold early ones until a
 * fill ends. Free helpers check the server's record members and start the page's threads with
 * logging.
 */
#include "qrx_client/queries/common/list_page.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/base/text_convert.h"
#include "platform/gdi/window_dc.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/queries/common/list_page_font.h"
#include "qrx_client/session/frame_trade_state.h"

namespace {

// From the page's workers: wParam a batch of rows for the tree.
constexpr ui::UINT WM_SHOW_ROWS = ui::WM_USER + 150;
// From the page's workers: wParam a marker_change.
constexpr ui::UINT WM_SHOW_MARKER = ui::WM_USER + 151;
// From the page's workers: wParam the row_changes of some rows.
constexpr ui::UINT WM_SHOW_CHANGES = ui::WM_USER + 152;

// Sent by address with SendMessage, which returns only after the handler ran, so a local on the
// worker's stack lives long enough.
struct marker_change {
    int old_column = -1;  // loses its marker; -1 none
    int new_column = -1;  // gets the marker of `ascending`; -1 none
    bool ascending = false;
};

// Rows the user-interface thread inserts per batch, well inside 100 ms of its time.
constexpr std::size_t rows_a_batch = 300;

const ui::COLORREF page_grey = ui::RGB(242, 242, 242);

// The message text of a catalogue code, as error_message gives it.
std::string catalogue(const std::string& code) {
    return get_error_message().GetText(code.c_str(), true);
}

void log_failure(const char* what) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "list page: %s", what);
}

// Starts `body` on `handle` unless the thread it holds still runs; false when it runs or the
// thread could not be made (logged).
bool start_one(ui::CWnd& page, platform::thread_handle& handle, std::function<void()> body) {
    // A running thread is left alone and the new body is dropped, so a handle holds at most one
    // load or one sort at a time.
    if (is_thread_alive(&handle)) {
        return false;
    }
    // The finished thread's handle is released before the new thread takes its place.
    handle.close();
    handle = start_page_thread(page, std::move(body));
    return handle.valid();
}

// Runs `action` once: when run() is called or, at the latest, on leaving the scope, a throw
// included.
template <class Action>
class run_once {
public:
    explicit run_once(Action action) : action_(std::move(action)) {}
    ~run_once() { run(); }
    run_once(const run_once&) = delete;
    run_once& operator=(const run_once&) = delete;
    void run() {
        // The flag is cleared before the action runs, so after an explicit run() the destructor
        // does nothing.
        if (pending_) {
            pending_ = false;
            action_();
        }
    }

private:
    Action action_;
    bool pending_ = true;
};

}  // namespace

// Every cell, the last one included, is followed by a tab: cells "a" and "b" give "a\tb\t". The
// tree splits a row into its columns at the tabs.
std::string list_row_text(const list_row& row) {
    std::string text;
    for (const std::string& cell : row.cells) {
        text += cell;
        text += '\t';
    }
    return text;
}

bool read_key_member(const Json::Value& record, const char* key, std::string& out) {
    // A key must be present, read as text, not blank once trimmed, and pass is_key_text.
    return record.isMember(key) && json_member_text(record, key, out) && !trimmed(out).empty() &&
           is_key_text(out);
}

bool is_key_text(const std::string& text) {
    // GBK text with no control byte, so a tab or a line break never enters a key.
    return is_gbk_text(text) && std::none_of(text.begin(), text.end(), [](char c) {
               return platform::is_control_byte(static_cast<unsigned char>(c));
           });
}

bool read_list_entry_key(const Json::Value& record, const char* key, std::string& out) {
    // On top of the key rules, a list entry key holds no '#' and no ','.
    return read_key_member(record, key, out) && out.find_first_of("#,") == std::string::npos;
}

std::string member_as_sent(const Json::Value& record, const char* key) {
    std::string text;
    // A member that is no text leaves `text` empty: the request carries none, as without it.
    json_member_text(record, key, text);
    return text;
}

bool read_pair(const Json::Value& record, std::string& pair) {
    std::string first;
    std::string second;
    // Both members must read as currency codes. "EUR" and "USD" give "EURUSD"; on failure `pair`
    // keeps its old value.
    if (!json_member_text(record, "DYHB", first) || !json_member_text(record, "DEHB", second) ||
        !is_currency_code(first) || !is_currency_code(second)) {
        return false;
    }
    pair = first + second;
    return true;
}

bool read_figure_member(const Json::Value& record, const char* key, figure_kind kind,
                        std::string& out) {
    // The member's text is read into `out` and then rewritten in place by read_record_figure.
    return json_member_text(record, key, out) && read_record_figure(out, kind, out);
}

bool read_list_total(const Json::Value& reply, int& total) {
    std::string text;
    // A reply without "ZTS" is read as a total of 0 and still succeeds.
    if (!reply.isObject() || !reply.isMember("ZTS")) {
        total = 0;
        return true;
    }
    if (!json_member_text(reply, "ZTS", text) ||
        !read_record_figure(text, figure_kind::count, text)) {
        return false;
    }
    const long counted = std::strtol(text.c_str(), nullptr, 10);
    // The bound is checked while the value is still a long, so the cast below stays in int range;
    // a refused total leaves `total` as it was.
    if (counted > max_list_total) {
        return false;
    }
    total = static_cast<int>(counted);
    return true;
}

// The text "null" counts as none, just like blank text.
bool reads_as_none(const std::string& text) { return trimmed(text).empty() || text == "null"; }

bool read_optional_figure_member(const Json::Value& record, const char* key, figure_kind kind,
                                 std::string& out) {
    std::string text;
    if (!json_member_text(record, key, text)) {
        return false;
    }
    // A member that reads as none succeeds with an empty `out`, so its cell shows empty.
    if (reads_as_none(text)) {
        out.clear();
        return true;
    }
    return read_record_figure(text, kind, out);
}

bool read_side_member(const Json::Value& record, const char* key, std::string& side) {
    // A side must be a readable key and one of the two side labels.
    return read_key_member(record, key, side) && (side == LABEL_BUY || side == LABEL_SELL);
}

platform::thread_handle start_page_thread(ui::CWnd& page, std::function<void()> body,
                                          ui::worker_kind kind) {
    const ui::worker_tie tie = page.workers();
    // A page that is going starts no thread: the caller receives an invalid handle.
    if (tie.going()) {
        return {};
    }
    // The worker start is made on the calling thread and moved into the new thread. There a
    // bound_worker lives for exactly the run of `body`.
    return start_logged_thread([started = ui::worker_start(tie, kind), body = std::move(body)] {
        const ui::bound_worker bound(started);
        body();
    });
}

platform::thread_handle start_logged_thread(std::function<void()> body) {
    std::error_code error;
    platform::thread_handle handle = platform::create_thread(
        [body = std::move(body)] {
            // Every exception is caught and logged on the thread itself, so none leaves the thread
            // function.
            try {
                body();
            } catch (const std::exception& e) {
                log_failure(e.what());
            } catch (...) {
                log_failure("unknown exception on a worker");
            }
            return 1u;
        },
        platform::thread_priority::unchanged, error);
    // A failed creation is logged here; the invalid handle goes back to the caller, who tests
    // valid().
    if (!handle.valid()) {
        log_failure("a worker could not be started");
    }
    return handle;
}

bool pass_query_gate(std::string& readiness) {
    const std::shared_ptr<const frame_trade_state> frame = get_frame_trade_state();
    // Without frame state the gate stays shut.
    if (frame == nullptr) {
        return false;
    }
    // The frame's readiness check comes first and receives `readiness` by reference. Failing that,
    // an online trade session also passes.
    if (frame->check_trade_ready && frame->check_trade_ready(readiness)) {
        return true;
    }
    return frame->is_trade_online && frame->is_trade_online();
}

std::string refusal_message(const Json::Value& reply, const std::string& info) {
    std::string kind;
    json_member_text(reply, "jsontype", kind);
    const auto frame = get_frame_trade_state();
    // For jsontype "9999" or "9998" the info goes to the frame's session error handler, and the
    // empty result makes the page show nothing. Any other refusal is shown HTML-escaped.
    if ((kind == "9999" || kind == "9998") && frame != nullptr) {
        if (frame->post_session_error) {
            frame->post_session_error(info);
        }
        return {};
    }
    return ui::html_escape(info);
}

// The row pointers point into the root_rows that show_rows received. That data must outlive every
// SendMessage of the batch, which holds because SendMessage blocks. begin and end mark the slice
// the current message inserts.
struct list_page::batch {
    std::vector<std::pair<int, const list_row*>> rows;  // (root, row)
    present_roots roots{true, true};
    std::uint64_t generation = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

BEGIN_MESSAGE_MAP(list_page, ui::CDialog)
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &list_page::OnEraseBkgnd)
ON_MESSAGE(WM_COLUMNTREE_HEADERCLICK, &list_page::OnHeaderClick)
ON_MESSAGE(WM_SHOW_ROWS, &list_page::OnShowRows)
ON_MESSAGE(WM_SHOW_MARKER, &list_page::OnShowMarker)
ON_MESSAGE(WM_SHOW_CHANGES, &list_page::OnShowChanges)
END_MESSAGE_MAP()

list_page::list_page(ui::UINT template_id, list_page_setup setup)
    : ui::CDialog(template_id), m_setup(std::move(setup)) {}

list_page::~list_page() { end_page(); }

void list_page::end_page() {
    // The window goes first, so that the workers' calls find no window; then they end.
    DestroyWindow();
    // Both handles are read under m_worker_lock, the same lock that starts them.
    const auto idle = [this] {
        std::lock_guard lock(m_worker_lock);
        return !is_thread_alive(&m_load_worker) && !is_thread_alive(&m_sort_worker);
    };
    // On the user-interface thread the wait keeps serving queued calls for up to 120000 ms, so a
    // worker blocked on this thread can finish.
    if (ui::is_ui_thread()) {
        ui::wait_serving(idle, 120000);
    }
    // Holding m_worker_lock through the waits keeps a header click from starting another sort in
    // the meantime.
    std::lock_guard lock(m_worker_lock);
    m_load_worker.wait(120000);
    m_sort_worker.wait(120000);
}

void list_page::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, m_setup.tree_id, m_tree);
}

ui::BOOL list_page::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    CCustomTreeChildCtrl& rows = m_tree.GetTreeCtrl();
    rows.ModifyStyle(0, ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT | ui::TVS_FULLROWSELECT);
    // Columns are inserted in the setup's order, so a column's index in the setup is its index in
    // the tree.
    for (std::size_t i = 0; i < m_setup.columns.size(); ++i) {
        const list_column& c = m_setup.columns[i];
        m_tree.InsertColumn(static_cast<int>(i), c.title, c.format, c.width, c.minimum_width, -1);
    }
    create_list_page_font(m_font);
    m_tree.ApplyFont(&m_font, ui::TRUE);
    // The CNY root is index 0 and the USD root index 1; both start expanded.
    if (m_setup.account_roots) {
        m_roots[0] = rows.InsertItem(ROOT_CNY);
        m_roots[1] = rows.InsertItem(ROOT_USD);
        rows.Expand(m_roots[0], ui::TVE_EXPAND);
        rows.Expand(m_roots[1], ui::TVE_EXPAND);
    }
    return ui::TRUE;
}

ui::BOOL list_page::PreTranslateMessage(ui::MSG* pMsg) {
    // Return and Escape are swallowed, so the dialog's default handling never closes the page.
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE)) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void list_page::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, page_grey);
}

// The page's grey is filled where it paints.
ui::LRESULT list_page::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) {
    // Reporting the background as erased avoids a flash. The tree is invalidated so that it
    // repaints over the page.
    if (m_tree.GetSafeHwnd() != 0) {
        m_tree.Invalidate();
    }
    return ui::TRUE;
}

bool list_page::is_loading() const {
    std::lock_guard lock(m_worker_lock);
    return is_thread_alive(&m_load_worker);
}

bool list_page::is_sorting() const {
    std::lock_guard lock(m_worker_lock);
    return is_thread_alive(&m_sort_worker);
}

root_rows list_page::rows() {
    std::lock_guard lock(m_row_lock);
    // A copy taken under the lock, so the caller can use it while a worker replaces or sorts
    // m_rows.
    return m_rows;
}

sort_state list_page::sorting() const {
    std::lock_guard lock(m_sort_lock);
    return m_sort;
}

bool list_page::start_load(int page) {
    std::lock_guard lock(m_worker_lock);
    // false while a load still runs: the new request is dropped, not queued.
    return start_one(*this, m_load_worker, [this, page] { load(page); });
}

void list_page::show_failure(const std::string& text) {
    show_message({this, text, ui::MB_ICONINFORMATION});
}

void list_page::load(int page) {
    if (m_setup.busy_while_loading) {
        // m_busy is set only for pages that ask for it, but finish_load clears it for every page.
        m_busy = true;
    }
    // A load that throws (the page thread logs it) still ends, or the page would stay busy.
    run_once finish_load([this] {
        m_busy = false;
        load_ended();
    });
    // m_page takes the requested page at once, and `shown` keeps the previous one for any failure.
    // Asking for page 3 while page 2 shows leaves m_page at 2 if the query fails.
    const int shown = m_page.exchange(page);
    std::string refusal;
    if (!ready_to_load(refusal)) {
        m_page = shown;
        // The load ends before the message box, so the page is not busy while the user reads it.
        // An empty refusal ends quietly.
        finish_load.run();
        if (!refusal.empty()) {
            show_failure(refusal);
        }
        return;
    }
    // The wait indicator covers the query; it is ended explicitly before the message below.
    wait_bracket waiting(this);
    core_txn_sender& sender = get_core_txn_sender();
    Json::Value reply;
    std::string message;
    std::string info;
    bool ok = false;
    bool unreadable = false;
    // There are three outcomes: the query failed (the sender's last error), the reply was refused
    // (refused_text), or there are rows to read.
    if (!query(page, reply)) {
        const txn_error error = sender.get_last_txn_error();
        unreadable = error.reply_unreadable;
        message = catalogue(m_setup.failure_code) + ui::html_escape(error.text) + "。";
    } else if (!check_reply(reply, info)) {
        message = refused_text(reply, info);
    } else {
        // The paging figures belong to the rows: they show only once the rows were read.
        int total = 0;
        // Pages without paging (page_size 0) read no total.
        const bool paging_readable = m_setup.page_size == 0 || read_list_total(reply, total);
        const auto publish_paging = [&] {
            if (m_setup.page_size > 0) {
                const paging_view view = paging_of(total, m_setup.page_size, page);
                m_last_page = view.last_page;
                show_paging(view);
            }
        };
        root_rows fresh;
        // A reply without "array" succeeds: it publishes the paging and keeps the rows as they
        // were.
        if (!paging_readable || (reply.isMember("array") &&
                                 (!read_rows(reply["array"], fresh) || !rows_readable(fresh)))) {
            unreadable = true;
            message = catalogue(m_setup.failure_code) + REPLY_UNREADABLE_TEXT + "。";
        } else {
            ok = true;
            publish_paging();
            if (reply.isMember("array")) {
                // arrange_rows reports which roots the refill shows; rows of an absent root are
                // cleared, because OnShowRows has no parent for them.
                const present_roots roots = arrange_rows(fresh);
                for (std::size_t root = 0; root < roots.size(); ++root) {
                    if (!roots[root]) {
                        fresh[root].clear();
                    }
                }
                root_rows shown_rows;
                std::uint64_t generation = 0;
                marker_change change;
                {
                    // Under the row lock, the new rows, a new generation, the rows_replaced hook
                    // and the copy to show go together. A sort therefore never sees the rows
                    // between those steps. The sort lock is taken inside the row lock.
                    std::lock_guard lock(m_row_lock);
                    m_rows = std::move(fresh);
                    generation = ++m_generation;
                    rows_replaced(m_rows);
                    shown_rows = m_rows;
                    std::lock_guard sort_lock(m_sort_lock);
                    change.old_column = m_sort.column;
                    // A refill drops the sort order, and its column's marker goes with it;
                    // new_column stays -1.
                    m_sort = sort_state{};
                }
                // The fill works on the copy outside the row lock, so sorts and readers are not
                // blocked while the batches go.
                show_rows(shown_rows, generation, roots);
                SendMessage(WM_SHOW_MARKER, reinterpret_cast<ui::WPARAM>(&change));
                // Funds are refreshed before the pages repaint, so the repaint shows them.
                if (m_setup.refresh_funds_after_refill) {
                    CMainFrame::refresh_account_funds();
                    repaint_pages();
                }
            }
            if (m_setup.repaint_pages_after_load) {
                repaint_pages();
            }
        }
    }
    if (!ok) {
        m_page = shown;
    }
    // The wait indicator ends first, then the busy state, then the unreadable hook, and only then
    // the message box.
    waiting.end();
    finish_load.run();
    if (unreadable) {
        reply_unreadable();
    }
    if (!message.empty()) {
        show_failure(message);
    }
}

void list_page::repaint_pages() {
    // Null while there is no bottom view; then nothing is repainted.
    if (CBottomView* view = g_bottom_view.load()) {
        view->invalidate_pages(true);
    }
}

bool list_page::read_rows(const Json::Value& array, root_rows& rows) {
    const list_records list = records_of_list(array);
    // A list that is not an array or cannot be read fails the whole read, and so does any single
    // record make_row refuses. The caller then keeps its old rows.
    if (!array.isArray() || list.unreadable) {
        return false;
    }
    for (const Json::Value* record : list.records) {
        list_row row;
        int root = 0;
        if (!make_row(*record, row, root)) {
            return false;
        }
        for (std::string& cell : row.cells) {
            // The tree takes a row as its cells joined by tabs: a tab of the server's would
            // move every later cell.
            std::replace(cell.begin(), cell.end(), '\t', ' ');
        }
        // A row goes under the USD root only when its root is 1 and the page has account roots;
        // every other row goes under index 0.
        rows[m_setup.account_roots && root == 1 ? 1 : 0].push_back(std::move(row));
    }
    return true;
}

ui::LRESULT list_page::OnHeaderClick(ui::WPARAM, ui::LPARAM lParam) {
    const auto* header = reinterpret_cast<const ui::NMHEADER*>(lParam);
    if (header == nullptr) {
        return 0;
    }
    const int column = header->iItem;
    // `sortable` maps each sortable column to its sort kind; a click on any other column is
    // ignored.
    if (m_setup.sortable.count(column) == 0) {
        return 0;
    }
    // m_worker_lock is held from this check to start_one, so two clicks cannot start two sorts. A
    // click during a sort is dropped, and the sort state stays as it was.
    std::lock_guard workers(m_worker_lock);
    if (is_thread_alive(&m_sort_worker)) {
        return 0;
    }
    // The sort state's lock is held for a moment only, never while anything else is waited
    // for; the rows' lock is not taken here.
    sort_state next;
    int old_column = 0;
    {
        std::lock_guard lock(m_sort_lock);
        old_column = m_sort.column;
        next = next_sort(m_sort, column);
        m_sort = next;
    }
    // The new state and the old column are captured by value, so the worker never reads m_sort.
    start_one(*this, m_sort_worker, [this, next, old_column] { sort_rows(next, old_column); });
    return 0;
}

bool list_page::row_before(const list_row& a, const list_row& b, int column, sort_kind kind,
                           bool ascending) {
    const std::size_t at = static_cast<std::size_t>(column);
    // A column beyond a row's cells compares as empty text; the reference binds to the temporary
    // and keeps it alive.
    const std::string& x = at < a.cells.size() ? a.cells[at] : std::string();
    const std::string& y = at < b.cells.size() ? b.cells[at] : std::string();
    int order = 0;
    switch (kind) {
        // strcmp compares bytes, so GBK text sorts by its byte values.
        case sort_kind::text: order = std::strcmp(x.c_str(), y.c_str()); break;
        case sort_kind::whole: {
            // atoi reads text that does not start with a number as 0.
            const int p = std::atoi(x.c_str());
            const int q = std::atoi(y.c_str());
            order = p < q ? -1 : (p > q ? 1 : 0);
            break;
        }
        case sort_kind::decimal: {
            const double p = std::strtod(x.c_str(), nullptr);
            const double q = std::strtod(y.c_str(), nullptr);
            order = p < q ? -1 : (p > q ? 1 : 0);
            break;
        }
    }
    // Equal cells give false either way, as std::sort's strict ordering needs. Descending flips
    // the test rather than the operands.
    return ascending ? order < 0 : order > 0;
}

ui::HTREEITEM list_page::row_under_cursor(column_tree_hit_info& hit) {
    ui::POINT cursor{};
    // When the cursor cannot be read, the result is null and `hit` stays untouched.
    if (!ui::GetCursorPos(&cursor)) {
        return nullptr;
    }
    // The hit test needs tree client coordinates, so the screen position is converted first.
    m_tree.ScreenToClient(&cursor);
    hit.x = cursor.x;
    hit.y = cursor.y;
    return m_tree.HitTestCell(&hit, ui::TRUE);
}

void list_page::place_paging_row(int y, int page_box_id) {
    // The paging controls carry the same identifiers on every page's template.
    enum : int {
        export_button = 1025,
        first_button = 1053,
        previous_button = 1054,
        next_button = 1055,
        last_button = 1056,
        label_before_box = 1032,
        label_after_box = 1033,
        page_count = 1030,
    };
    const auto place = [this](int id, int x, int top, int width, int height) {
        // A control that a page's template lacks, or whose window does not exist, is skipped.
        if (ui::CWnd* control = GetDlgItem(id); control != nullptr && control->GetSafeHwnd() != 0) {
            control->MoveWindow(x, top, width, height);
        }
    };
    // The buttons sit at `y` and are 20 high; the labels sit 3 lower and are 18 high, so their
    // text lines up with the buttons.
    place(export_button, 6, y, 73, 20);
    place(first_button, 84, y, 73, 20);
    place(previous_button, 162, y, 73, 20);
    place(next_button, 240, y, 73, 20);
    place(last_button, 323, y, 73, 20);
    place(label_before_box, 406, y + 3, 12, 18);
    // The drop-down list is the box's own pop-up here: the box is as high as its field.
    place(page_box_id, 421, y, 47, 20);
    place(label_after_box, 469, y + 3, 12, 18);
    place(page_count, 491, y + 3, 80, 18);
}

void list_page::sort_rows(sort_state state, int old_column) {
    wait_bracket waiting(this);
    // OnHeaderClick starts a sort only for a column listed in `sortable`, so at() finds it.
    const sort_kind kind = m_setup.sortable.at(state.column);
    root_rows shown_rows;
    std::uint64_t generation = 0;
    {
        // The sort runs under m_row_lock, so a load that finishes meanwhile waits for it. The new
        // generation makes any changes computed on the old order stale, so they are dropped.
        std::lock_guard lock(m_row_lock);
        for (std::vector<list_row>& rows : m_rows) {
            std::sort(rows.begin(), rows.end(), [&](const list_row& a, const list_row& b) {
                return row_before(a, b, state.column, kind, state.ascending);
            });
        }
        generation = ++m_generation;
        shown_rows = m_rows;
    }
    // No roots are given: the defaults keep both roots, and with roots_per_refill they are created
    // anew.
    show_rows(shown_rows, generation);
    marker_change change{old_column, state.column, state.ascending};
    SendMessage(WM_SHOW_MARKER, reinterpret_cast<ui::WPARAM>(&change));
}

void list_page::show_rows(const root_rows& rows, std::uint64_t generation,
                          const present_roots& roots) {
    batch b;
    b.roots = roots;
    b.generation = generation;
    // Root 0's rows come first and then root 1's, each in its model order.
    for (int root = 0; root < 2; ++root) {
        for (const list_row& row : rows[static_cast<std::size_t>(root)]) {
            b.rows.emplace_back(root, &row);
        }
    }
    // A do-while, so an empty list still sends one message with begin 0, which clears the tree.
    // Example: 650 rows go as [0,300), [300,600) and [600,650).
    do {
        b.end = std::min(b.rows.size(), b.begin + rows_a_batch);
        // OnShowRows always returns 1.
        if (SendMessage(WM_SHOW_ROWS, reinterpret_cast<ui::WPARAM>(&b)) == 0) {
            return;  // the window has gone
        }
        b.begin = b.end;
    } while (b.begin < b.rows.size());
}

ui::LRESULT list_page::OnShowRows(ui::WPARAM wParam, ui::LPARAM) {
    const batch& b = *reinterpret_cast<const batch*>(wParam);
    CCustomTreeChildCtrl& tree = m_tree.GetTreeCtrl();
    // The first batch starts a fill: it records the generation, marks the fill open, stops
    // redrawing and removes the old rows.
    if (b.begin == 0) {
        m_tree_generation = b.generation;
        m_fill_done = false;
        tree.SetRedraw(ui::FALSE);
        if (m_setup.roots_per_refill) {
            renew_roots(b.roots);
        } else if (m_setup.account_roots) {
            m_tree.DeleteChildItems(m_roots[1], ui::FALSE);
            m_tree.DeleteChildItems(m_roots[0], ui::FALSE);
        } else {
            m_tree.DeleteChildItems(ui::TVI_ROOT, ui::FALSE);
        }
    }
    for (std::size_t i = b.begin; i < b.end; ++i) {
        const auto& [root, row] = b.rows[i];
        const ui::HTREEITEM parent =
            m_setup.account_roots ? m_roots[static_cast<std::size_t>(root)] : ui::TVI_ROOT;
        if (parent == nullptr) {
            continue;  // a root the refill does not show
        }
        const ui::HTREEITEM item = tree.InsertItem(list_row_text(*row), parent);
        // `buttons` lists the columns whose cell shows a button.
        for (const int column : row->buttons) {
            m_tree.SetButtonCell(item, column, ui::TRUE);
        }
    }
    // The last batch expands the roots, resumes drawing and closes the fill, then applies the held
    // changes.
    if (b.end == b.rows.size()) {
        if (m_setup.account_roots) {
            for (const ui::HTREEITEM root : {m_roots[1], m_roots[0]}) {
                if (root != nullptr) {
                    tree.Expand(root, ui::TVE_EXPAND);
                }
            }
        }
        tree.SetRedraw(ui::TRUE);
        tree.Invalidate();
        m_fill_done = true;
        // Texts computed from the rows of this fill while it went on now find their rows.
        std::vector<row_changes> held;
        // Swapping first lets newer changes be put back in m_held_changes while the loop runs over
        // the old ones. Changes older than the tree are dropped.
        held.swap(m_held_changes);
        for (const row_changes& changes : held) {
            if (changes.generation == m_tree_generation) {
                apply_changes(changes);
            } else if (changes.generation > m_tree_generation) {
                m_held_changes.push_back(changes);
            }
        }
    }
    return 1;
}

void list_page::show_changes(const row_changes& changes) {
    // SendMessage blocks until the handler is done, so `changes` may live on the caller's stack;
    // OnShowChanges copies what it holds.
    SendMessage(WM_SHOW_CHANGES, reinterpret_cast<ui::WPARAM>(&changes));
}

ui::LRESULT list_page::OnShowChanges(ui::WPARAM wParam, ui::LPARAM) {
    const row_changes& changes = *reinterpret_cast<const row_changes*>(wParam);
    if (changes.generation < m_tree_generation) {
        return 0;  // the tree shows rows made after these texts, which hold them already
    }
    // Changes for a newer generation, or for this one before its fill ended, are copied and held;
    // the fill's last batch applies them.
    if (changes.generation > m_tree_generation || !m_fill_done) {
        m_held_changes.push_back(changes);
        return 0;
    }
    apply_changes(changes);
    return 0;
}

void list_page::apply_changes(const row_changes& changes) {
    CCustomTreeChildCtrl& tree = m_tree.GetTreeCtrl();
    // The rows of each root once, in tree order, as the model orders them.
    std::array<std::vector<ui::HTREEITEM>, 2> items;
    std::array<bool, 2> listed{false, false};
    for (const row_text_change& change : changes.rows) {
        const std::size_t root = change.root == 1 ? 1 : 0;
        if (!listed[root]) {
            listed[root] = true;
            const ui::HTREEITEM parent = m_setup.account_roots ? m_roots[root] : ui::TVI_ROOT;
            if (parent != nullptr) {
                for (ui::HTREEITEM item = tree.GetChildItem(parent); item != nullptr;
                     item = tree.GetNextSiblingItem(item)) {
                    items[root].push_back(item);
                }
            }
        }
        // An index beyond the root's rows is skipped.
        if (change.index < items[root].size()) {
            tree.SetItemText(items[root][change.index], change.text);
        }
    }
}

void list_page::renew_roots(const present_roots& roots) {
    CCustomTreeChildCtrl& tree = m_tree.GetTreeCtrl();
    // Each existing root is cleared and forgotten. Only the present roots are inserted anew; an
    // absent root stays null, and OnShowRows skips its rows.
    for (ui::HTREEITEM& root : m_roots) {
        if (root != 0) {
            m_tree.DeleteChildItems(root, ui::TRUE);
            root = nullptr;
        }
    }
    if (roots[0]) {
        m_roots[0] = tree.InsertItem(ROOT_CNY);
    }
    if (roots[1]) {
        m_roots[1] = tree.InsertItem(ROOT_USD);
    }
}

ui::LRESULT list_page::OnShowMarker(ui::WPARAM wParam, ui::LPARAM) {
    const marker_change& change = *reinterpret_cast<const marker_change*>(wParam);
    CColumnTreeHeaderCtrl& header = m_tree.GetHeaderCtrl();
    // Column -1 means none. When the same column is clicked again, its current title goes to
    // title_with_marker as it stands.
    if (change.old_column >= 0 && change.old_column != change.new_column) {
        header.SetColumnTitle(change.old_column,
                              title_without_marker(header.GetColumnTitle(change.old_column)));
    }
    if (change.new_column >= 0) {
        header.SetColumnTitle(
            change.new_column,
            title_with_marker(header.GetColumnTitle(change.new_column), change.ascending));
    }
    // Both the header and the tree are invalidated so that the new titles and the rows repaint
    // together.
    header.Invalidate();
    m_tree.GetTreeCtrl().Invalidate();
    return 0;
}
