// The closed-position history page against the test server: what 查 询 sends in each mode and
// the date checks that send nothing, the roots the currency choice shows with their placeholder
// rows, the paging figures and controls, the choices that leave the shown query, a failed page,
// refusals and session ends, the bottom view's repaint after every answered load, and the
// export of the page shown.

#include <gtest/gtest.h>

#include <QTest>
#include <QThread>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/text_convert.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/common/csv_export.h"
#include "qrx_client/queries/common/query_checks.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/integration/client_fixture.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/page_texts.h"
#include "tests/queries/server_page_test.h"

namespace {

using queries_test::as_shown;
using queries_test::date_text;
using queries_test::day;

// A page whose server also answers a gold record whatever the currency asked, as a server
// that does not filter would: the page's own currency choice must still leave it out.
class unfiltered_server_page : public CHistoryListDlg {
protected:
    bool query(int page, Json::Value& reply) override {
        if (!CHistoryListDlg::query(page, reply)) {
            return false;
        }
        Json::Value gold(Json::objectValue);
        for (const char* key :
             {"HYH", "MMFX", "KPSJ", "CJSJ", "HYJG", "CJJG", "CJFS", "JYSL", "ZQLX", "YK"}) {
            gold[key] = "1";
        }
        gold["HYH"] = "GOLD-1";
        gold["DYHB"] = "XAU";
        gold["DEHB"] = "CNY";
        reply["array"].append(gold);
        return true;
    }
};

// A page whose queries answer two fixed pages in turn, each after a pause of its own length,
// so that exports meet refills at changing points.
class alternating_page : public CHistoryListDlg {
public:
    std::atomic<int> queries{0};

protected:
    bool query(int, Json::Value& reply) override {
        const int n = queries++;
        QThread::msleep(static_cast<unsigned long>(n % 4) * 3);
        reply = Json::Value(Json::objectValue);
        reply["jsontype"] = "1";
        reply["ZTS"] = "40";
        reply["array"] = Json::Value(Json::arrayValue);
        const std::string name = n % 2 == 0 ? "A" : "B";
        for (int i = 0; i < 40; ++i) {
            Json::Value r(Json::objectValue);
            for (const char* key : {"MMFX", "KPSJ", "CJSJ", "CJFS"}) {
                r[key] = name;
            }
            for (const char* key : {"HYJG", "CJJG"}) {
                r[key] = "1.2345";
            }
            r["JYSL"] = "1";
            r["ZQLX"] = "0.00";
            r["YK"] = "-5.00";
            r["HYH"] = name + std::to_string(i);
            r["DYHB"] = i % 2 == 0 ? "EUR" : "XAU";
            r["DEHB"] = i % 2 == 0 ? "USD" : "CNY";
            reply["array"].append(r);
        }
        return true;
    }
};

class HistoryPage : public queries_test::server_page_test<CHistoryListDlg> {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [this] { return trade_online; };
        state->check_trade_ready = [this](std::string& text) {
            text = trade_online ? "" : "KPA.0202:交易服务网络异常！";
            return false;  // the quotes are down: the weak gate still lets the query through
        };
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        make_parent(1000);
        make_page(std::make_unique<CHistoryListDlg>());
    }

