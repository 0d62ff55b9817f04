// The main frame's end while a worker of a bottom-view page is under way, as the program has
// it: the real main frame with the real split layout and pages, logged in against the test
// server, the frame the application's main window, everything served by CWinApp::Run. One
// table:
//
//   rows     the worker, its request held at the test server (carried out, its reply sent after
//            the hold):
//            - the pending-order page's 撤销, confirmed at its question (updateOr.do held);
//            - the holdings page's 刷新 (its query, unQuery.do, held);
//            - the toolbar's close-all of the dollar account, confirmed at both questions
//              (insClose.do held);
//            - the holdings page's CSV export with its save dialog open (nothing held);
//            - the delivery application, submitted and confirmed (phyDev.do held);
//   columns  the road to the frame's end, delivered once the held request has reached the
//            server (the export's: once its save dialog shows): the session's end with its
//            re-login, a closing notice, the program's close and the application's quit; and
//            two more, where they apply:
//            - the application's quit posted in the same turn of the user-interface thread as
//              the worker's start: with the click on 刷新, with the answer to 撤销's question
//              (its worker starts as the question's loop returns);
//            - the window system's close of the frame's window (QWindow::close()) while the
//              export's save dialog, which runs on the page's worker, is open.
//
// Each case expects no sanitizer report (the program runs under AddressSanitizer in CI) and
// the held request sent once. A request that may change the bank's state is waited for: its
// reply comes, its outcome is written to the client's log, its receipt shows (and is closed as
// the customer closes it), and only then does the frame end as it does with nothing under way.
// A query and the export are not: the frame ends at once, the export's save dialog ended as
// cancelled before the frame's own box shows and nothing written. Either way, with every box
// answered at once (OK), the frame is gone and the frame object destroyed within the held time
// plus 2 s of the road, one logout reached the server, and no page was kept past its end. A quit
// at the worker's start is never lost: a request the worker still sent is waited for as above,
// one it did not send shows nothing, and KPA.2301 follows. The window's own close ends the
// frame with KPA.2301 or without a question.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/orders/close_all_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "tests/frame/box_answerer.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_end_roads.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/tree_click.h"
#include "tests/support/recorded_log.h"

namespace {

using frame_end::current_page;
using frame_end::road;

// How long the server holds the row's reply.
constexpr std::chrono::milliseconds hold{3000};
// What the client's log says of a page whose worker outlived the page's end.
const std::string page_kept = "the page is kept";
// Marks the receipt of the held request in the order of what showed.
const std::string receipt_shown = "(the request's receipt)";

enum class worker { cancel, refresh, close_all, export_save, delivery };
// When the road arrives: once the worker is under way (its request at the server, its save
// dialog shown), or in the same turn as the worker's start.
enum class moment { under_way, at_start };

struct worker_row {
    const char* name;
    const char* case_name;
    worker kind;
    // The request held at the server; null: none.
    const char* held_op;
    // Whether the request may change the bank's state: the end waits for its outcome.
    bool waited;
};

const worker_row rows[] = {
    {"撤销 of the pending-order page", "Cancel", worker::cancel, "updateOr.do", true},
    {"刷新 of the holdings page", "Refresh", worker::refresh, "unQuery.do", false},
    {"the toolbar's close-all", "CloseAll", worker::close_all, "insClose.do", true},
    {"the CSV export with its save dialog open", "ExportSaveDialog", worker::export_save, nullptr,
     false},
    {"the delivery application", "DeliveryApply", worker::delivery, "phyDev.do", true},
};

// The CSV export's save dialog on screen, if any.
QFileDialog* shown_save_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget);
            dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The lines of `lines` that hold every one of `parts`.
std::vector<std::string> lines_holding(const std::vector<std::string>& lines,
                                       const std::vector<std::string>& parts) {
    std::vector<std::string> holding;
    for (const std::string& line : lines) {
        if (std::all_of(parts.begin(), parts.end(), [&line](const std::string& part) {
                return line.find(part) != std::string::npos;
            })) {
            holding.push_back(line);
        }
    }
    return holding;
}

