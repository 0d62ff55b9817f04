// The delivery list page against the test server with seeded deliveries: the query's dates
// and paging, the pickers' hold on paging, the gate, the detail road with its requests in
// order and its failures, the export's file, the application receipt over a reply the server
// gave, and a whole round: list, detail printed to PDF, export.

#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/printer.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/page_texts.h"
#include "tests/queries/server_page_test.h"
#include "tests/queries/tree_click.h"
#include "tests/support/pdf_text.h"

namespace {

using frame_test::unwrapped;
using queries_test::as_shown;
using queries_test::date_text;
using queries_test::day;

// Fixture for the delivery list page. Each test starts logged in against the test server, with a
// fresh page made under its own parent window. The helpers below click the page's controls, wait
// for its work to end, and read back its tree rows, pickers, paging controls and the request
// targets the server recorded.
class BarterList : public queries_test::server_page_test<CBarterListDlg> {
protected:
    // Order matters here: the session is set up and logged in before the trade state is installed,
    // and that state is installed before the page is made, so the page's first query already goes
    // through these callbacks.
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        auto state = std::make_shared<frame_trade_state>();
        // Each lambda captures this and reads trade_online when it is called, so a test that sets
        // trade_online to false changes the next check without remaking the state.
        state->is_trade_online = [this] { return trade_online; };
        state->check_trade_ready = [this](std::string& text) {
            // Online, the readiness text is left empty; offline, it carries the text that the
            // paging test expects to see in its message box.
            text = trade_online ? "" : "KPA.0202:交易服务网络异常！";
            return false;  // the quotes are down: the weak gate still lets the page through
        };
        // Session errors are only collected here, so tests can check that a session failure was
        // posted exactly once and with the server's text.
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        make_parent(1420, 420);
        // The page reads the clock for its dates while it is made; the day may turn meanwhile.
        made_between[0] = date_text(std::time(nullptr));
        // made_between brackets this call: a picker date equal to either entry is accepted, so a
        // run that crosses midnight still passes.
        make_page(std::make_unique<CBarterListDlg>());
        made_between[1] = date_text(std::time(nullptr));
    }
    void TearDown() override {
        // A test's print hook captures its locals by reference, so the hook is cleared before the
        // base teardown; it must not outlive the test that set it.
        ui::CPrintDialog::set_answer_hook({});
        server_page_test::TearDown();
    }