    void seed(const std::string& kind, int count) {
        const server_address address = get_server_address();
        std::string text;
        ASSERT_TRUE(get_simple_txn_adapter().get_text(
            SERVER_SCHEME, address.trade_host, address.trade_port,
            "/testctl/seed?customer=8880001&kind=" + kind + "&count=" + std::to_string(count),
            text));
        EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
    }
    void spoil(qrx::testserver::fault_kind kind, const std::string& text = "") {
        qrx::testserver::fault f;
        f.kind = kind;
        f.text = text;
        f.count = 1;
        server().faults().set("conQuery.do", f);
    }
    ui::CComboBox& box(int id) { return *static_cast<ui::CComboBox*>(page->GetDlgItem(id)); }
    // Chooses entry `index` of a box as the keyboard does, which tells the page.
    void choose(int id, int index) {
        ui::CWnd* b = page->GetDlgItem(id);
        b->SetFocus();
        while (box(id).GetCurSel() != index) {
            QTest::keyClick(b->GetQWidget(),
                            box(id).GetCurSel() < index ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    void set_dates(std::time_t begin, std::time_t end) {
        static_cast<ui::CDateTimeCtrl*>(page->GetDlgItem(CHistoryListDlg::IDC_BEGIN_DATE))
            ->SetTime(begin);
        static_cast<ui::CDateTimeCtrl*>(page->GetDlgItem(CHistoryListDlg::IDC_END_DATE))
            ->SetTime(end);
    }
    // The calendar of a picker closing, as the user leaves it.
    void close_up(int id) {
        ui::NMHDR header{};
        header.idFrom = static_cast<ui::UINT_PTR>(id);
        header.code = ui::DTN_CLOSEUP;
        header.hwndFrom = page->GetDlgItem(id)->GetSafeHwnd();
        page->SendMessage(ui::WM_NOTIFY, static_cast<ui::WPARAM>(id),
                          reinterpret_cast<ui::LPARAM>(&header));
    }
    // Clicks `id` and waits for the page it loads; the boxes shown.
    std::vector<frame_test::shown_box> press(int id) {
        return frame_test::run_answering_here([&] {
            frame_test::click(*page, id);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_loading(); }, 20000));
            QTest::qWait(5);
        });
    }
    std::vector<frame_test::shown_box> query() { return press(CHistoryListDlg::IDC_QUERY); }
    // The history requests the server received.
    std::vector<std::string> history_requests() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.find("conQuery.do") != std::string::npos) {
                out.push_back(target);
            }
        }
        return out;
    }
    // The first cells of a root's rows; none when the root is not shown.
    std::vector<std::string> shown(int root) {
        std::vector<std::string> out;
        const ui::HTREEITEM top = page->root_item(root);
        if (top == nullptr) {
            return out;
        }
        CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetChildItem(top); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            out.push_back(page->tree().GetItemText(item, 0));
        }
        return out;
    }
    std::vector<std::string> root_titles() {
        std::vector<std::string> out;
        CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
        for (ui::HTREEITEM item = tree.GetRootItem(); item != nullptr;
             item = tree.GetNextSiblingItem(item)) {
            out.push_back(tree.GetItemText(item));
        }
        return out;
    }
    bool enabled(int id) { return page->GetDlgItem(id)->IsWindowEnabled() != ui::FALSE; }
    // 首页 上一页 下一页 末页 and the page box, as "1" for enabled and "0" for disabled.
    std::string paging_state() {
        std::string out;
        for (int id :
             {CHistoryListDlg::IDC_FIRST, CHistoryListDlg::IDC_PREVIOUS, CHistoryListDlg::IDC_NEXT,
              CHistoryListDlg::IDC_LAST, CHistoryListDlg::IDC_PAGE_BOX}) {
            out += enabled(id) ? '1' : '0';
        }
        return out;
    }
    std::string page_count() {
        std::string text;
        page->GetDlgItem(CHistoryListDlg::IDC_PAGE_COUNT)->GetWindowText(text);
        return text;
    }
    std::vector<std::string> box_items(int id) {
        std::vector<std::string> out;
        for (int i = 0; i < box(id).GetCount(); ++i) {
            std::string text;
            box(id).GetLBText(i, text);
            out.push_back(text);
        }
        return out;
    }
    // Exports into the test folder, doing `meanwhile` as soon as the export has started, and
    // waits for the export's message and for a load `meanwhile` started; the file's bytes.
    std::string export_page(const std::string& name,
                            const std::function<void()>& meanwhile = nullptr) {
        ui::CFileDialog::set_answer_hook([this, name](const ui::file_dialog_request&,
                                                      std::string& path) {
            path =
                platform::convert_text((folder.path() / name).string(),
                                       platform::text_charset::utf8, platform::text_charset::gbk);
            return true;
        });
        const auto boxes = frame_test::run_answering_here([&] {
            frame_test::click(*page, CHistoryListDlg::IDC_EXPORT);
            if (meanwhile) {
                meanwhile();
            }
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until(
                [&] { return !page->is_exporting() && !page->is_loading(); }, 20000));
        });
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].text, frame_test::message_text("1806"));
        }
        std::ifstream in(folder.path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    bool trade_online = true;
    std::vector<std::string> session_errors;
    test_folder folder;
};

TEST_F(HistoryPage, TodayAsksForTheCurrentDayWhateverThePickersHold) {
    seed("closed", 122);
    EXPECT_FALSE(page->GetDlgItem(CHistoryListDlg::IDC_BEGIN_DATE)->IsWindowVisible());
    const std::time_t now = std::time(nullptr);
    set_dates(now - 20 * day, now - 10 * day);
    EXPECT_TRUE(query().empty());
    ASSERT_EQ(history_requests().size(), 1u);
    const std::string request = history_requests().back();
    const std::vector<std::string> fields = {"amount=50",    "beginDate=" + date_text(now),
                                             "currency=ALL", "endDate=" + date_text(now),
                                             "isToday=Y",    "start=0"};
    for (const std::string& field : fields) {
        EXPECT_NE(request.find(field), std::string::npos) << field << " in " << request;
    }
    EXPECT_EQ(shown(0).size() + shown(1).size(), 2u) << "two seeded closes fall on today";
    EXPECT_EQ(page->shown_criteria().mode, 0);
}

