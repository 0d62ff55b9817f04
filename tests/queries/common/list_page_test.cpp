// The list pages' shared machinery on a small page over canned replies: the account roots and
// the root rule, the refill, sorting by header clicks with the title markers, the failures of
// a load, a second load dropped while one runs, paging, and a page closed while its worker's
// box is open.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/paint_counter.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

constexpr ui::UINT test_template = 60159;

void register_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template({test_template,
                                      "",
                                      ui::WS_CHILD,
                                      0,
                                      0,
                                      0,
                                      400,
                                      150,
                                      "宋体",
                                      9,
                                      {{"Static", 1138, "", 0, 0, 400, 150, ui::WS_VISIBLE}}});
    });
}

list_page_setup orders_setup(int page_size = 0) {
    list_page_setup setup;
    setup.tree_id = 1138;
    setup.columns = {{"挂单流水号", ui::HDF_LEFT, 90, 40},
                     {"挂单时间", ui::HDF_LEFT, 120, 40},
                     {"货币对", ui::HDF_LEFT, 70, 40},
                     {"交易数量", ui::HDF_RIGHT, 70, 40},
                     {"开仓汇率", ui::HDF_RIGHT, 80, 40}};
    setup.sortable = {
        {0, sort_kind::text}, {1, sort_kind::text}, {3, sort_kind::whole}, {4, sort_kind::decimal}};
    setup.failure_code = "1701";
    setup.page_size = page_size;
    return setup;
}

// A page whose query answers what the test put in `reply` (false: a transport failure).
class test_page : public list_page {
public:
    explicit test_page(int page_size = 0) : list_page(test_template, orders_setup(page_size)) {
        register_template();
    }
    ~test_page() override = default;

    std::function<bool(int page, Json::Value& reply)> answer;
    std::atomic<int> queries{0};
    std::atomic<int> ended{0};
    std::vector<paging_view> pagings;

protected:
    bool query(int page, Json::Value& reply) override {
        ++queries;
        return answer(page, reply);
    }
    bool make_row(const Json::Value& record, list_row& row, int& root) override {
        // A page's way of reading: a key, a shown text, the pair, a figure, a shown rate.
        std::string number, time, pair, lots, rate;
        if (!read_key_member(record, "GPLSH", number) || !json_member_text(record, "GPSJ", time) ||
            !read_pair(record, pair) ||
            !read_figure_member(record, "JYSL", figure_kind::count, lots) ||
            !json_member_text(record, "KPHL", rate)) {
            return false;
        }
        row.cells = {number, time, pair, lots, rate};
        row.buttons = {4};
        root = is_cny_pair(row.cells[2]) ? 0 : 1;
        return true;
    }
    void show_paging(const paging_view& view) override { pagings.push_back(view); }
    void load_ended() override { ++ended; }
};

Json::Value order(const std::string& no, const std::string& pair, const std::string& lots,
                  const std::string& rate) {
    Json::Value r(Json::objectValue);
    r["GPLSH"] = no;
    r["GPSJ"] = "2026-01-0" + no.substr(no.size() - 1) + " 10:00:00";
    r["DYHB"] = pair.substr(0, 3);
    r["DEHB"] = pair.substr(3);
    r["JYSL"] = lots;
    r["KPHL"] = rate;
    return r;
}

Json::Value accepted(std::vector<Json::Value> records, const std::string& total = "") {
    Json::Value v(Json::objectValue);
    v["jsontype"] = "1";
    v["array"] = Json::Value(Json::arrayValue);
    for (Json::Value& r : records) {
        v["array"].append(r);
    }
    if (!total.empty()) {
        v["ZTS"] = total;
    }
    return v;
}

class ListPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, 600, 300), nullptr, 0));
        make_page();
        auto state = std::make_shared<frame_trade_state>();
        state->post_session_error = [this](const std::string& text) {
            std::lock_guard lock(errors_lock);
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
    }
    void make_page(int page_size = 0) {
        page = std::make_unique<test_page>(page_size);
        ASSERT_TRUE(page->Create(test_template, &parent));
        page->MoveWindow(0, 0, 600, 300);
        page->ShowWindow(ui::SW_SHOW);
    }
    void TearDown() override {
        page.reset();
        parent.DestroyWindow();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
    }
    // Loads `page_no` with the reply and waits for the load to end; the boxes it showed.
    std::vector<frame_test::shown_box> load(const Json::Value& reply, int page_no = 0) {
        page->answer = [reply](int, Json::Value& r) {
            r = reply;
            return true;
        };
        return run_load(page_no);
    }
    std::vector<frame_test::shown_box> run_load(int page_no = 0) {
        return frame_test::run_answering([&] {
            page->start_load(page_no);
            while (page->is_loading()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The first cells of a root's rows in the tree, top to bottom.
    std::vector<std::string> shown(int root) {
        std::vector<std::string> out;
        CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetChildItem(page->root_item(root)); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            out.push_back(page->tree().GetItemText(item, 0));
        }
        return out;
    }
    // Clicks a sortable title and waits until the sort has moved its marker and its worker
    // has returned (a click while it runs is dropped).
    void click_header(int column) {
        const std::string before = title(column);
        ui::NMHEADER header{};
        header.iItem = column;
        page->SendMessage(WM_COLUMNTREE_HEADERCLICK, 0, reinterpret_cast<ui::LPARAM>(&header));
        ASSERT_TRUE(
            ui_test::serve_until([&] { return title(column) != before && !page->is_sorting(); }));
    }
    std::string title(int column) { return page->tree().GetHeaderCtrl().GetColumnTitle(column); }

    ui::CWnd parent;
    std::unique_ptr<test_page> page;
    std::mutex errors_lock;
    std::vector<std::string> session_errors;
};

TEST_F(ListPage, AnEmptyReplyLeavesBothRootsExpandedWithoutChildren) {
    EXPECT_TRUE(load(accepted({})).empty());
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    EXPECT_EQ(tree.GetItemText(page->root_item(0)), "人民币账户");
    EXPECT_EQ(tree.GetItemText(page->root_item(1)), "美元账户");
    EXPECT_EQ(tree.GetChildItem(page->root_item(0)), nullptr);
    EXPECT_EQ(tree.GetChildItem(page->root_item(1)), nullptr);
    EXPECT_EQ(tree.GetCount(), 2u);
}

TEST_F(ListPage, RowsGoUnderTheRootOfTheirPairWithTheirButtonCells) {
    load(accepted({order("1", "XAUCNY", "2", "300.5"), order("2", "XAUUSD", "1", "1900.1"),
                   order("3", "XAGCNY", "5", "6.2"), order("4", "EURUSD", "3", "1.0925")}));
    EXPECT_EQ(shown(0), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(shown(1), (std::vector<std::string>{"2", "4"}));
    const ui::HTREEITEM first = page->tree().GetTreeCtrl().GetChildItem(page->root_item(0));
    EXPECT_TRUE(page->tree().IsButtonCell(first, 4));
    EXPECT_FALSE(page->tree().IsButtonCell(first, 3));
    EXPECT_TRUE(page->tree().GetTreeCtrl().GetItemState(page->root_item(0), ui::TVIS_EXPANDED));
    frame_test::save_picture(*page, "list_page_rows");
}

TEST_F(ListPage, ACellChangeRepaintsOnlyItsRowAndThePageThenRests) {
    load(accepted({order("1", "XAUCNY", "2", "300.5"), order("2", "XAUUSD", "1", "1900.1"),
                   order("3", "XAGCNY", "5", "6.2")}));
    ui_test::paint_counter page_paints(page->GetQWidget());
    // The rows shown and painted, and the page at rest.
    int seen = -1;
    QElapsedTimer quiet;
    ui_test::serve_until(
        [&] {
            if (page_paints.paints != seen) {
                seen = page_paints.paints;
                quiet.start();
            }
            return quiet.elapsed() > 150;
        },
        3000);
    page_paints.paints = 0;
    QWidget* window = parent.GetQWidget();
    // What the screen shows of the window, as the repaints left it.
    const auto screen = [window] {
        return window->screen()
            ->grabWindow(0)
            .toImage()
            .copy(window->geometry())
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawn_whole = [window] {
        return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    CColumnTreeCtrl& tree = page->tree();
    const ui::HTREEITEM second =
        tree.GetTreeCtrl().GetNextSiblingItem(tree.GetTreeCtrl().GetChildItem(page->root_item(0)));
    tree.SetItemText(second, 4, "7.25");
    ui_test::serve_for(300);
    // The tree paints every pixel of its own: the page behind it is not repainted, and nothing
    // keeps the two repainting each other.
    EXPECT_EQ(page_paints.paints, 0);
    // The screen holds what a whole repaint draws: the row repainted alone shows its new rate
    // and no other part of the tree was left stale.
    const QImage shown = screen();
    EXPECT_EQ(shown, drawn_whole());
    EXPECT_EQ(tree.GetItemText(second, 4), "7.25");
}

TEST_F(ListPage, HeaderClicksSortAndMoveTheMarker) {
    load(accepted({order("1", "EURUSD", "2", "1.5"), order("3", "GBPUSD", "10", "1.25"),
                   order("2", "AUDUSD", "9", "0.75")}));
    click_header(0);
    EXPECT_EQ(title(0), "挂单流水号▼");
    EXPECT_EQ(shown(1), (std::vector<std::string>{"3", "2", "1"}));
    click_header(0);
    EXPECT_EQ(title(0), "挂单流水号▲");
    EXPECT_EQ(shown(1), (std::vector<std::string>{"1", "2", "3"}));
    click_header(0);
    EXPECT_EQ(title(0), "挂单流水号▼");
    click_header(3);  // whole numbers: 10 above 9 and 2
    EXPECT_EQ(title(0), "挂单流水号");
    EXPECT_EQ(title(3), "交易数量▼");
    EXPECT_EQ(shown(1), (std::vector<std::string>{"3", "2", "1"}));
    click_header(4);
    EXPECT_EQ(shown(1), (std::vector<std::string>{"1", "3", "2"})) << "decimals: 1.5, 1.25, 0.75";

    // A column that is not sortable changes nothing.
    ui::NMHEADER header{};
    header.iItem = 2;
    page->SendMessage(WM_COLUMNTREE_HEADERCLICK, 0, reinterpret_cast<ui::LPARAM>(&header));
    QTest::qWait(30);
    EXPECT_EQ(title(2), "货币对");
    EXPECT_EQ(title(4), "开仓汇率▼");
    EXPECT_EQ(page->sorting().column, 4);

    // A refill drops the marker and the sort: column 1 descending, so column 1 next ascends.
    load(accepted({order("5", "EURUSD", "1", "1.1")}));
    EXPECT_EQ(title(4), "开仓汇率");
    EXPECT_EQ(page->sorting().column, 1);
    EXPECT_FALSE(page->sorting().ascending);
    click_header(1);
    EXPECT_EQ(title(1), "挂单时间▲");
}

TEST_F(ListPage, FailedLoadsKeepTheRowsAndSayWhy) {
    load(accepted({order("1", "EURUSD", "2", "1.5")}));
    page->answer = [](int, Json::Value&) { return false; };
    auto boxes = run_load();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("KPA.1701:", 0), 0u) << "the query's failure code first";

    Json::Value spoiled = accepted({order("2", "EURUSD", "2", "1.5")});
    spoiled["array"][0]["JYSL"] = 2;
    boxes = load(spoiled);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
    EXPECT_EQ(shown(1), std::vector<std::string>{"1"});

    Json::Value refused(Json::objectValue);
    refused["jsontype"] = "0";
    refused["jsoninfo"] = "无<权限>";
    boxes = load(refused);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wrap_message_text("无&lt;权限&gt;"));

    Json::Value ended(Json::objectValue);
    ended["jsontype"] = "9999";
    ended["jsoninfo"] = "会话超时";
    EXPECT_TRUE(load(ended).empty());
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});

    Json::Value no_array(Json::objectValue);
    no_array["jsontype"] = "1";
    EXPECT_TRUE(load(no_array).empty());
    EXPECT_EQ(shown(1), std::vector<std::string>{"1"});
    EXPECT_FALSE(page->is_busy());
}

TEST_F(ListPage, ALoadAskedForWhileOneRunsIsDropped) {
    std::atomic<bool> release{false};
    page->answer = [&](int, Json::Value& r) {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        r = accepted({});
        return true;
    };
    page->start_load(0);
    ASSERT_TRUE(ui_test::serve_until([&] { return page->is_busy(); }));
    page->start_load(0);
    page->start_load(0);
    release = true;
    ASSERT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }));
    EXPECT_EQ(page->queries.load(), 1);
}