    // Asks the test server's control endpoint to add `count` deliveries for the test customer.
    // Seeds add up: seed(20) followed by seed(1) leaves 21 deliveries, which the first test reads
    // as two pages.
    void seed(int count) {
        const server_address address = get_server_address();
        std::string text;
        // ASSERT inside a void helper returns only from seed and not from the test, so a test
        // whose seed fails goes on and then fails on its own checks.
        ASSERT_TRUE(get_simple_txn_adapter().get_text(
            SERVER_SCHEME, address.trade_host, address.trade_port,
            "/testctl/seed?customer=8880001&kind=deliveries&count=" + std::to_string(count), text));
        // Only the presence of a jsontype member is checked, as a sign that the control endpoint
        // answered with JSON.
        EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
    }
    // Arms one fault for `op`. With count 1 it is spent on a single request: the detail failure
    // test relies on this when its second road passes ctrInfo.do again before reaching the
    // prdInfo.do fault.
    void spoil(const std::string& op, qrx::testserver::fault_kind kind,
               const std::string& text = "") {
        qrx::testserver::fault f;
        f.kind = kind;
        f.text = text;
        f.count = 1;
        server().faults().set(op, f);
    }
    // The cast assumes the control is a date picker; only the begin and end date ids are ever
    // passed.
    ui::CDateTimeCtrl& picker(int id) {
        return *static_cast<ui::CDateTimeCtrl*>(page->GetDlgItem(id));
    }
    // The calendar of picker `id` closes.
    void close_up(int id) {
        // The DTN_CLOSEUP notification is built by hand and sent through the page's WM_NOTIFY
        // handler, just as a picker closing its calendar would send it.
        ui::NMHDR header;
        header.hwndFrom = picker(id).GetSafeHwnd();
        header.idFrom = static_cast<ui::UINT_PTR>(id);
        header.code = ui::DTN_CLOSEUP;
        page->SendMessage(ui::WM_NOTIFY, static_cast<ui::WPARAM>(id),
                          reinterpret_cast<ui::LPARAM>(&header));
    }
    // Clicks control `id` and waits for the page's load to end; the boxes shown.
    std::vector<frame_test::shown_box> press(int id) {
        // run_answering_here answers any message box raised while the lambda runs and returns
        // those boxes. The short waits let queued events settle on both sides of the load, and the
        // 20-second bound turns a load that never ends into a failed expectation instead of a
        // hang.
        return frame_test::run_answering_here([&] {
            frame_test::click(*page, id);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
            QTest::qWait(5);
        });
    }
    // Matches "/op?" rather than the bare name, so a path that merely ends in the same text is not
    // counted. The result keeps the order of request_targets.
    std::vector<std::string> requests_of(const std::string& op) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find("/" + op + "?") != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    // Walks only the root item and its siblings, giving one item per delivery row.
    std::vector<ui::HTREEITEM> rows() {
        std::vector<ui::HTREEITEM> items;
        CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            items.push_back(item);
        }
        return items;
    }
    std::string cell(ui::HTREEITEM item, int column) {
        return page->tree().GetItemText(item, column);
    }
    // time starts at 0, so an unset value reads as a fixed time rather than as an uninitialised
    // one.
    std::time_t picker_time(int id) {
        std::time_t time = 0;
        picker(id).GetTime(time);
        return time;
    }
    std::string picker_date(int id) { return date_text(picker_time(id)); }
    bool enabled(int id) { return page->GetDlgItem(id)->IsWindowEnabled() != 0; }
    // The five flags come in this order: first, previous, next, last, page box. For example,
    // {false, false, true, true, true} is the first of two pages.
    std::vector<bool> paging_state() {
        return {enabled(CBarterListDlg::IDC_FIRST), enabled(CBarterListDlg::IDC_PREVIOUS),
                enabled(CBarterListDlg::IDC_NEXT), enabled(CBarterListDlg::IDC_LAST),
                enabled(CBarterListDlg::IDC_PAGE_BOX)};
    }
    // Reads every entry of the page-number box; the tests expect one entry per page, "1" through
    // "n".
    std::vector<std::string> box_items() {
        auto& box = *static_cast<ui::CComboBox*>(page->GetDlgItem(CBarterListDlg::IDC_PAGE_BOX));
        std::vector<std::string> items;
        for (int i = 0; i < box.GetCount(); ++i) {
            std::string text;
            box.GetLBText(i, text);
            items.push_back(text);
        }
        return items;
    }
    // A click on cell `column` of `row`, with the cursor there, as the user makes it.
    void click_cell(ui::HTREEITEM row, int column) {
        queries_test::click_tree_cell(page->tree(), row, column);
    }
    // Clicks 查看明细 of `row` and answers what the detail road shows: the detail dialog is
    // handed to `on_detail` (which closes it); the message boxes are returned.
    std::vector<frame_test::shown_box> open_detail(
        ui::HTREEITEM row, const std::function<void(CBarterDetailDlg&)>& on_detail = {}) {
        // The script answers the next detail dialog only when a handler is given. Without one, the
        // tests expect the road to stop with a message box before any dialog is shown.
        frame_test::dialog_script script;
        if (on_detail) {
            script.on_next<CBarterDetailDlg>(on_detail);
        }
        return frame_test::run_answering_here([&] {
            click_cell(row, CBarterListDlg::detail_column);
            QTest::qWait(5);
            // Waits on is_showing_detail rather than is_loading, because the detail road runs its
            // own requests and then its dialog.
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_showing_detail(); }, 20000));
            QTest::qWait(5);
        });
    }
    std::string exported(const std::string& name) {
        const std::string path = (dir_ / name).string();
        // The file dialog is answered with a path in the test's temporary directory. The file is
        // then read back as raw bytes, so line endings and text encoding are compared exactly as
        // written.
        ui::CFileDialog::set_answer_hook(
            [path](const ui::file_dialog_request&, std::string& chosen) {
                chosen = path;
                return true;
            });
        // A successful export is expected to end with exactly one message box.
        const auto boxes = export_now();
        EXPECT_EQ(boxes.size(), 1u);
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Clicks 导出 and waits for the export to end; the boxes shown.
    std::vector<frame_test::shown_box> export_now() {
        return frame_test::run_answering_here([&] {
            frame_test::click(*page, CBarterListDlg::IDC_EXPORT);
            QTest::qWait(5);
            // Waits on is_exporting, the flag the export itself keeps, rather than on the page's
            // load flag.
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_exporting(); }, 20000));
            QTest::qWait(5);
        });
    }

    // Read by the trade state lambdas on every call; tests set it to false to make the readiness
    // check fail.
    bool trade_online = true;
    std::vector<std::string> session_errors;
    // The days just before and just after the page was made.
    std::string made_between[2];
};