TEST_F(HistoryPage, HistorySendsThePickersDatesFromEightDaysAgoToYesterday) {
    const std::time_t now = std::time(nullptr);
    choose(CHistoryListDlg::IDC_MODE, 1);
    EXPECT_TRUE(page->GetDlgItem(CHistoryListDlg::IDC_END_DATE)->IsWindowVisible());
    EXPECT_TRUE(query().empty());
    const std::string request = history_requests().back();
    EXPECT_NE(request.find("beginDate=" + date_text(now - 8 * day)), std::string::npos) << request;
    EXPECT_NE(request.find("endDate=" + date_text(now - day)), std::string::npos) << request;
    EXPECT_NE(request.find("isToday=N"), std::string::npos) << request;
}

TEST_F(HistoryPage, RangesAreCheckedBeforeAnythingIsSent) {
    choose(CHistoryListDlg::IDC_MODE, 1);
    const std::time_t now = std::time(nullptr);
    struct range_case {
        std::time_t begin, end;
        std::string message;  // "" when the query is sent
    } cases[] = {
        {now - 9 * day, now - 10 * day, frame_test::message_text("1801")},
        {now - 5 * day, now - 5 * day, ""},
        {now - 30 * day, now, ""},
        {now - 31 * day, now, as_shown("KPA.1802:时间间隔不得大于30天！")},
    };
    for (const range_case& c : cases) {
        set_dates(c.begin, c.end);
        const std::size_t before = history_requests().size();
        const auto boxes = query();
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.empty()) << date_text(c.begin) << "-" << date_text(c.end);
            EXPECT_EQ(history_requests().size(), before + 1);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
            EXPECT_EQ(history_requests().size(), before);
        }
        EXPECT_TRUE(enabled(CHistoryListDlg::IDC_QUERY));
    }
}

TEST_F(HistoryPage, PagingFiguresFollowTheTotal) {
    struct total_case {
        int added;  // closes of today seeded before the query
        std::string count;
        std::vector<std::string> items;
        std::string paging;  // 首页 上一页 下一页 末页 box
        std::size_t rows;
    } cases[] = {
        {0, "共0页", {}, "00000", 0},
        {43, "共1页", {"1"}, "00001", 43},
        {7, "共1页", {"1"}, "00001", 50},
        {1, "共2页", {"1", "2"}, "00111", 50},
    };
    for (const total_case& c : cases) {
        seed("closed_today", c.added);
        EXPECT_TRUE(query().empty());
        EXPECT_EQ(page_count(), c.count);
        EXPECT_EQ(box_items(CHistoryListDlg::IDC_PAGE_BOX), c.items);
        EXPECT_EQ(paging_state(), c.paging) << c.count;
        if (c.rows == 0) {
            // Every root of the choice holds the placeholder alone.
            EXPECT_EQ(root_titles(), (std::vector<std::string>{"人民币账户", "美元账户"}));
            EXPECT_EQ(shown(0), std::vector<std::string>{"没有平仓记录"});
            EXPECT_EQ(shown(1), std::vector<std::string>{"没有平仓记录"});
        } else {
            EXPECT_EQ(shown(0).size() + shown(1).size(), c.rows);
        }
    }
    frame_test::save_picture(*page, "history_page");
}

TEST_F(HistoryPage, TenThousandClosesGiveTwoHundredPagesAndTheLastAsksFromTheLastFifty) {
    seed("closed_today", 10000);
    query();
    EXPECT_EQ(page_count(), "共200页");
    EXPECT_EQ(box_items(CHistoryListDlg::IDC_PAGE_BOX).size(), 200u);
    EXPECT_TRUE(press(CHistoryListDlg::IDC_LAST).empty());
    EXPECT_NE(history_requests().back().find("start=9950"), std::string::npos)
        << history_requests().back();
    EXPECT_EQ(page->current_page(), 199);
    EXPECT_EQ(box(CHistoryListDlg::IDC_PAGE_BOX).GetCurSel(), 199);
    EXPECT_EQ(paging_state(), "11001");
    // The oldest closes of the seed are all gold: the dollar root holds the placeholder.
    EXPECT_EQ(shown(0).size(), 50u);
    EXPECT_EQ(shown(1), std::vector<std::string>{"没有平仓记录"});
    EXPECT_TRUE(press(CHistoryListDlg::IDC_PREVIOUS).empty());
    EXPECT_NE(history_requests().back().find("start=9900"), std::string::npos);
    EXPECT_EQ(paging_state(), "11111");
}