// A load that throws (the worker logs it) still ends: the page is no longer busy and takes the
// next load.
TEST_F(ListPage, ALoadThatThrowsStillEnds) {
    page->answer = [](int, Json::Value&) -> bool { throw std::runtime_error("no memory"); };
    EXPECT_TRUE(run_load().empty());
    EXPECT_FALSE(page->is_busy());
    EXPECT_EQ(page->ended.load(), 1);
    EXPECT_TRUE(load(accepted({order("G1", "XAUCNY", "2", "452.30")})).empty());
    EXPECT_EQ(shown(0), std::vector<std::string>{"G1"});
    EXPECT_EQ(page->ended.load(), 2);
}

// A page closed while the box its load worker shows is open takes the box with it, so its
// destructor has nothing left to wait for.
TEST_F(ListPage, ClosingThePageEndsTheBoxItsWorkerShowsAndThusTheWorker) {
    page->answer = [](int, Json::Value&) { return false; };
    ASSERT_TRUE(page->start_load(0));
    ASSERT_TRUE(
        ui_test::serve_until([] { return ui_test::visible_dialog<CMsgDlg>({}) != nullptr; }));
    EXPECT_FALSE(parent.IsWindowEnabled());

    page->DestroyWindow();
    EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }));
    if (CMsgDlg* left = ui_test::visible_dialog<CMsgDlg>({}); left != nullptr) {
        left->EndDialog(ui::IDOK);  // lets the worker go after a failure
    }
    EXPECT_FALSE(page->is_busy());
    EXPECT_TRUE(parent.IsWindowEnabled());
    page.reset();
}

