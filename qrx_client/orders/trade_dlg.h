#pragma once

// CTradeDlg: the road every trade dialog takes from OK to its outcome, told once. OK starts a
// worker thread of the dialog's own unless the last one still runs; the worker checks the
// input, sends one server operation between begin_wait and end_wait, and then either logs
// the trade, hides the dialog, shows the receipt, asks the bottom view for a tab and ends the
// dialog with IDOK, or reports why nothing was done and leaves the dialog open. What differs
// between the dialogs (codes, titles, endings, tab, session-end result) is a trade_road row.
//
// One intended order is one order. The dialog is busy from the moment OK starts a worker
// until that worker has returned, so no Escape, close box or OK queued behind the first OK
// ends the dialog or sends again while it trades; only the worker's own ending passes. An
// exchange whose outcome is unknown (the request may have reached the server, but no readable
// reply came back) is never offered again as failed: after the transport message the dialog
// ends cancelled and the page where the order would show is asked for. A failure that
// certainly sent nothing leaves the dialog open for another try.
//
// The worker takes one of two forms: validate (the checks, giving the operation to send) or,
// for the dialogs that check inside the worker, run_checks_in_worker; those start with
// start_gated_trade, whose gate runs on the user-interface thread before the dialog turns
// busy (a closed gate shows its message and starts nothing). In both forms the road asks the
// frame whether it may send (road_may_send) after the checks and right before the operation
// goes to the server: refused, nothing is sent, no box shows and the dialog ends cancelled.
//
// Threads: OK, WM_CLOSE, Cancel and WM_WORKER_DONE are handled on the user-interface thread;
// the worker changes the dialog's controls through the window layer and runs message boxes
// and the receipt on its own thread, which wait for the user-interface thread. The busy flag
// is atomic, and it changes together with the controls that follow it in one step of the
// user-interface thread, so no input is handled while the two disagree. Every exit of the
// worker, an exception included, ends its wait bracket and clears the busy flag, except
// those that end the dialog (success, a session end, an unknown outcome, a refusal that ends
// it, a send the frame refused), which keep it until the dialog has ended. The worker calls
// the dialog's own overrides, so each dialog's destructor first waits for it
// (wait_for_worker), serving the user-interface thread meanwhile, for as long as the worker
// takes.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/base/thread.h"
#include "platform/ui/dialogs/dialog.h"

// An operation whose checks have passed: its exchange with the server, true when the server
// answered (the answer in the argument), as the sender's methods. On the worker.
using trade_operation = std::function<bool(Json::Value&)>;

// What one trade dialog's road says on its way.
struct trade_road {
    const char* log_title;             // the log lines' title, "即时开仓"
    const char* busy_code;             // shown for WM_CLOSE while busy
    const char* transport_code;        // catalogue text before the transport error, or
                                       // around it when the text holds a "%s" for it
    const char* transport_ending;      // after the error in that message
    const char* transport_log_ending;  // after the error in the log line, before "）"
    const char* tab;                   // asked of the bottom view after success; null: none
    const char* unknown_tab;           // asked after an unknown outcome: where it would show
    ui::INT_PTR session_end_result;    // how the dialog ends at a session end
    bool cancel_refused_while_busy;    // Cancel while busy shows the busy message too
    bool refusal_ends_dialog;          // after showing a refusal the dialog ends with IDOK
};

namespace trade_roads {
extern const trade_road instant_open;   // CInstantOpenDlg
extern const trade_road instant_close;  // CInstantCloseDlg
extern const trade_road close_order;    // CCloseOrderDlg placing a close order
extern const trade_road modify_close;   // CCloseOrderDlg modifying one
extern const trade_road cancel_order;   // CCloseOrderDlg cancelling one
extern const trade_road update_close;   // CCloseOrederUpdateDlg
extern const trade_road open_order;     // dlg_open_order, dlg_combo_order without a condition
extern const trade_road update_open_order;  // CUpdateOpenOrderDlg
extern const trade_road combo_order;    // dlg_combo_order with a close condition
extern const trade_road combo_update;   // CComboOrderUpdateDlg
}  // namespace trade_roads

namespace ui {
class CNumSpinCtrl;
}
class wait_bracket;

// A pending-order rate's spin: `decimals` places with the zeros at the end kept, arrows from
// one unit of the last place up to 1e9 by that unit, showing `value`. Any thread.
void set_rate_spin(ui::CNumSpinCtrl& spin, int decimals, double value);