// The page opens with both pickers on today, a count of 共0页 and all paging disabled. A query sends
// amount=20 with start=0; 20 rows fill exactly one page, a 21st spills onto a second one, and Next
// then asks for start=20.
TEST_F(BarterList, AQuerySendsTodayAsBothDatesAndPagesTwentyAtATime) {
    const std::time_t shown = picker_time(CBarterListDlg::IDC_BEGIN_DATE);
    const std::string today = date_text(shown);
    EXPECT_TRUE(today == made_between[0] || today == made_between[1])
        << today << " made between " << made_between[0] << " and " << made_between[1];
    EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共0页");
    EXPECT_EQ(paging_state(), std::vector<bool>(5, false));

    seed(20);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    const auto sent = requests_of("pdtrQuery.do");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("amount=20&beginDate=" + today + "&endDate=" + today + "&start=0"),
              std::string::npos)
        << sent[0];
    EXPECT_EQ(rows().size(), 20u);
    EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共1页");
    EXPECT_EQ(box_items(), std::vector<std::string>{"1"});
    // With one page, only the page box is enabled.
    EXPECT_EQ(paging_state(), (std::vector<bool>{false, false, false, false, true}));
    // The newest first, with the detail button in the last column.
    EXPECT_EQ(cell(rows()[0], 0), "D900020");
    EXPECT_EQ(cell(rows()[0], CBarterListDlg::detail_column), "查看明细");
    EXPECT_TRUE(page->tree().IsButtonCell(rows()[0], CBarterListDlg::detail_column));

    seed(1);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    EXPECT_EQ(rows().size(), 20u);
    EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共2页");
    EXPECT_EQ(box_items(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(paging_state(), (std::vector<bool>{false, false, true, true, true}));

    // Next asks for start=20, that is page index 1 times 20, and shows the single row left.
    // current_page counts from 0.
    EXPECT_TRUE(press(CBarterListDlg::IDC_NEXT).empty());
    EXPECT_NE(requests_of("pdtrQuery.do").back().find("&start=20"), std::string::npos);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(page->current_page(), 1);
    EXPECT_EQ(paging_state(), (std::vector<bool>{true, true, false, false, true}));

    // The days before, without deliveries.
    picker(CBarterListDlg::IDC_BEGIN_DATE).SetTime(shown - 2 * day);
    picker(CBarterListDlg::IDC_END_DATE).SetTime(shown - day);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共0页");
    EXPECT_TRUE(box_items().empty());
    EXPECT_EQ(paging_state(), std::vector<bool>(5, false));
}

// Two pages are queried. Moving the begin date and closing its calendar disables all paging;
// setting the queried date back and closing the calendar again restores the exact paging state
// from before.
TEST_F(BarterList, APickerChangeHoldsPagingUntilItIsSetBack) {
    seed(21);
    press(CBarterListDlg::IDC_QUERY);
    ASSERT_EQ(paging_state(), (std::vector<bool>{false, false, true, true, true}));
    const std::time_t queried = picker_time(CBarterListDlg::IDC_BEGIN_DATE);
    picker(CBarterListDlg::IDC_BEGIN_DATE).SetTime(queried - day);
    close_up(CBarterListDlg::IDC_BEGIN_DATE);
    EXPECT_EQ(paging_state(), std::vector<bool>(5, false));
    picker(CBarterListDlg::IDC_BEGIN_DATE).SetTime(queried);
    close_up(CBarterListDlg::IDC_BEGIN_DATE);
    EXPECT_EQ(paging_state(), (std::vector<bool>{false, false, true, true, true}));
}

// A begin date after the end date is refused by the page itself, with message 2602 and no request
// sent. A 400-day range is sent as it stands, so the page puts no upper bound on the span.
TEST_F(BarterList, BeginAfterEndSendsNothingAndNoRangeIsTooLong) {
    const std::time_t now = std::time(nullptr);
    picker(CBarterListDlg::IDC_BEGIN_DATE).SetTime(now);
    picker(CBarterListDlg::IDC_END_DATE).SetTime(now - day);
    auto boxes = press(CBarterListDlg::IDC_QUERY);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2602"));
    EXPECT_TRUE(requests_of("pdtrQuery.do").empty());

    picker(CBarterListDlg::IDC_BEGIN_DATE).SetTime(now - 400 * day);
    picker(CBarterListDlg::IDC_END_DATE).SetTime(now);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    EXPECT_EQ(requests_of("pdtrQuery.do").size(), 1u);
}

TEST_F(BarterList, PagingWithTheTradeConnectionDownShowsTheReadinessTextAndStays) {
    seed(21);
    press(CBarterListDlg::IDC_QUERY);
    // The readiness check now fails, so Next shows the readiness text, stays on page 0, sends
    // nothing and keeps the 20 rows it showed.
    trade_online = false;
    const auto boxes = press(CBarterListDlg::IDC_NEXT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("KPA.0202:交易服务网络异常！"));
    EXPECT_EQ(page->current_page(), 0);
    EXPECT_EQ(requests_of("pdtrQuery.do").size(), 1u);
    EXPECT_EQ(rows().size(), 20u);
}

// Three failures of the query in turn. A refusal shows the server's text with < and > escaped as
// shown. A reset shows a text that starts with KPA.2601. A session 9999 posts its text to the
// session once and shows no box. The three rows of the first query stay through all three.
TEST_F(BarterList, PageFailuresKeepThePageAndEndTheSessionOnce) {
    seed(3);
    press(CBarterListDlg::IDC_QUERY);
    spoil("pdtrQuery.do", qrx::testserver::fault_kind::refuse, "查询<失败>");
    auto boxes = press(CBarterListDlg::IDC_QUERY);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("查询&lt;失败&gt;"));
    EXPECT_EQ(rows().size(), 3u);

    spoil("pdtrQuery.do", qrx::testserver::fault_kind::reset);
    boxes = press(CBarterListDlg::IDC_QUERY);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind(…, 0) == 0 is a prefix test: only the code and title at the start of the text are
    // fixed, not the rest of it.
    EXPECT_EQ(unwrapped(boxes[0].text).rfind("KPA.2601:实物交割交易查询", 0), 0u) << boxes[0].text;

    spoil("pdtrQuery.do", qrx::testserver::fault_kind::session_9999, "会话超时");
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
    EXPECT_EQ(rows().size(), 3u);
}