TEST_F(HistoryPage, TheCurrencyChoiceDecidesTheRootsAndLeavesOtherProductsOut) {
    make_page(std::make_unique<unfiltered_server_page>());
    seed("closed_today", 8);
    choose(CHistoryListDlg::IDC_CURRENCY, 1);  // 美元产品
    EXPECT_TRUE(query().empty());
    EXPECT_NE(history_requests().back().find("currency=USD"), std::string::npos);
    EXPECT_EQ(root_titles(), std::vector<std::string>{"美元账户"});
    const std::vector<std::string> usd = shown(1);
    EXPECT_EQ(usd.size(), 4u);
    for (const std::string& contract : usd) {
        EXPECT_NE(contract, "GOLD-1");
    }
    choose(CHistoryListDlg::IDC_CURRENCY, 2);  // 人民币产品
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(root_titles(), std::vector<std::string>{"人民币账户"});
    EXPECT_EQ(shown(0).size(), 5u) << "four seeded and the server's extra gold record";
}

TEST_F(HistoryPage, ChangedChoicesDisableThePagingUntilTheyAreSetBack) {
    seed("closed", 61 * 60);  // 60 closes a day
    choose(CHistoryListDlg::IDC_MODE, 1);
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(page_count(), "共10页");
    ASSERT_EQ(paging_state(), "00111");

    choose(CHistoryListDlg::IDC_CURRENCY, 2);
    EXPECT_EQ(paging_state(), "00000");
    choose(CHistoryListDlg::IDC_CURRENCY, 0);
    EXPECT_EQ(paging_state(), "00111");

    const std::time_t now = std::time(nullptr);
    set_dates(now - 8 * day, now - 2 * day);
    close_up(CHistoryListDlg::IDC_END_DATE);
    EXPECT_EQ(paging_state(), "00000");
    set_dates(now - 8 * day, now - day);
    close_up(CHistoryListDlg::IDC_BEGIN_DATE);
    EXPECT_EQ(paging_state(), "00111");

    choose(CHistoryListDlg::IDC_MODE, 0);
    EXPECT_EQ(paging_state(), "00000");
    choose(CHistoryListDlg::IDC_MODE, 1);
    EXPECT_EQ(paging_state(), "00111");
}