class CTradeDlg : public ui::CDialog {
public:
    ~CTradeDlg() override;

    // True while the worker last started has not returned. Any thread.
    bool is_working() const;
    // True while the worker validates and sends. Any thread.
    bool is_busy() const { return m_busy; }
    const trade_road& road() const { return *m_road; }

protected:
    CTradeDlg(ui::UINT nIDTemplate, ui::CWnd* pParent, const trade_road& road);

    // OK: turns the dialog busy and starts the worker on a new thread, unless a worker still
    // runs or the dialog is busy. User-interface thread.
    void start_trade();
    // OK of the dialogs that check inside the worker: the gate first (its message shown, the
    // dialog never busy, no worker), then as start_trade. User-interface thread.
    void start_gated_trade();
    // Starts the worker for a dialog that already holds the busy flag (a question asked
    // first). A thread that cannot be started clears the flag and shows the transport
    // message. User-interface thread.
    void start_busy_trade();
    // Waits, serving the user-interface thread, until the worker has returned, however long
    // its receipt or message stays open. The first step of every dialog's destructor.
    void wait_for_worker();

    // The road of the next worker, for a dialog with more than one operation. Only while no
    // worker runs, on the user-interface thread.
    void set_road(const trade_road& road);

    // The worker's body. By default the validate form: begin_wait, the checks, the frame's
    // question and the send, end_wait, the outcome, idle.
    virtual void run_trade();
    // The dialog's checks in its order: the operation with what they read, or empty with the
    // first failing check's message.
    virtual trade_operation validate(std::string& message);
    // OK, Cancel and the inputs follow the busy flag; preset-fixed controls stay disabled.
    // User-interface thread.
    virtual void enable_controls() = 0;
    // The success log line's fields, joined by "，" between the title's brackets.
    virtual std::vector<std::string> success_fields(const Json::Value& reply) = 0;
    // The receipt of an accepted trade, modal over this hidden dialog, on the worker.
    virtual void show_receipt(const Json::Value& reply) = 0;

    // The checks-inside-worker form, after start_gated_trade's gate: `checks` (false: its
    // message shown, busy cleared), the frame's question, `send` between begin_wait and
    // end_wait, then the outcome.
    void run_checks_in_worker(const std::function<bool(std::string&)>& checks,
                              const trade_operation& send);

    // The outcome of a send or of a failed check: ok is the operation's result, message the
    // failed check's text (empty after a send).
    void finish_trade(bool ok, const std::string& message, const Json::Value& reply);
    // The transport failure's log line and message around `error`.
    void report_transport_failure(const std::string& error);

    // A message box with the information picture over this dialog.
    void show(const std::string& text);
    void set_busy(bool busy);
    // Enables or disables the control `id`; nothing once the dialog's window is gone.
    void enable_item(int id, bool enable);
    // A close condition on or off: its check box `box` ticked and its rate field and spin
    // enabled as `on`.
    void show_condition(int box, int field, int spin, bool on);

    // WM_CLOSE: refused with the busy message while busy, else the dialog ends cancelled.
    void OnClose();
    // IDCANCEL: refused while busy (with the busy message on the roads that say so), else the
    // dialog ends cancelled.
    void OnCancel() override;
    // The session or the application ends under the dialog: it ends cancelled, or, while
    // busy, once the busy flag clears, so that a trade already under way runs its road (its
    // receipt or message shows) and nothing more is sent. User-interface thread.
    void OnDismiss() override;
    // WM_WORKER_DONE: the dialog ends with IDCANCEL when wParam says so, else with IDOK.
    ui::LRESULT OnWorkerDone(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    class busy_release;

    // The worker's road ends the dialog: the busy flag stays until it has ended.
    void end_dialog_after_worker(ui::INT_PTR result);
    // The frame's question right before the send, inside the send's `wait`: false when it
    // refuses, and then the wait ends and the dialog ends cancelled, with nothing sent and no
    // box of its own. On the worker.
    bool may_send(wait_bracket& wait);
    // Clears the busy flag unless the worker's road ends the dialog. Never throws.
    void release_busy() noexcept;
    // After the worker's road threw: clears the busy flag, or ends the dialog the road was
    // ending. Never throws.
    void settle_after_failure() noexcept;

    const trade_road* m_road;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_keep_busy{false};
    // Dismissed while busy: ends as the flag clears. User-interface thread only.
    bool m_dismissed = false;
    platform::thread_handle m_worker;
};
