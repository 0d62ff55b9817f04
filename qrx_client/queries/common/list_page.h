#pragma once

// list_page: what the bottom view's data pages (holdings, pending orders, closed history,
// deliveries) share. A page is a child dialog whose rows show in a column tree, under the two
// account roots 人民币账户 / 美元账户 or at the top level; it loads them from one server query on
// a worker, sorts them on a header click on another, and hands them to the export.
//
// Threads: the rows live in a model under the row lock. Workers build a reply's rows without
// the lock, replace the model under it, and hand the tree a copy, whole rows in batches the
// user-interface thread inserts one at a time (painting after the last); the lock is never
// held while a window is called, and the user-interface thread never takes it. Each action
// has one worker at a time: a second load while one runs, or a header click while a sort
// runs, is dropped. The destructor ends the page's window first, then waits, serving the
// user-interface thread, for its workers.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/base/thread.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/core/worker_tie.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"
#include "qrx_client/queries/common/list_page_rules.h"

enum class sort_kind { text, whole, decimal };

struct list_row {
    std::vector<std::string> cells;
    std::vector<int> buttons;  // columns shown as button cells
    // The record's figures a page computes with, as the reply gave them rather than as a cell
    // shows them (a cell may round, or show none): they travel with the row through sorts.
    std::vector<double> figures;
};

// The rows of each root: 0 人民币账户, 1 美元账户 (a page without roots uses 0 only).
using root_rows = std::array<std::vector<list_row>, 2>;

struct list_column {
    std::string title;
    int format = 0;  // HDF_LEFT, HDF_CENTER or HDF_RIGHT
    int width = 0;
    int minimum_width = 0;
};

struct list_page_setup {
    int tree_id = 1138;
    std::vector<list_column> columns;
    bool account_roots = true;                // the fixed roots of holdings and pending orders
    std::map<int, sort_kind> sortable;        // columns sorted by a header click
    std::string failure_code;                 // the query's catalogue code ("1701")
    bool refresh_funds_after_refill = false;  // holdings and pending orders
    // Every successful reply, with rows or without, has the bottom view repaint its pages
    // (closed history, deliveries); the pages that refresh the funds do so after a refill.
    bool repaint_pages_after_load = false;
    bool busy_while_loading = true;           // the delivery list keeps no busy flag
    int page_size = 0;                        // rows a page; 0 without paging
    bool roots_per_refill = false;            // the roots are made anew by each refill
};

// Which account roots stand in the tree: 0 人民币账户, 1 美元账户.
using present_roots = std::array<bool, 2>;

// The text of a row as the tree holds it: its cells, each followed by a tab.
std::string list_row_text(const list_row& row);

// New texts of rows, computed by a worker from the rows of one generation of the model (each
// refill and each sort makes a new one): the row at `index` under root `root`.
struct row_text_change {
    int root = 0;
    std::size_t index = 0;
    std::string text;
};
struct row_changes {
    std::uint64_t generation = 0;
    std::vector<row_text_change> rows;
};

// A thread of `page` running `body`, whose exceptions are logged, bound to the page's worker
// tie (its requests to the user-interface thread end once the page is going); an invalid
// handle when the page is going, or (logged) when none could be started. The thread is counted
// on the tie, and for a request that may change the bank's state on its road, before it starts.
platform::thread_handle start_page_thread(ui::CWnd& page, std::function<void()> body,
                                          ui::worker_kind kind = ui::worker_kind::plain);
// A thread running `body`, whose exceptions are logged; an invalid handle (logged) when none
// could be started.
platform::thread_handle start_logged_thread(std::function<void()> body);

// The trade gate of the query buttons: true while the trade connection is up; otherwise false
// with the frame's readiness text (empty without a frame).
bool pass_query_gate(std::string& readiness);