TEST_F(HistoryPage, AFailedPageKeepsThePageNumberAndTheRows) {
    seed("closed_today", 120);
    query();
    const std::vector<std::string> rows = shown(0);
    spoil(qrx::testserver::fault_kind::reset);
    const auto boxes = press(CHistoryListDlg::IDC_NEXT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("KPA.1803:平仓记录查询"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(page->current_page(), 0);
    EXPECT_EQ(box(CHistoryListDlg::IDC_PAGE_BOX).GetCurSel(), 0);
    EXPECT_EQ(shown(0), rows);
    EXPECT_EQ(paging_state(), "00111");

    spoil(qrx::testserver::fault_kind::refuse, "查询<失败>");
    const auto refused = press(CHistoryListDlg::IDC_NEXT);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, as_shown("查询&lt;失败&gt;")) << "the server's text is escaped";
    EXPECT_EQ(page->current_page(), 0);

    // Paging asks whatever the connection's state; 查 询 does not.
    trade_online = false;
    EXPECT_TRUE(press(CHistoryListDlg::IDC_NEXT).empty());
    EXPECT_EQ(page->current_page(), 1);
    const std::size_t before = history_requests().size();
    const auto gate = query();
    ASSERT_EQ(gate.size(), 1u);
    EXPECT_EQ(gate[0].text, as_shown("KPA.0202:交易服务网络异常！"));
    EXPECT_EQ(history_requests().size(), before);
}

// A load the server answered, with rows or without them, has the bottom view repaint itself
// and its pages; a load that failed leaves it as it is.
TEST_F(HistoryPage, EveryAnsweredLoadRepaintsTheBottomView) {
    seed("closed_today", 3);
    expect_answered_loads_repaint_the_bottom_view("conQuery.do", [this] { return query(); });
}

TEST_F(HistoryPage, ThePageGoesWhileItsLoadWaitsForTheReply) {
    seed("closed_today", 3);
    const ui::HWND window = page->GetSafeHwnd();
    EXPECT_TRUE(destroy_while_loading(CHistoryListDlg::IDC_QUERY, "conQuery.do").empty());
    EXPECT_FALSE(ui::IsWindow(window));
}

TEST_F(HistoryPage, ASessionEndReachesTheFrameOnceAndShowsNothing) {
    spoil(qrx::testserver::fault_kind::session_9999, "会话超时");
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(session_errors, std::vector<std::string>{"会话超时"});
}

TEST_F(HistoryPage, TheExportWritesASectionPerRootWithRowsAndKeepsCellsReadable) {
    // Before any query both roots are empty: the header and the footer alone.
    const std::string header =
        ",合约号,货币对,买卖方向,开仓时间,平仓时间,开仓汇率,平仓汇率,成交方式,交易数量,展期利息,"
        "实现盈亏\r\n";
    const std::string footer = std::string("\r\n,") + CSV_FOOTER;
    EXPECT_EQ(export_page("empty.csv"), header + footer);

    seed("closed_today", 6);
    choose(CHistoryListDlg::IDC_CURRENCY, 1);
    query();
    std::string bytes = export_page("usd.csv");
    EXPECT_EQ(bytes.find("人民币账户"), std::string::npos);
    EXPECT_EQ(bytes.rfind(header + "美元账户\r\n,", 0), 0u) << bytes;
    EXPECT_NE(bytes.find(",'=1+1,"), std::string::npos) << "never a formula";

    choose(CHistoryListDlg::IDC_CURRENCY, 0);
    query();
    bytes = export_page("all.csv");
    const std::size_t cny = bytes.find("人民币账户\r\n");
    const std::size_t usd = bytes.find("美元账户\r\n");
    ASSERT_NE(cny, std::string::npos);
    ASSERT_NE(usd, std::string::npos);
    EXPECT_LT(cny, usd) << "人民币账户 first";
    EXPECT_NE(bytes.find(",\"止盈平仓,部分\","), std::string::npos) << "a comma is quoted";
    EXPECT_NE(bytes.find(",\"\"\"挂单\"\"平仓\","), std::string::npos) << "quotes doubled";
    EXPECT_EQ(bytes.substr(bytes.size() - footer.size()), footer);
}

// A refill started while an export runs leaves the export one whole page, the one before or
// the one after, never rows of both.
TEST_F(HistoryPage, AnExportBesideARefillWritesOneWholePage) {
    make_page(std::make_unique<alternating_page>());
    query();
    const std::string first = export_page("first.csv");
    query();
    const std::string second = export_page("second.csv");
    ASSERT_NE(first, second);
    ASSERT_NE(first.find("A39"), std::string::npos);
    ASSERT_NE(second.find("B39"), std::string::npos);
    for (int round = 0; round < 12; ++round) {
        const std::string bytes = export_page("round" + std::to_string(round) + ".csv", [&] {
            frame_test::click(*page, CHistoryListDlg::IDC_QUERY);
        });
        EXPECT_TRUE(bytes == first || bytes == second) << round << ":\n" << bytes;
    }
    EXPECT_EQ(static_cast<alternating_page&>(*page).queries, 14) << "every round refilled";
}

TEST_F(HistoryPage, APlaceholderRowIsExportedLikeAnyRow) {
    choose(CHistoryListDlg::IDC_MODE, 1);
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(shown(0), std::vector<std::string>{"没有平仓记录"});
    EXPECT_EQ(shown(1), std::vector<std::string>{"没有平仓记录"});
    const std::string bytes = export_page("none.csv");
    EXPECT_NE(bytes.find("\r\n人民币账户\r\n,没有平仓记录,,,,,,,,,,\r\n美元账户\r\n,"
                         "没有平仓记录,,,,,,,,,,\r\n"),
              std::string::npos)
        << bytes;
}

// The page computes nothing: a record whose shown member is blank, out, in bytes GBK has no
// character for, or no figure, is listed with the cell as received.
TEST_F(HistoryPage, ARecordIsListedWithEveryShownMemberAsReceived) {
    seed("closed_today", 3);
    Json::Value listed;
    const std::string today = query_date_text(std::time(nullptr));
    ASSERT_TRUE(sender().query_close_history("ALL", today, today, 0, 50, "Y", listed));
    const std::string contract = listed["array"][0]["HYH"].asString();
    const std::map<std::string, int> columns{{"MMFX", 2}, {"HYJG", 5}, {"CJJG", 6},
                                             {"CJFS", 7}, {"JYSL", 8}, {"YK", 10}};
    // A text, a rate, the lots and a profit stand for every member; each is read alike.
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"MMFX", "CJJG", "JYSL", "YK"});
    cases.insert(cases.end(), {queries_test::not_gbk("CJFS"),
                               {"beyond a double", "CJJG", std::string("1e309")},
                               {"negative lots", "JYSL", std::string("-1")},
                               {"not a number", "HYJG", std::string("nan")},
                               {"400 digits", "YK", std::string(400, '9')}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "conQuery.do", c);
        EXPECT_TRUE(query().empty());
        EXPECT_EQ(shown(0).size() + shown(1).size(), 3u);
        std::vector<std::string> cells;
        for (const int root : {0, 1}) {
            CCustomTreeChildCtrl& tree = page->tree().GetTreeCtrl();
            for (ui::HTREEITEM item = tree.GetChildItem(page->root_item(root)); item != nullptr;
                 item = tree.GetNextSiblingItem(item)) {
                if (page->tree().GetItemText(item, 0) == contract) {
                    cells.push_back(page->tree().GetItemText(item, columns.at(c.member)));
                }
            }
        }
        EXPECT_EQ(cells, std::vector<std::string>{queries_test::shown_as(c.value)});
    }
}