// A click on any other column sends nothing. The detail column asks ctrInfo.do, prdInfo.do and
// devInfo.do in that order, each with the row's delivery number, and the dialog opens only after
// all three answered.
TEST_F(BarterList, TheDetailRoadAsksInOrderAndOpensOnlyAfterAllThreePassed) {
    seed(3);
    press(CBarterListDlg::IDC_QUERY);
    const ui::HTREEITEM first = rows()[0];
    const std::string number = cell(first, 0);

    // Another cell sends nothing.
    frame_test::run_answering_here([&] {
        click_cell(first, 1);
        QTest::qWait(20);
    });
    EXPECT_TRUE(requests_of("ctrInfo.do").empty());

    std::size_t requests_while_open = 0;
    bool opened = false;
    const auto boxes = open_detail(first, [&](CBarterDetailDlg& dlg) {
        opened = true;
        EXPECT_EQ(dlg.GetDlgItem(CBarterDetailDlg::IDC_NUMBER)->GetWindowText(), number);
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 2);
        // A click while the detail runs sends nothing.
        click_cell(first, CBarterListDlg::detail_column);
        QTest::qWait(20);
        requests_while_open = requests_of("ctrInfo.do").size();
        frame_test::click(dlg, ui::IDOK);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(opened);
    EXPECT_EQ(requests_while_open, 1u);
    std::vector<std::string> order;
    // Scans every recorded target in order, so `order` is the sequence on the wire. Each of the
    // three requests must carry deliveryNo equal to the number listed in the row.
    for (const std::string& target : request_targets()) {
        for (const char* op : {"ctrInfo.do", "prdInfo.do", "devInfo.do"}) {
            if (target.find(std::string("/") + op + "?") != std::string::npos) {
                order.push_back(op);
                EXPECT_NE(target.find("deliveryNo=" + number), std::string::npos) << target;
            }
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ctrInfo.do", "prdInfo.do", "devInfo.do"}));
}

// A failure at each step ends the road there. A reset on ctrInfo.do shows KPA.2604 and stops
// before prdInfo.do. A refusal on prdInfo.do shows its escaped text and stops before devInfo.do. A
// session error on devInfo.do is posted once and shows no box.
TEST_F(BarterList, EachDetailFailureStopsTheRoadWithItsText) {
    seed(1);
    press(CBarterListDlg::IDC_QUERY);
    const ui::HTREEITEM row = rows()[0];

    spoil("ctrInfo.do", qrx::testserver::fault_kind::reset);
    auto boxes = open_detail(row);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(unwrapped(boxes[0].text).rfind("KPA.2604:实物交割详情查询", 0), 0u) << boxes[0].text;
    EXPECT_TRUE(requests_of("prdInfo.do").empty());

    spoil("prdInfo.do", qrx::testserver::fault_kind::refuse, "明细<无>");
    boxes = open_detail(row);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, as_shown("明细&lt;无&gt;"));
    EXPECT_TRUE(requests_of("devInfo.do").empty());

    spoil("devInfo.do", qrx::testserver::fault_kind::session_9999, "会话超时");
    EXPECT_TRUE(open_detail(row).empty());
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
    EXPECT_EQ(requests_of("devInfo.do").size(), 1u);
}

// Closing the client while a detail is open: the page goes without waiting for the customer
// to close the detail.
TEST_F(BarterList, ThePageGoesWhileItsDetailIsOpen) {
    seed(1);
    press(CBarterListDlg::IDC_QUERY);
    frame_test::dialog_script script;
    bool shown = false;
    // The handler only notes that the dialog appeared and leaves it open. page.reset() then
    // destroys the page under it, and must finish within 10 seconds instead of waiting for the
    // customer.
    script.on_next<CBarterDetailDlg>([&](CBarterDetailDlg&) { shown = true; });
    click_cell(rows()[0], CBarterListDlg::detail_column);
    ASSERT_TRUE(ui_test::serve_until([&] { return shown; }, 20000));
    const auto before = std::chrono::steady_clock::now();
    page.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
}

// As on the history page: every answered load repaints the bottom view, a failed one not.
TEST_F(BarterList, EveryAnsweredLoadRepaintsTheBottomView) {
    seed(3);
    // The shared check on the base fixture, driven here by the query button.
    expect_answered_loads_repaint_the_bottom_view(
        "pdtrQuery.do", [this] { return press(CBarterListDlg::IDC_QUERY); });
}

TEST_F(BarterList, ThePageGoesWhileItsLoadWaitsForTheReply) {
    seed(3);
    const ui::HWND window = page->GetSafeHwnd();
    // The page is destroyed while its pdtrQuery.do load is still under way. No box may appear, and
    // afterwards the old window handle must no longer be a window.
    EXPECT_TRUE(destroy_while_loading(CBarterListDlg::IDC_QUERY, "pdtrQuery.do").empty());
    EXPECT_FALSE(ui::IsWindow(window));
}

// The export writes a header, then one CRLF line per shown row, newest first. A cell holding a
// comma or a quote is wrapped in quotes with its inner quotes doubled, so 赵"六" becomes "赵""六""";
// other cells stay bare. An empty line and a comma come before CSV_FOOTER.
TEST_F(BarterList, TheExportWritesTheRowsFlatWithQuotedCells) {
    seed(3);
    press(CBarterListDlg::IDC_QUERY);
    // The rows found are of the day the page asked for.
    const std::string today = picker_date(CBarterListDlg::IDC_BEGIN_DATE);
    // The picker's date text is eight digits, yyyymmdd, and the export shows that day as
    // yyyy-mm-dd.
    const std::string day_text =
        today.substr(0, 4) + "-" + today.substr(4, 2) + "-" + today.substr(6, 2);
    const std::string expected =
        "交割编号,交易时间,提货人姓名,合约数量,合约重量（克）,实物金重量（克）,实物金费用（元）,"
        "加工费（元）,总金额（元）,提货网点,提货地址\r\n"
        "D900003," +
        day_text +
        " 08:02:14,\"赵\"\"六\"\"\",2,300,10,2810.00,120.00,2930.00,"
        "澜石银行北京分行营业部,北京市西城区金融大街1号\r\n"
        "D900002," +
        day_text +
        " 08:01:07,\"王,五\",2,300,10,2805.00,120.00,2925.00,"
        "澜石银行上海分行营业部,\"上海市浦东新区陆家嘴环路2号,B座\"\r\n"
        "D900001," +
        day_text +
        " 08:00:00,李四,9,1800,1420,397600.00,9840.00,407440.00,"
        "澜石银行北京分行营业部,北京市西城区金融大街1号\r\n"
        "\r\n," +
        std::string(CSV_FOOTER);
    EXPECT_EQ(exported("deliveries.csv"), expected);
}

TEST_F(BarterList, AnEmptyListExportsNothing) {
    // With nothing queried, the export ends with message 2614 as its only box.
    const auto boxes = export_now();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("2614"));
}

// The receipt of an application the server accepted, from the reply the sender got.
TEST_F(BarterList, TheApplicationReceiptShowsTheServersReply) {
    // Opens a position through the sender and takes the contract number from its HYH member. It
    // then applies for delivery on that contract and checks that the reply passes check_reply
    // before the receipt is built from it.
    core_txn_sender& s = sender();
    Json::Value r;
    ASSERT_TRUE(s.instant_open("XAUCNY", "O", "452.30", "500", "1", r)) << r.toStyledString();
    std::string contract;
    ASSERT_TRUE(json_member_text(r, "HYH", contract));
    ASSERT_TRUE(
        s.apply_delivery(contract, "P010,2", "452.00", "0", "", "王,五", "13700000000", "A002", r));
    std::string info;
    ASSERT_TRUE(check_reply(r, info)) << info;

    CBarterApplyRetDlg dlg;
    // The reply is set before DoModal. The script's handler checks the shown fields, then closes
    // the dialog with IDOK, which DoModal returns. script.done() confirms that the handler ran.
    dlg.reply = r;
    frame_test::dialog_script script;
    script.on_next<CBarterApplyRetDlg>([&](CBarterApplyRetDlg& shown) {
        using R = CBarterApplyRetDlg;
        EXPECT_EQ(shown.GetDlgItem(R::IDC_CONTRACT_TOTALS)->GetWindowText(), "合约重量：1000克");
        EXPECT_EQ(shown.GetDlgItem(R::IDC_PICKER_NAME)->GetWindowText(), "王,五");
        EXPECT_EQ(shown.GetDlgItem(R::IDC_OUTLET)->GetWindowText(), "澜石银行上海分行营业部");
        EXPECT_EQ(shown.GetDlgItem(R::IDC_ADDRESS)->GetWindowText(), "上海市浦东新区陆家嘴环路2号");
        ASSERT_EQ(shown.contract_list().GetItemCount(), 1);
        EXPECT_EQ(shown.contract_list().GetItemText(0, 1), contract);
        EXPECT_EQ(shown.contract_list().GetItemText(0, 2), "1000");
        ASSERT_EQ(shown.product_list().GetItemCount(), 1);
        EXPECT_EQ(shown.product_list().GetItemText(0, 0), "禾悦宝金条10克");
        EXPECT_EQ(shown.product_list().GetItemText(0, 1), "10");
        EXPECT_EQ(shown.product_list().GetItemText(0, 2), "452.00");
        EXPECT_EQ(shown.product_list().GetItemText(0, 3), "12.00");
        EXPECT_EQ(shown.product_list().GetItemText(0, 4), "2");
        EXPECT_EQ(shown.product_list().GetItemText(0, 6), "20");
        frame_test::click(shown, ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(script.done());
}

// A whole round: the seeded deliveries listed, one's detail printed to PDF, the page exported.
TEST_F(BarterList, ListedDetailPrintedAndExported) {
    // With 22 deliveries seeded, the first page holds D900022 down to D900003, so D900019 is the
    // fourth row: 22, 21, 20, 19.
    seed(22);
    press(CBarterListDlg::IDC_QUERY);
    ASSERT_EQ(rows().size(), 20u);
    // D900019 (the fourth from the top) has the long address and nine contracts.
    const ui::HTREEITEM row = rows()[3];
    ASSERT_EQ(cell(row, 0), "D900019");
    const QString pdf = QString::fromStdString((dir_ / "detail.pdf").string());
    // The print dialog is answered by sending output to a PDF in the temporary directory. The
    // detail is printed from inside the dialog handler, and the PDF's text is read back after the
    // road ends.
    ui::CPrintDialog::set_answer_hook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    open_detail(row, [&](CBarterDetailDlg& dlg) {
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 9);
        EXPECT_EQ(dlg.product_list().GetItemCount(), 7);
        frame_test::save_picture(dlg, "barter_detail_seeded");
        frame_test::click(dlg, CBarterDetailDlg::IDC_PRINT);
    });
    const pdf_test::pdf_content printed = pdf_test::read_pdf(pdf);
    ASSERT_GE(printed.pages, 1);
    const QString text = printed.page_texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("交割编号：D900019"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("HY01808"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("专用柜台"))) << text.toStdString();

    // Only the shown page is exported. D900022 and D900003 are its first and last rows, while
    // D900002 lives on the second page and must not appear.
    const std::string file = exported("round.csv");
    EXPECT_EQ(file.rfind("交割编号,交易时间,", 0), 0u);
    EXPECT_NE(file.find("\r\nD900022,"), std::string::npos);
    EXPECT_NE(file.find("\r\nD900003,"), std::string::npos);
    EXPECT_EQ(file.find("D900002,"), std::string::npos) << "the second page is not shown";
    frame_test::save_picture(*page, "barter_list_page");
}

// The page computes nothing: a delivery whose shown member is blank, out, in bytes GBK has no
// character for, or no figure, is listed with the cell as received.
TEST_F(BarterList, ADeliveryIsListedWithEveryShownMemberAsReceived) {
    // Each case spoils one member of the first delivery in the next pdtrQuery.do reply. The row
    // must still be listed, with its cell equal to shown_as of the sent value and its detail
    // button intact. `columns` maps each member to the tree column that shows it.
    seed(3);
    const std::map<std::string, int> columns{
        {"THRXM", 2}, {"HYSL", 3}, {"JCJJ", 6}, {"JGF", 7}, {"JGHJJE", 8}};
    // A text, a count and two amounts stand for every member; each is read alike.
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"THRXM", "HYSL", "JGF", "JGHJJE"});
    cases.insert(cases.end(), {queries_test::not_gbk("THRXM"),
                               {"beyond a double", "JCJJ", std::string("1e309")},
                               {"negative count", "HYSL", std::string("-1")},
                               {"400 digits", "JGHJJE", std::string(400, '9')}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "pdtrQuery.do", c);
        EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
        ASSERT_EQ(rows().size(), 3u);
        EXPECT_EQ(cell(rows()[0], columns.at(c.member)), queries_test::shown_as(c.value));
        EXPECT_EQ(cell(rows()[0], CBarterListDlg::detail_column), "查看明细");
    }
}

// A delivery without its number, which the detail asks for, is unreadable: the page says so
// and keeps the rows and the paging figures it showed.
TEST_F(BarterList, ADeliveryWithoutItsNumberMakesTheReplyUnreadableAndLeavesThePaging) {
    // Twenty more deliveries are seeded, so a readable reply would count two pages. After a blank
    // or non-GBK JGBH, the page shows the parse-error text, keeps its three rows, still reads 共1页
    // and has only the page box enabled.
    seed(3);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    ASSERT_EQ(rows().size(), 3u);
    const std::string first = cell(rows()[0], 0);
    seed(20);  // the next reply counts two pages
    std::vector<queries_test::spoiled_member_case> cases = queries_test::left_blank({"JGBH"});
    cases.push_back(queries_test::not_gbk("JGBH"));
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "pdtrQuery.do", c);
        const std::vector<frame_test::shown_box> boxes = press(CBarterListDlg::IDC_QUERY);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, as_shown("KPA.2601:实物交割交易查询数据解析异常！。"));
        ASSERT_EQ(rows().size(), 3u);
        EXPECT_EQ(cell(rows()[0], 0), first);
        EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共1页");
        EXPECT_EQ(paging_state(), (std::vector<bool>{false, false, false, false, true}));
    }
}