// Reading a reply record by what the page does with each member; each reader is false when the
// record cannot be listed. A member the page only shows is read with json_member_text: as
// received, empty when absent, whatever its bytes (the tree shows them as the text conversion
// does); only a member that is no text spoils the record.
//
// A key: a contract or order number or a side, which a click hands on to a dialog or a request.
// It must be there, not blank once its spaces are trimmed, and a key text (is_key_text). It is
// kept as received: the server knows it so.
bool read_key_member(const Json::Value& record, const char* key, std::string& out);
// A key the delivery application sends back in its product list ("prodList"), whose entries are
// joined with "#" and whose fields with ",": read_key_member's key holding neither, since one
// that did would name other entries than the server gave.
bool read_list_entry_key(const Json::Value& record, const char* key, std::string& out);
// Whether `text` can stand for a key the client hands back: GBK throughout, since the tree
// hands back only the text it could convert, and without a control byte (below 0x20, or 0x7F),
// which the tree shows as nothing while a request would carry it.
bool is_key_text(const std::string& text);
// A member the client sends back to the server (a pick-up name, an address number, a base
// price): exactly as the server sent it, empty when it is missing or no text. Not reply_text:
// its closing of a lone lead byte is for texts shown or logged between others.
std::string member_as_sent(const Json::Value& record, const char* key);
// The currency pair "DYHB" + "DEHB" into `pair`: both currency codes.
bool read_pair(const Json::Value& record, std::string& pair);
// A figure the page computes with: there and a figure of `kind` (a blank is none), into `out`
// as its plain decimal (read_record_figure), which the row shows and computes with.
bool read_figure_member(const Json::Value& record, const char* key, figure_kind kind,
                        std::string& out);
// The most records a list reply may count ("ZTS"): more than any bank list holds, and few enough
// that the page box, which gets an entry per page, fills at once.
inline constexpr int max_list_total = 1000000;
// The number of records a list reply counts ("ZTS") into `total`: 0 when the reply leaves it
// out; false, `total` untouched, when it is no count (figure_kind::count) or counts more than
// max_list_total, which the page takes for an unreadable reply.
bool read_list_total(const Json::Value& reply, int& total);
// Whether a member says it has no value: blank, spaces alone, or "null" as the server writes a
// position's missing order number and stops.
bool reads_as_none(const std::string& text);
// A figure the record may leave without a value (reads_as_none): empty for none, otherwise as
// read_figure_member.
bool read_optional_figure_member(const Json::Value& record, const char* key, figure_kind kind,
                                 std::string& out);
// The side of a position or an order, which decides the direction a close, a close-all or a
// change sends: a key that is "买" or "卖".
bool read_side_member(const Json::Value& record, const char* key, std::string& side);

// What a page shows for a refused reply with the server's text `info`: nothing for a session
// end, which goes to the frame; otherwise the text, escaped.
std::string refusal_message(const Json::Value& reply, const std::string& info);

class list_page : public ui::CDialog {
public:
    list_page(ui::UINT template_id, list_page_setup setup);
    ~list_page() override;

