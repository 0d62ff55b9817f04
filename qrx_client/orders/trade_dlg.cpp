#include "qrx_client/orders/trade_dlg.h"

#include <cmath>
#include <exception>
#include <system_error>

#include "platform/base/text_convert.h"
#include "platform/kits/html_drawer.h"
#include "platform/kits/num_spin_ctrl.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/foundation/util/thread_util.h"
#include "qrx_client/frame/road_may_send.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/order_frame.h"
#include "qrx_client/orders/trade_checks.h"
#include "qrx_client/orders/transport_failure.h"
#include "qrx_client/session/window_messages.h"

namespace trade_roads {
namespace {
const char* const HOLDINGS = "持仓管理";
const char* const PENDING = "开仓挂单管理";
}  // namespace

const trade_road instant_open{
    "即时开仓",   "0611", "0610", "，请稍后查询！", "，请稍后查询！", HOLDINGS, HOLDINGS,
    ui::IDCANCEL, false,  false};
const trade_road instant_close{
    "即时平仓",   "0705", "0704", "，请稍后查询！", "，请稍后查询！", HOLDINGS, HOLDINGS,
    ui::IDCANCEL, false,  false};
const trade_road close_order{
    "平仓挂单", "1104", "1105", "，请稍后查询！", "，请稍后查询！", nullptr, PENDING,
    ui::IDOK,   false,  false};
const trade_road modify_close{
    "平仓挂单修改", "1104", "1203", "，请稍后查询！", "，请稍后查询！", nullptr, PENDING,
    ui::IDOK,       false,  false};
const trade_road cancel_order{"挂单撤销", "1104",  "1302",   "",    ",请稍后查询",
                              nullptr,    PENDING, ui::IDOK, false, false};
const trade_road update_close{
    "平仓挂单修改", "1205", "1203", "，请稍后查询！", "，请稍后查询！", HOLDINGS, PENDING,
    ui::IDOK,       false,  false};
const trade_road open_order{"开仓挂单", "0812",  "0811",       "，请稍后查询", "，请稍后查询！",
                            PENDING,    PENDING, ui::IDCANCEL, true,           false};
const trade_road update_open_order{
    "开仓挂单修改", "0909",  "0907",   "，请稍后查询", "，请稍后查询!",
    nullptr,        PENDING, ui::IDOK, true,           true};
const trade_road combo_order{
    "组合挂单", "0812", "0811", "，请稍后查询!", "，请稍后查询!", PENDING, PENDING,
    ui::IDOK,   true,   false};
const trade_road combo_update{
    "组合挂单修改", "1008", "1006", "，请稍后查询！", "，请稍后查询！", nullptr, PENDING,
    ui::IDCANCEL,   false,  false};
}  // namespace trade_roads

void set_rate_spin(ui::CNumSpinCtrl& spin, int decimals, double value) {
    const double unit = std::pow(10.0, -decimals);
    spin.SetDecimalPlaces(decimals);
    spin.SetTrimTrailingZeros(ui::FALSE);
    spin.SetRangeAndDelta(unit, 1e9, unit);
    spin.SetPos(value);
}

namespace {

// Waits without a limit: a worker still inside its receipt or message uses this object.
constexpr int until_returned = -1;

// The fields of a success line joined by "，". A field from the reply that ended in a lead byte
// alone would take the first byte of the "，" or the line's closing bracket after it.
std::string joined(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "，") + platform::with_lone_lead_byte_closed(fields[i]);
    }
    return line;
}

void log_worker_failure(const char* what) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "trade worker failed: %s", what);
}

}  // namespace

// Releases the busy flag that OK set, on every way out of the worker's body.
class CTradeDlg::busy_release {
public:
    explicit busy_release(CTradeDlg& dlg) : dlg_(dlg) {}
    ~busy_release() { dlg_.release_busy(); }
    busy_release(const busy_release&) = delete;
    busy_release& operator=(const busy_release&) = delete;

private:
    CTradeDlg& dlg_;
};