TEST_F(ListPage, PagingFiguresComeFromTheTotalAndAFailedLoadRestoresThePage) {
    make_page(50);
    load(accepted({order("1", "EURUSD", "2", "1.5")}, "101"), 1);
    ASSERT_EQ(page->pagings.size(), 1u);
    EXPECT_EQ(page->pagings[0].last_page, 2);
    EXPECT_EQ(page->pagings[0].count_text, "共3页");
    EXPECT_EQ(page->current_page(), 1);
    page->answer = [](int, Json::Value&) { return false; };
    run_load(2);
    EXPECT_EQ(page->current_page(), 1);
}

// A data page made over `parent`; null when it could not be.
template <class Page>
std::unique_ptr<list_page> made_page(ui::CWnd& parent) {
    auto page = std::make_unique<Page>();
    return page->create_page(parent) ? std::move(page) : nullptr;
}

// The four data pages of the bottom view: Enter and Escape in their rows neither end the page
// nor hide it.
TEST(DataPages, EnterAndEscapeNeverEndAPage) {
    const struct {
        const char* name;
        std::unique_ptr<list_page> (*make)(ui::CWnd& parent);
    } pages[] = {
        {"holdings", made_page<CHoldListDlg>},
        {"pending orders", made_page<COrderListDlg>},
        {"history", made_page<CHistoryListDlg>},
        {"deliveries", made_page<CBarterListDlg>},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        ui::CWnd parent;
        ASSERT_TRUE(parent.CreateEx(0, "bottom", ui::WS_POPUP | ui::WS_VISIBLE,
                                    ui::CRect(0, 0, 1000, 300), nullptr, 0));
        std::unique_ptr<list_page> page = p.make(parent);
        ASSERT_NE(page, nullptr);
        page->MoveWindow(0, 0, 1000, 300);
        page->ShowWindow(ui::SW_SHOW);
        QWidget* rows = page->tree().GetTreeCtrl().GetQWidget();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(rows, key);
            ui_test::serve_for(20);
            EXPECT_TRUE(ui::IsWindow(page->GetSafeHwnd())) << key;
            EXPECT_TRUE(page->IsWindowVisible()) << key;
        }
        page.reset();
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
}

// The paging figures belong to the rows: a reply whose rows cannot be read, or whose total is
// no count, publishes none and leaves the page as it was.
TEST_F(ListPage, AnUnreadableReplyPublishesNoPagingFigures) {
    make_page(50);
    load(accepted({order("1", "EURUSD", "2", "1.5")}, "101"));
    ASSERT_EQ(page->pagings.size(), 1u);
    Json::Value spoiled_row = accepted({order("2", "EURUSD", "2", "1.5")}, "7");
    spoiled_row["array"][0]["JYSL"] = 2;
    for (const Json::Value& reply :
         {spoiled_row, accepted({order("3", "EURUSD", "2", "1.5")}, std::string(400, '9')),
          accepted({order("4", "EURUSD", "2", "1.5")}, "-50"),
          accepted({order("5", "EURUSD", "2", "1.5")}, "1e3"),
          accepted({order("6", "EURUSD", "2", "1.5")}, "101.50"),
          accepted({order("7", "EURUSD", "2", "1.5")}, "0x10"),
          accepted({order("8", "EURUSD", "2.50", "1.5")}, "7")}) {
        SCOPED_TRACE(reply.toStyledString());
        const auto boxes = load(reply, 1);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
        EXPECT_EQ(page->pagings.size(), 1u);
        EXPECT_EQ(page->last_page(), 2);
        EXPECT_EQ(page->current_page(), 0);
        EXPECT_EQ(shown(1), std::vector<std::string>{"1"});
    }
}