    // Starts the load of `page` unless a load runs; false when it did not start (a load runs
    // or no thread could be made). Any thread.
    bool start_load(int page);
    // True while the load worker has not returned.
    bool is_loading() const;
    // True while the sort worker of a title click has not returned (another click is dropped).
    bool is_sorting() const;
    // Set while a load runs (pages with a busy flag).
    bool is_busy() const { return m_busy; }
    // The rows as they stand, copied under the row lock. Any thread.
    root_rows rows();
    // The rows of both roots under the lock: holdings and pending orders export while they
    // hold it.
    template <class F>
    auto with_rows(F&& read) {
        std::lock_guard lock(m_row_lock);
        return read(static_cast<const root_rows&>(m_rows));
    }
    sort_state sorting() const;
    int current_page() const { return m_page; }
    int last_page() const { return m_last_page; }
    CColumnTreeCtrl& tree() { return m_tree; }
    ui::HTREEITEM root_item(int root) const { return m_roots[root]; }

protected:
    // The page's query of `page`: false on a transport failure.
    virtual bool query(int page, Json::Value& reply) = 0;
    // One row from a reply record and its root; false when the record cannot be read (its key
    // or a member the page computes with is missing or malformed).
    virtual bool make_row(const Json::Value& record, list_row& row, int& root) = 0;
    // Whether the rows of a reply, each read by make_row, can be listed together; false makes
    // the reply unreadable. On the load's worker.
    virtual bool rows_readable(const root_rows&) { return true; }
    // Before a load's request, on its worker: false with the refusal's text (maybe empty) when
    // the load must not go ahead; the page shown stays.
    virtual bool ready_to_load(std::string& /*refusal*/) { return true; }
    // After a successful reply of a paging page, on the load's worker.
    virtual void show_paging(const paging_view&) {}
    // A reply's rows before they replace the shown ones, on the load's worker: the roots the
    // refill shows (pages with roots made per refill); rows of a root left out are dropped.
    virtual present_roots arrange_rows(root_rows&) { return {true, true}; }
    // The end of every load, successful or not, on its worker, before a failure is shown.
    virtual void load_ended() {}
    // After a load whose reply arrived but could not be read, on its worker, before the
    // failure is shown: the rows shown are no longer what the server holds.
    virtual void reply_unreadable() {}
    // Ends the window, then waits for the workers: a page whose workers call its own members
    // calls it first in its destructor.
    void end_page();
    // After a refill replaced the rows, on the load's worker, under the row lock.
    virtual void rows_replaced(const root_rows&) {}
    // What a failed load shows for a refused reply with the server's text `info`.
    virtual std::string refused_text(const Json::Value& reply, const std::string& info) {
        return refusal_message(reply, info);
    }
    // `edit` (rows, generation) under the row lock: workers that change cells of the model.
    template <class F>
    auto edit_rows(F&& edit) {
        std::lock_guard lock(m_row_lock);
        return edit(m_rows, m_generation);
    }
    // Hands the tree new row texts (a worker; returns once the user-interface thread took
    // them). Texts of a generation the tree no longer shows are dropped; those of one it is
    // still being filled with wait for the end of that fill.
    void show_changes(const row_changes& changes);
    // The message of a failed load, shown by the worker with the page as owner; empty for
    // none.
    virtual void show_failure(const std::string& text);

    // The row under the cursor, with the cell's column in `hit`; null when none (a click on
    // the tree, user-interface thread).
    ui::HTREEITEM row_under_cursor(column_tree_hit_info& hit);

    // Lays out the paging row along the bottom (`y`: its top): 导出, the four page buttons,
    // the labels around the page box `page_box_id` and the page count.
    void place_paging_row(int y, int page_box_id);

    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnHeaderClick(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnShowRows(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnShowMarker(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnShowChanges(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct batch;
    void load(int page);
    // Asks the bottom view, when there is one, to repaint itself and its pages.
    static void repaint_pages();
    // False with the message when the reply's rows cannot be read.
    bool read_rows(const Json::Value& array, root_rows& rows);
    void sort_rows(sort_state state, int old_column);
    // Hands the tree `rows` of model `generation` in batches from a worker.
    void show_rows(const root_rows& rows, std::uint64_t generation,
                   const present_roots& roots = {true, true});
    // Writes the texts of `changes` into the rows the tree shows (user-interface thread).
    void apply_changes(const row_changes& changes);
    // Deletes the roots with their rows and makes those of `roots` anew (user-interface
    // thread).
    void renew_roots(const present_roots& roots);
    static bool row_before(const list_row& a, const list_row& b, int column, sort_kind kind,
                           bool ascending);

    const list_page_setup m_setup;
    CColumnTreeCtrl m_tree;
    ui::CFont m_font;
    std::array<ui::HTREEITEM, 2> m_roots{};
    std::mutex m_row_lock;  // guards m_rows and m_generation; workers only
    root_rows m_rows;
    std::uint64_t m_generation = 0;
    // User-interface thread: the generation the tree was last filled with, whether that fill
    // is complete, and row texts waiting for it.
    std::uint64_t m_tree_generation = 0;
    bool m_fill_done = true;
    std::vector<row_changes> m_held_changes;
    mutable std::mutex m_sort_lock;  // guards m_sort, held for a moment only
    sort_state m_sort;
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_page{0};
    std::atomic<int> m_last_page{0};
    mutable std::mutex m_worker_lock;  // guards the handles
    platform::thread_handle m_load_worker;
    platform::thread_handle m_sort_worker;
};