BEGIN_MESSAGE_MAP(CTradeDlg, ui::CDialog)
ON_WM_CLOSE()
ON_MESSAGE(WM_WORKER_DONE, &CTradeDlg::OnWorkerDone)
END_MESSAGE_MAP()

CTradeDlg::CTradeDlg(ui::UINT nIDTemplate, ui::CWnd* pParent, const trade_road& road)
    : ui::CDialog(nIDTemplate, pParent), m_road(&road) {}

void CTradeDlg::set_road(const trade_road& road) { m_road = &road; }

CTradeDlg::~CTradeDlg() { wait_for_worker(); }

void CTradeDlg::wait_for_worker() {
    if (ui::is_ui_thread()) {
        ui::wait_serving([this] { return !is_working(); }, until_returned);
    }
    m_worker.wait(until_returned);
}

bool CTradeDlg::is_working() const { return is_thread_alive(&m_worker); }

void CTradeDlg::start_trade() {
    if (is_working() || m_busy) {
        return;  // a second OK while a trade runs, or while a question holds the dialog
    }
    // Busy before this handler returns: an Escape or a close queued behind OK finds it so.
    set_busy(true);
    start_busy_trade();
}

void CTradeDlg::start_gated_trade() {
    if (is_working() || m_busy) {
        return;
    }
    std::string message;
    if (!check_trade_gate(get_order_frame(), message)) {
        show(message);
        return;
    }
    start_trade();
}

void CTradeDlg::start_busy_trade() {
    m_worker.close();
    m_keep_busy = false;
    std::error_code error;
    m_worker = platform::create_thread(
        [this, tie = workers()] {
            const ui::bound_worker bound(tie);
            try {
                run_trade();
            } catch (const std::exception& e) {
                log_worker_failure(e.what());
                settle_after_failure();
            } catch (...) {
                log_worker_failure("unknown exception");
                settle_after_failure();
            }
            return 1u;
        },
        platform::thread_priority::unchanged, error);
    if (!m_worker.valid()) {
        log_worker_failure(error.message().c_str());
        set_busy(false);
        report_transport_failure(utf8_to_gbk(error.message()));
    }
}

void CTradeDlg::settle_after_failure() noexcept {
    if (!m_keep_busy) {
        release_busy();
        return;
    }
    // The road had already decided to end the dialog (a receipt, a session end, an unknown
    // outcome) when it failed: end it now, or it would stay busy, perhaps hidden, for good.
    PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(ui::IDCANCEL));
}

void CTradeDlg::release_busy() noexcept {
    if (m_keep_busy) {
        return;
    }
    try {
        set_busy(false);
    } catch (...) {
        // The controls could not follow; the flag itself is clear, so the dialog closes.
        m_busy = false;
    }
}

void CTradeDlg::run_trade() {
    const busy_release release(*this);
    std::string message;
    Json::Value reply;
    bool ok = false;
    {
        wait_bracket wait(this);
        const trade_operation send = validate(message);
        if (send && !may_send(wait)) {
            return;
        }
        ok = send && send(reply);
        wait.end();
    }
    finish_trade(ok, message, reply);
}

trade_operation CTradeDlg::validate(std::string& message) {
    message = "系统异常";
    return {};
}

void CTradeDlg::run_checks_in_worker(const std::function<bool(std::string&)>& checks,
                                     const trade_operation& send) {
    const busy_release release(*this);
    std::string message;
    if (!checks(message)) {
        show(message);
        return;
    }
    Json::Value reply;
    bool ok = false;
    {
        wait_bracket wait(this);
        if (!may_send(wait)) {
            return;
        }
        ok = send(reply);
    }
    finish_trade(ok, message, reply);
}

void CTradeDlg::end_dialog_after_worker(ui::INT_PTR result) {
    m_keep_busy = true;
    PostMessage(WM_WORKER_DONE, static_cast<ui::WPARAM>(result));
}

bool CTradeDlg::may_send(wait_bracket& wait) {
    if (road_may_send(m_road->log_title)) {
        return true;
    }
    wait.end();
    end_dialog_after_worker(ui::IDCANCEL);
    return false;
}