// A total past the most records a list may hold is read as an unreadable reply, whichever way a
// bank writes it; up to that bound it is read as ever.
TEST_F(ListPage, ATotalPastTheBoundIsUnreadableInEveryShape) {
    make_page(50);
    const struct {
        std::string total;
        bool readable;
    } cases[] = {
        {"1000000", true},      {"1000000.00", true},  {" +1000000 ", true},
        {"0001000000", true},   {"1000001", false},    {"1000001.00", false},
        {" +1000001 ", false},  {"2147483647", false}, {"99999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        const std::size_t published = page->pagings.size();
        const auto boxes = load(accepted({order("1", "EURUSD", "2", "1.5")}, c.total));
        EXPECT_FALSE(page->is_busy());
        if (c.readable) {
            EXPECT_TRUE(boxes.empty());
            ASSERT_EQ(page->pagings.size(), published + 1);
            EXPECT_EQ(page->pagings.back().count_text, "共20000页");
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
            EXPECT_EQ(page->pagings.size(), published);
        }
    }
}

// A bank may write a count with a fraction of zeros: the total and the lots read as their whole
// numbers, which the page shows, sorts and pages by.
TEST_F(ListPage, CountsWithAFractionOfZerosReadAsTheirWholeNumbers) {
    make_page(50);
    EXPECT_TRUE(
        load(accepted({order("1", "EURUSD", "2.00", "1.5"), order("2", "EURUSD", " +10.0 ", "1.5")},
                      "101.00"),
             1)
            .empty());
    ASSERT_EQ(page->pagings.size(), 1u);
    EXPECT_EQ(page->pagings[0].last_page, 2);
    EXPECT_EQ(page->pagings[0].count_text, "共3页");
    EXPECT_EQ(page->current_page(), 1);
    const root_rows rows = page->rows();
    ASSERT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(rows[1][0].cells[3], "2");
    EXPECT_EQ(rows[1][1].cells[3], "10");
    click_header(3);  // descending
    EXPECT_EQ(shown(1), (std::vector<std::string>{"2", "1"}));
}

// A key with a control byte anywhere is refused as a blank one is: the tree would show it
// without the byte, while a request would carry it. Keys in GBK, with spaces inside, stay.
TEST_F(ListPage, AKeyWithAControlByteSpoilsItsRecord) {
    const std::string refused[] = {
        std::string("1004\0X", 6),
        "1004\x01X",
        "\x1f"
        "1004",
        "1004\x7f",
        "10\t04",
        "1004\r\n",
    };
    for (const std::string& key : refused) {
        SCOPED_TRACE(testing::PrintToString(key));
        Json::Value record = order("3", "EURUSD", "2", "1.5");
        record["GPLSH"] = key;
        const auto boxes = load(accepted({record}));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
        EXPECT_TRUE(shown(1).empty());
    }
    for (const std::string key : {"合约 1004",
                                  "\x81\x40"
                                  "1"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        Json::Value record = order("3", "EURUSD", "2", "1.5");
        record["GPLSH"] = key;
        EXPECT_TRUE(load(accepted({record})).empty());
        EXPECT_EQ(shown(1), std::vector<std::string>{key});
    }
}

// A server text the page only shows is shown as the text conversion shows it, while a key that
// is not GBK spoils its record (the tree would hand back another); a tab inside a text becomes
// a space, so the cells after it stay in their columns.
TEST_F(ListPage, ShownTextsAreListedAsConvertedKeysMustBeGbkAndNoTabStays) {
    Json::Value tabbed = order("1", "EURUSD", "2", "1.5");
    tabbed["GPSJ"] = "2026-01-01\t10:00:00";
    load(accepted({tabbed}));
    CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
    const ui::HTREEITEM row = tree.GetChildItem(page->root_item(1));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(page->tree().GetItemText(row, 1), "2026-01-01 10:00:00");
    EXPECT_EQ(page->tree().GetItemText(row, 2), "EURUSD");
    EXPECT_EQ(page->rows()[1][0].cells[1], "2026-01-01 10:00:00");

    Json::Value shown_broken = order("2", "EURUSD", "2", "1.5");
    shown_broken["GPSJ"] = std::string("\x81\x20");
    EXPECT_TRUE(load(accepted({shown_broken})).empty());
    EXPECT_EQ(shown(1), std::vector<std::string>{"2"});
    EXPECT_EQ(page->tree().GetItemText(tree.GetChildItem(page->root_item(1)), 1),
              wide_to_gbk(gbk_to_wide("\x81\x20")));

    Json::Value key_broken = order("3", "EURUSD", "2", "1.5");
    key_broken["GPLSH"] = std::string("3\x81\x20");
    const auto boxes = load(accepted({key_broken}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, wrap_message_text("KPA.1701:开仓挂单管理刷新数据解析异常！。"));
    EXPECT_EQ(shown(1), std::vector<std::string>{"2"});
}

}  // namespace