class FrameEndUnderPageWorkers
    : public frame_end::frame_end_session,
      public ::testing::WithParamInterface<std::tuple<int, road, moment>> {
protected:
    // What the row needs at the server: pending orders for 撤销, a dollar position for the
    // holdings page's workers, a gold position for the delivery.
    void seed_for(const worker_row& row) {
        switch (row.kind) {
            case worker::cancel: seed("kind=orders&count=3"); break;
            case worker::refresh:
            case worker::close_all:
            case worker::export_save: seed("kind=positions&count=1&product=EURUSD&side=O"); break;
            case worker::delivery: seed("kind=positions&count=1&product=XAUCNY&side=O"); break;
        }
    }

    // The row the page shows that the worker acts on. User-interface thread.
    static ui::HTREEITEM page_row(const worker_row& row) {
        if (row.kind == worker::cancel) {
            return frame_end::first_row(current_page<COrderListDlg>());
        }
        return frame_end::first_row(current_page<CHoldListDlg>());
    }

    // Starts the row's worker as the customer does, from the application's loop.
    static void start_worker(const worker_row& row, CMainFrame& frame) {
        switch (row.kind) {
            case worker::cancel: {
                COrderListDlg* page = current_page<COrderListDlg>();
                ASSERT_NE(page, nullptr);
                queries_test::click_tree_cell(page->tree(), page_row(row),
                                              COrderListDlg::cancel_column);
                break;
            }
            case worker::refresh:
            case worker::export_save: {
                CHoldListDlg* page = current_page<CHoldListDlg>();
                ASSERT_NE(page, nullptr);
                frame_test::click(*page, row.kind == worker::refresh ? CHoldListDlg::IDC_REFRESH
                                                                     : CHoldListDlg::IDC_EXPORT);
                break;
            }
            case worker::close_all: frame.close_all_usd(); break;
            case worker::delivery: {
                CBottomView* bottom = g_bottom_view;
                ASSERT_NE(bottom, nullptr);
                bottom->apply_delivery();
                break;
            }
        }
    }

    // The steps of the dialogs the worker shows: the delivery application filled in and
    // submitted; each receipt noted in `shown` and closed as the customer closes it.
    static void script_dialogs(const worker_row& row, frame_test::dialog_script& script,
                               std::vector<std::string>& shown) {
        switch (row.kind) {
            case worker::cancel:
                script.on_next<COrderCancleRetDlg>([&shown](COrderCancleRetDlg& receipt) {
                    shown.push_back(receipt_shown);
                    frame_test::click(receipt, ui::IDCANCEL);
                });
                break;
            case worker::close_all:
                script.on_next<CCloseAllDlg>([&shown](CCloseAllDlg& list) {
                    shown.push_back(receipt_shown);
                    ui::PostMessage(list.GetSafeHwnd(), ui::WM_CLOSE);  // its close box
                });
                break;
            case worker::delivery:
                // One bar of 10 grams at the base price for the one gold contract.
                script.on_next<CBarterApplyDlg>([](CBarterApplyDlg& application) {
                    application.contract_list().SetCheck(0, ui::TRUE);
                    application.set_base_price("452.00");
                    application.add_products({{{"CPBH", "P010"}, {"CPGG", "10"}, {"SHUL", "1"}}});
                    application.set_product_quantity(1, 0);
                    frame_test::click(application, ui::IDOK);
                });
                script.on_next<CBarterApplyRetDlg>([&shown](CBarterApplyRetDlg& receipt) {
                    shown.push_back(receipt_shown);
                    frame_test::click(receipt, ui::IDOK);
                });
                break;
            case worker::refresh:
            case worker::export_save: break;
        }
    }

    // The parts of the client's log line of the row's outcome; `number` the order's or the
    // position's number that the page showed.
    static std::vector<std::string> outcome_line(const worker_row& row, const std::string& number) {
        switch (row.kind) {
            case worker::cancel: return {"挂单撤销（" + number + "）"};
            case worker::close_all: return {"全部平仓（EURUSD，", number};
            case worker::delivery: return {"黄金实物交割申请（交割编号：", "申请成功"};
            case worker::refresh:
            case worker::export_save: break;
        }
        return {};
    }

    void run_case(const worker_row& row, road r, moment when);
};