void CTradeDlg::finish_trade(bool ok, const std::string& message, const Json::Value& reply) {
    order_frame& frame = get_order_frame();
    const std::string title = m_road->log_title;
    std::string info;
    if (ok && check_reply(reply, info)) {
        m_keep_busy = true;
        frame.add_log(1, title + "（" + joined(success_fields(reply)) + "）");
        ShowWindow(ui::SW_HIDE);
        show_receipt(reply);
        if (m_road->tab != nullptr) {
            frame.select_tab(m_road->tab);
        }
        end_dialog_after_worker(ui::IDOK);
        return;
    }
    if (ok) {
        frame.add_log(0, title + "（" + info + "）");
        std::string kind;
        json_member_text(reply, "jsontype", kind);
        if (kind == "9999" || kind == "9998") {
            // The frame shows the text once and starts a new login; the dialog shows nothing.
            end_dialog_after_worker(m_road->session_end_result);
            frame.end_session(info);
            return;
        }
        show(ui::html_escape(info));
        if (m_road->refusal_ends_dialog) {
            end_dialog_after_worker(ui::IDOK);
        }
        return;
    }
    if (!message.empty()) {
        show(message);
        return;
    }
    const txn_error error = get_core_txn_sender().get_last_txn_error();
    if (error.outcome_unknown) {
        // The order may have been carried out: it is never offered again as failed. The user
        // sees its page before another can be sent.
        m_keep_busy = true;
    }
    report_transport_failure(error.text);
    if (error.outcome_unknown) {
        frame.select_tab(m_road->unknown_tab);
        end_dialog_after_worker(ui::IDCANCEL);
    }
}

void CTradeDlg::report_transport_failure(const std::string& error) {
    get_order_frame().add_log(
        0, transport_failure_log(m_road->log_title, error, m_road->transport_log_ending));
    show(transport_failure_message(m_road->transport_code, error, m_road->transport_ending));
}

void CTradeDlg::show(const std::string& text) {
    show_message({this, text, ui::MB_ICONINFORMATION});
}

void CTradeDlg::set_busy(bool busy) {
    // The flag and the controls that follow it change in one step of the user-interface
    // thread: no key or click is served in between, so an Escape never finds Cancel still
    // enabled on a dialog that is already busy.
    const bool followed = ui::call_on_ui(
        [this, busy] {
            m_busy = busy;
            enable_controls();
            if (!busy && m_dismissed) {
                EndDialog(ui::IDCANCEL);
            }
            return true;
        },
        false);
    if (!followed) {
        m_busy = busy;  // the application is gone: no window is left to follow the flag
    }
}

void CTradeDlg::enable_item(int id, bool enable) {
    if (ui::CWnd* item = GetDlgItem(id)) {
        item->EnableWindow(enable ? ui::TRUE : ui::FALSE);
    }
}

void CTradeDlg::show_condition(int box, int field, int spin, bool on) {
    if (auto* check = static_cast<ui::CButton*>(GetDlgItem(box))) {
        check->SetCheck(on ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    }
    enable_item(field, on);
    enable_item(spin, on);
}

void CTradeDlg::OnClose() {
    if (m_busy) {
        show(error_text(m_road->busy_code));
        return;
    }
    OnCancel();
}

void CTradeDlg::OnCancel() {
    if (m_busy) {
        // Also an Escape queued before Cancel turned grey: the trade runs on.
        if (m_road->cancel_refused_while_busy) {
            show(error_text(m_road->busy_code));
        }
        return;
    }
    ui::CDialog::OnCancel();
}

void CTradeDlg::OnDismiss() {
    if (m_busy) {
        m_dismissed = true;
        return;
    }
    ui::CDialog::OnDismiss();
}

ui::LRESULT CTradeDlg::OnWorkerDone(ui::WPARAM result, ui::LPARAM) {
    if (result == static_cast<ui::WPARAM>(ui::IDCANCEL)) {
        ui::CDialog::OnCancel();
    } else {
        ui::CDialog::OnOK();
    }
    return 1;
}