// A record without its contract or its pair, which place the row, is unreadable: the page says
// so and keeps the rows and the paging figures it showed; they are the rows' own, so an
// unreadable reply brings none.
TEST_F(HistoryPage, ARecordWithoutItsKeysMakesTheReplyUnreadableAndLeavesThePaging) {
    seed("closed_today", 43);
    EXPECT_TRUE(query().empty());
    const std::vector<std::string> cny = shown(0);
    const std::vector<std::string> usd = shown(1);
    ASSERT_EQ(page_count(), "共1页");
    seed("closed_today", 57);  // the next reply counts two pages
    std::vector<queries_test::spoiled_member_case> cases =
        queries_test::left_blank({"HYH", "DYHB", "DEHB"});
    cases.insert(cases.end(),
                 {queries_test::not_gbk("HYH"), {"no currency", "DEHB", std::string("C1")}});
    for (const queries_test::spoiled_member_case& c : cases) {
        SCOPED_TRACE(c.member + " " + c.name);
        queries_test::spoil_member(server(), "conQuery.do", c);
        const std::vector<frame_test::shown_box> boxes = query();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, as_shown("KPA.1803:平仓记录查询数据解析异常！。"));
        EXPECT_EQ(shown(0), cny);
        EXPECT_EQ(shown(1), usd);
        EXPECT_EQ(page_count(), "共1页");
        EXPECT_EQ(box_items(CHistoryListDlg::IDC_PAGE_BOX), std::vector<std::string>{"1"});
        EXPECT_EQ(paging_state(), "00001");
    }
    EXPECT_TRUE(query().empty());
    EXPECT_EQ(page_count(), "共2页");
}

// A count no bank list reaches would have the page box take a page number per page while the
// wait stays up: the page reads it as an unreadable reply, keeps what it showed, and loads
// again as before.
TEST_F(HistoryPage, ACountBeyondAnyListIsAnUnreadableReply) {
    seed("closed_today", 43);
    EXPECT_TRUE(query().empty());
    const std::vector<std::string> cny = shown(0);
    for (const queries_test::list_total_case& c : queries_test::list_totals()) {
        SCOPED_TRACE(c.total);
        queries_test::spoil_total(server(), "conQuery.do", c.total);
        const std::vector<frame_test::shown_box> boxes = query();
        EXPECT_FALSE(page->is_busy());
        if (c.readable) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(page_count(), "共20000页");
            EXPECT_EQ(box_items(CHistoryListDlg::IDC_PAGE_BOX).size(), 20000u);
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, as_shown("KPA.1803:平仓记录查询数据解析异常！。"));
            EXPECT_EQ(shown(0), cny);
            EXPECT_EQ(page_count(), "共1页");
            EXPECT_EQ(box_items(CHistoryListDlg::IDC_PAGE_BOX), std::vector<std::string>{"1"});
        }
        EXPECT_TRUE(query().empty());
        EXPECT_EQ(page_count(), "共1页");
        EXPECT_EQ(paging_state(), "00001");
    }
}

}  // namespace