// A count no bank list reaches would have the page box take a page number per page while the
// wait stays up: the page reads it as an unreadable reply, keeps what it showed, and loads
// again as before.
TEST_F(BarterList, ACountBeyondAnyListIsAnUnreadableReply) {
    // Readable totals give 共50000页 with 50000 box entries. Unreadable ones show the parse-error
    // text and keep 共1页 and the first row.
    seed(3);
    EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
    ASSERT_EQ(rows().size(), 3u);
    const std::string first = cell(rows()[0], 0);
    for (const queries_test::list_total_case& c : queries_test::list_totals()) {
        SCOPED_TRACE(c.total);
        queries_test::spoil_total(server(), "pdtrQuery.do", c.total);
        const std::vector<frame_test::shown_box> boxes = press(CBarterListDlg::IDC_QUERY);
        // Either way the wait must be down once the load ends.
        EXPECT_FALSE(page->is_busy());
        if (c.readable) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(),
                      "共50000页");
            EXPECT_EQ(box_items().size(), 50000u);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, as_shown("KPA.2601:实物交割交易查询数据解析异常！。"));
            ASSERT_EQ(rows().size(), 3u);
            EXPECT_EQ(cell(rows()[0], 0), first);
            EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共1页");
        }
        // The spoiled total is spent on one reply, so the next clean query returns the page to one
        // page with only the page box enabled.
        EXPECT_TRUE(press(CBarterListDlg::IDC_QUERY).empty());
        EXPECT_EQ(page->GetDlgItem(CBarterListDlg::IDC_PAGE_COUNT)->GetWindowText(), "共1页");
        EXPECT_EQ(paging_state(), (std::vector<bool>{false, false, false, false, true}));
    }
}

}  // namespace