void FrameEndUnderPageWorkers::run_case(const worker_row& row, road r, moment when) {
    SCOPED_TRACE(std::string(row.name) + " / " + frame_end::road_name(r) +
                 (when == moment::at_start ? ", at the worker's start" : ""));
    ASSERT_NO_FATAL_FAILURE(log_in());
    ASSERT_NO_FATAL_FAILURE(seed_for(row));
    const recorded_log client_log;
    // What showed once the road was delivered, in order: the boxes' texts and the receipt.
    bool road_delivered = false;
    std::vector<std::string> shown;
    // For each box, whether the export's save dialog still stood.
    std::vector<bool> box_over_the_save_dialog;
    std::chrono::steady_clock::time_point delivered_at;
    ui::HWND frame_hwnd = 0;
    const auto deliver_road = [&] {
        road_delivered = true;
        delivered_at = std::chrono::steady_clock::now();
        deliver(r, frame_hwnd);
    };
    frame_test::box_answerer boxes;
    boxes.on_box = [&] {
        if (road_delivered) {
            shown.push_back(boxes.texts.back());
            box_over_the_save_dialog.push_back(shown_save_dialog() != nullptr);
        } else if (when == moment::at_start && row.kind == worker::cancel) {
            // 撤销's question, answered OK right after: its worker starts as its loop returns.
            deliver_road();
        }
    };
    CMainFrame& frame = started_frame();
    ASSERT_FALSE(HasFailure());
    frame_hwnd = frame.GetSafeHwnd();
    if (row.kind == worker::cancel) {
        ASSERT_TRUE(
            post_select_bottom_tab(g_bottom_view.load()->GetSafeHwnd(), BOTTOM_TAB_PENDING_ORDERS));
    }
    ASSERT_TRUE(ui_test::serve_until([&] { return page_row(row) != nullptr; }, 20000))
        << "the page never showed the row";
    // The order's or the position's number.
    std::string number;
    if (row.kind == worker::cancel) {
        number = current_page<COrderListDlg>()->tree().GetItemText(page_row(row), 0);
    } else {
        number = current_page<CHoldListDlg>()->tree().GetItemText(page_row(row), 0);
    }
    // The rows' figures come with the products' quotes.
    ui_test::serve_for(300);
    ASSERT_TRUE(boxes.texts.empty());
    const std::size_t held_before = row.held_op != nullptr ? requests_to(row.held_op) : 0;
    const test_folder export_folder;

    frame_test::dialog_script script;
    script_dialogs(row, script, shown);
    QObject context;  // the timers below go with it
    // The worker, with its request held.
    QTimer::singleShot(0, &context, [&] {
        if (row.held_op != nullptr) {
            hold_reply(row.held_op, hold);
        }
        start_worker(row, frame);
        if (when == moment::at_start && row.kind != worker::cancel) {
            deliver_road();
        }
    });
    // The road, once the held request has reached the server or the save dialog shows (pointed
    // at a folder of the case's own).
    QTimer until_under_way;
    QObject::connect(&until_under_way, &QTimer::timeout, [&] {
        if (row.held_op != nullptr) {
            if (requests_to(row.held_op) == held_before) {
                return;
            }
        } else if (QFileDialog* save = shown_save_dialog()) {
            save->setDirectory(QString::fromStdString(export_folder.path().string()));
        } else {
            return;
        }
        until_under_way.stop();
        deliver_road();
    });
    if (when == moment::under_way) {
        until_under_way.start(10);
    }

    EXPECT_EQ(run_application(frame, 30000), 0);
    ASSERT_TRUE(road_delivered) << "the worker never got under way";

    // The held request: sent once; at the worker's start the road may have come first, and the
    // request then stays unsent.
    const std::size_t sent = row.held_op != nullptr ? requests_to(row.held_op) - held_before : 0;
    if (row.held_op != nullptr) {
        if (when == moment::under_way) {
            EXPECT_EQ(sent, 1u) << row.held_op << " sent once";
        } else {
            EXPECT_LE(sent, 1u) << row.held_op << " sent once at the most";
        }
    }
    const bool receipt_due = row.waited && sent == 1;
    // Shown: the receipt where the end waited for the request, then the frame's own boxes.
    std::vector<std::string> frame_boxes = shown;
    std::erase(frame_boxes, receipt_shown);
    std::vector<std::string> expected = r == road::window_close && frame_boxes.empty()
                                            ? std::vector<std::string>{}
                                            : frame_end::frame_end_boxes(r);
    if (receipt_due) {
        expected.insert(expected.begin(), receipt_shown);
    }
    EXPECT_EQ(shown, expected);
    if (receipt_due || !row.waited) {
        EXPECT_TRUE(script.done()) << "a dialog of the worker never showed";
    }
    expect_ended_as_without_work(r, frame_hwnd, frame_boxes);
    if (receipt_due) {
        const std::vector<std::string> outcome = outcome_line(row, number);
        EXPECT_FALSE(lines_holding(client_log.lines(), outcome).empty())
            << "the outcome in the client's log; its lines of the kind: "
            << ::testing::PrintToString(lines_holding(client_log.lines(), {outcome.front()}));
    }
    if (row.kind == worker::export_save) {
        EXPECT_EQ(box_over_the_save_dialog, std::vector<bool>(frame_boxes.size(), false))
            << "the save dialog ended before the frame's box";
        EXPECT_TRUE(std::filesystem::is_empty(export_folder.path())) << "nothing written";
    }

    // The frame object goes without waiting for anything: its workers have ended.
    frame_.reset();
    const auto ended_after = std::chrono::steady_clock::now() - delivered_at;
    const auto held = row.held_op != nullptr ? hold : std::chrono::milliseconds(0);
    EXPECT_LE(ended_after, held + std::chrono::seconds(2))
        << std::chrono::duration_cast<std::chrono::milliseconds>(ended_after).count()
        << " ms from the road to the frame's end";
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const QWidget* widget) {
        return widget->isVisible();
    })) << "a window still stands";
    EXPECT_EQ(lines_holding(client_log.lines(), {page_kept}), std::vector<std::string>{});
}

TEST_P(FrameEndUnderPageWorkers, WaitsForWhatChangesTheBankAndEndsAsWithoutWork) {
    const auto [index, r, when] = GetParam();
    run_case(rows[index], r, when);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<int, road, moment>>& info) {
    return std::string(rows[std::get<0>(info.param)].case_name) + "_" +
           frame_end::road_case_name(std::get<1>(info.param)) +
           (std::get<2>(info.param) == moment::at_start ? "AtStart" : "");
}

// The index of the row of `kind`.
int row_of(worker kind) {
    return static_cast<int>(
        std::find_if(std::begin(rows), std::end(rows),
                     [kind](const worker_row& row) { return row.kind == kind; }) -
        std::begin(rows));
}

INSTANTIATE_TEST_SUITE_P(PageWorkers, FrameEndUnderPageWorkers,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(rows))),
                                            ::testing::Values(road::session_end,
                                                              road::closing_notice,
                                                              road::program_close, road::quit),
                                            ::testing::Values(moment::under_way)),
                         case_name);

INSTANTIATE_TEST_SUITE_P(
    QuitAtTheWorkersStart, FrameEndUnderPageWorkers,
    ::testing::Combine(::testing::Values(row_of(worker::refresh), row_of(worker::cancel)),
                       ::testing::Values(road::quit), ::testing::Values(moment::at_start)),
    case_name);

INSTANTIATE_TEST_SUITE_P(WindowCloseUnderTheSaveDialog, FrameEndUnderPageWorkers,
                         ::testing::Combine(::testing::Values(row_of(worker::export_save)),
                                            ::testing::Values(road::window_close),
                                            ::testing::Values(moment::under_way)),
                         case_name);

}  // namespace
