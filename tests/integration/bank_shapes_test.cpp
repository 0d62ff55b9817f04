// The shapes a bank that follows the data model may send, in one table, driven through every
// road that reads a server's reply: the login, the list pages (holdings, pending orders, closed
// history, fund flow, delivery records), the delivery application, the instant open and the
// fund transfer. Each shape must be read, and the road must show what it shows for the plain
// reply: the same cells, panel figures, receipt and messages, figures compared as numbers
// (with the unit a label writes after them).
//
// When a later change makes a reading stricter, this table is what it must still read.

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/queries/pages/account_query_dlg.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/integration/client_fixture.h"
#include "tests/login/login_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/queries/server_page_test.h"
#include "tests/queries/tree_click.h"
#include "tests/settings/transfer_fixture.h"
#include "tools/testserver/faults.h"

namespace {

namespace ts = qrx::testserver;

// What a road shows: its cells, figures, receipt values and the boxes it raised, in order.
using view = std::vector<std::string>;

enum class shape_kind {
    zero_fraction,  // a count written "2.00", "1000.00"
    padded,         // a figure or a count between blanks
    plus,           // a figure or a count led by "+"
    blank,          // a member the road shows, left blank
    null_stop,      // a stop written "null": there is none
    newline,        // "\n" after the JSON body
    nul,            // a NUL after the JSON body, as a C string's end counted in its length
    gbk_name,       // a text ending in a GBK character whose second byte is 0x5C, unescaped
    chunked,        // the body in chunks
    chunked_extras  // the body in chunks with extensions, and a trailer
};

struct bank_shape {
    const char* name;
    shape_kind kind;
};

const bank_shape bank_shapes[] = {
    {"a count with a zero fraction", shape_kind::zero_fraction},
    {"a figure padded with blanks", shape_kind::padded},
    {"a figure led by +", shape_kind::plus},
    {"a blank shown member", shape_kind::blank},
    {"a stop written null", shape_kind::null_stop},
    {"a newline after the body", shape_kind::newline},
    {"a NUL after the body", shape_kind::nul},
    {"a GBK name ending in byte 0x5C", shape_kind::gbk_name},
    {"a chunked body", shape_kind::chunked},
    {"a chunked body with extensions and a trailer", shape_kind::chunked_extras},
};

// 王昞淺琝: three characters outside GB2312 whose second byte is 0x5C, the last one closing
// the text, so that a reader taking it for a backslash escapes the closing quote.
const std::string gbk_name = "\xCD\xF5\x95\x5C\x9C\x5C\xAC\x5C";

// A member of an operation's reply: of its first record, or of the reply itself.
struct member_at {
    std::string op;
    std::string member;
    bool of_reply = false;
    bool shown = true;  // a name given to it shows on the road
};

// Where a road reads the shapes: members by their kind, and the replies it reads.
struct road {
    std::vector<member_at> counts;
    std::vector<member_at> figures;
    std::vector<member_at> names;
    std::vector<member_at> blanks;
    std::vector<member_at> stops;
    std::vector<std::string> replies;
};

// One shape on one place of a road: the fault its reply takes, and the fault of the reply it
// must read like (none: the plain reply).
struct shaped_case {
    std::string where;
    std::string op;
    ts::fault shaped;
    std::optional<ts::fault> like;
    bool name_shown = false;
};

ts::fault member_fault(const member_at& at) {
    ts::fault f;
    f.kind = ts::fault_kind::spoiled_member;
    f.count = 1;
    f.member = at.member;
    f.of_reply = at.of_reply;
    return f;
}

ts::fault framing_fault() {
    ts::fault f;
    f.kind = ts::fault_kind::normal;
    f.count = 1;
    return f;
}

std::vector<shaped_case> cases_of(const bank_shape& shape, const road& r) {
    std::vector<shaped_case> out;
    const auto around = [&](const std::vector<member_at>& members, const std::string& before,
                            const std::string& after) {
        for (const member_at& at : members) {
            ts::fault f = member_fault(at);
            f.around = std::pair{before, after};
            out.push_back({at.op + " " + at.member, at.op, f, std::nullopt});
        }
    };
    const auto framed = [&](const std::function<void(ts::fault&)>& shape_it) {
        for (const std::string& op : r.replies) {
            ts::fault f = framing_fault();
            shape_it(f);
            out.push_back({op, op, f, std::nullopt});
        }
    };
    switch (shape.kind) {
        case shape_kind::zero_fraction: around(r.counts, "", ".00"); break;
        case shape_kind::padded:
            around(r.counts, "  ", " ");
            around(r.figures, "  ", " ");
            break;
        case shape_kind::plus:
            around(r.counts, "+", "");
            around(r.figures, "+", "");
            break;
        case shape_kind::blank:
            for (const member_at& at : r.blanks) {
                ts::fault f = member_fault(at);
                f.value = std::string();
                out.push_back({at.op + " " + at.member, at.op, f, std::nullopt});
            }
            break;
        case shape_kind::null_stop:
            for (const member_at& at : r.stops) {
                ts::fault f = member_fault(at);
                f.value = std::string("null");
                out.push_back({at.op + " " + at.member, at.op, f, std::nullopt});
            }
            break;
        case shape_kind::newline: framed([](ts::fault& f) { f.tail = "\n"; }); break;
        case shape_kind::nul: framed([](ts::fault& f) { f.tail = std::string(1, '\0'); }); break;
        case shape_kind::gbk_name:
            // Written as a bank writes it, its trail bytes 0x5C unescaped; the road shows the
            // name byte for byte, and around it what a reply carrying that name shows.
            for (const member_at& at : r.names) {
                ts::fault f = member_fault(at);
                f.value = gbk_name;
                out.push_back({at.op + " " + at.member, at.op, f, f, at.shown});
            }
            break;
        case shape_kind::chunked: framed([](ts::fault& f) { f.chunk = 16; }); break;
        case shape_kind::chunked_extras:
            framed([](ts::fault& f) {
                f.chunk = 16;
                f.chunk_extras = true;
            });
            break;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A shown figure: its number, and the unit written after it ("克", "元"), if any.
struct shown_figure {
    double number;
    std::string unit;
};

std::optional<shown_figure> figure_of(const std::string& shown) {
    const std::string text = trimmed(shown);
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) {
        return std::nullopt;
    }
    return shown_figure{value, trimmed(end)};
}

bool is_zero(const std::string& shown) {
    const auto figure = figure_of(shown);
    return figure && figure->number == 0 && figure->unit.empty();
}

bool same_shown(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    const auto x = figure_of(a);
    const auto y = figure_of(b);
    return x && y && x->number == y->number && x->unit == y->unit;
}

// What a road showed, in UTF-8 for the failure's message.
std::string listed(const view& v) {
    std::string out;
    for (const std::string& s : v) {
        out += "[" + gbk_to_utf8(s) + "]";
    }
    return out;
}

// Shapes that say a member has no value.
bool no_value(const bank_shape& shape) {
    return shape.kind == shape_kind::blank || shape.kind == shape_kind::null_stop;
}

// The shaped reply's road shows what the other's shows; a member without a value may show
// blank or 0 where the other shows its value, and a name must show.
void expect_read_alike(const view& like, const view& shaped, const bank_shape& shape,
                       const shaped_case& c) {
    ASSERT_EQ(shaped.size(), like.size())
        << "shown: " << listed(shaped) << "\nexpected like: " << listed(like);
    int blanked = 0;
    for (std::size_t i = 0; i < like.size(); ++i) {
        if (same_shown(like[i], shaped[i])) {
            continue;
        }
        if (no_value(shape) && (trimmed(shaped[i]).empty() || is_zero(shaped[i]))) {
            ++blanked;
            continue;
        }
        ADD_FAILURE() << "item " << i << " shows [" << gbk_to_utf8(shaped[i]) << "], not ["
                      << gbk_to_utf8(like[i]) << "]\nshown: " << listed(shaped)
                      << "\nexpected like: " << listed(like);
        return;
    }
    if (shape.kind == shape_kind::blank) {
        EXPECT_GT(blanked, 0) << "the blank member shows nowhere: " << listed(shaped);
    }
    if (c.name_shown) {
        bool found = false;
        for (const std::string& s : shaped) {
            found = found || s.find(gbk_name) != std::string::npos;
        }
        EXPECT_TRUE(found) << "the name shows nowhere: " << listed(shaped);
    }
}

// Runs the road once per shape and place, and once more plain, and compares what it shows.
// `run` runs the road once and gives what it showed; every fault is used up or cleared after.
void drive(ts::test_server& server, const road& r, const std::function<view()>& run) {
    const auto run_with = [&](const std::optional<ts::fault>& f, const std::string& op) {
        if (f) {
            server.faults().set(op, *f);
        }
        view shown = run();
        // The road asked for the reply that took the shape: its fault is used up.
        if (f) {
            EXPECT_FALSE(server.faults().take(op).has_value()) << op << " was not asked for";
        }
        server.faults().clear();
        return shown;
    };
    const view plain = run_with(std::nullopt, "");
    ASSERT_FALSE(plain.empty());
    for (const bank_shape& shape : bank_shapes) {
        for (const shaped_case& c : cases_of(shape, r)) {
            SCOPED_TRACE(std::string(shape.name) + " in " + c.where);
            const view like = c.like ? run_with(c.like, c.op) : plain;
            const view shaped = run_with(c.shaped, c.op);
            expect_read_alike(like, shaped, shape, c);
        }
    }
}

std::vector<std::string> box_texts(const std::vector<frame_test::shown_box>& boxes) {
    std::vector<std::string> out;
    for (const frame_test::shown_box& b : boxes) {
        out.push_back("box " + b.text);
    }
    return out;
}

// Whether a text is a time as the server writes it, "YYYY-MM-DD hh:mm:ss".
bool is_time(const std::string& text) {
    return text.size() == 19 && text[4] == '-' && text[10] == ' ' && text[13] == ':';
}

void append(view& to, const view& more) { to.insert(to.end(), more.begin(), more.end()); }

// Seeds `count` records of `kind` for the customer, as the test server's control does.
void seed(const std::string& kind, int count) {
    const server_address address = get_server_address();
    std::string text;
    ASSERT_TRUE(get_simple_txn_adapter().get_text(
        SERVER_SCHEME, address.trade_host, address.trade_port,
        "/testctl/seed?customer=8880001&kind=" + kind + "&count=" + std::to_string(count), text));
    EXPECT_NE(text.find("\"jsontype\""), std::string::npos) << text;
}

// --- The login -----------------------------------------------------------------------------

class LoginShapes : public frame_test::LoginDialog {
protected:
    // One login as the user makes it; the boxes it showed, whether it let the dialog end, and
    // what it left in the session record and the funds the account panels show.
    view log_in() {
        if (!open()) {
            return {"no picture"};
        }
        fill("8880001", "11112222", "135790", frame_test::picture_code, 1);
        const frame_test::attempt_outcome outcome = attempt();
        view shown = box_texts(outcome.boxes);
        // A login that ends well posts its end to the dialog; one that failed said why.
        ui_test::serve_until([this] { return !dlg_->posted.empty(); },
                             outcome.boxes.empty() ? 5000 : 1000);
        shown.push_back(dlg_->posted.empty() ? "not logged in" : "logged in");
        const session_account_info& s = get_session_account_info();
        // The server gives the time of the customer's previous login, a new one every time.
        append(shown, {s.customer_no, s.login_no,
                       is_time(s.last_login_time) ? "a time" : s.last_login_time, s.customer_type});
        for (const auto& [currency, f] : s.funds.snapshot()) {
            append(shown, {currency, s.funds.is_unknown(currency) ? "unknown" : "known",
                           string_format("%.2f", f.cash_balance),
                           string_format("%.2f", f.cash_transferable),
                           string_format("%.2f", f.exchange_balance),
                           string_format("%.2f", f.exchange_transferable),
                           string_format("%.2f", f.unposted_interest),
                           string_format("%.2f", f.debt_amount), f.cash_status, f.exchange_status,
                           f.customer_level, f.previous_points, std::to_string(f.leverage)});
        }
        return shown;
    }
};

TEST_F(LoginShapes, TheLoginReadsEveryShape) {
    const road login{
        .counts = {{"queryAccountInfo.do", "BL"}},
        .figures = {{"queryAccountInfo.do", "CYE"}, {"queryAccountInfo.do", "KZCYE"}},
        .names = {{"login.do", "ZQTS", true}},
        .blanks = {{"login.do", "SCDLSJ", true}},
        .stops = {},
        .replies = {"login.do", "queryAccountInfo.do", "brchCrm.do"},
    };
    drive(server(), login, [this] { return log_in(); });
}

// --- The list pages ------------------------------------------------------------------------

// A list page against the test server, over a main window whose quotes stand still.
template <class Page>
class PageShapes : public queries_test::server_page_test<Page> {
protected:
    void SetUp() override {
        qrx::integration::integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(this->log_in());
        ASSERT_NO_FATAL_FAILURE(this->check_session());
        frame.set_gate(std::string());
        frame.set_quote("XAUCNY", {true, 452.50, 452.00, 2});
        frame.set_quote("EURUSD", {true, 1.0923, 1.0920, 4});
        frame.set_quote("GBPUSD", {true, 1.2653, 1.2650, 4});
        frame.set_quote("USDJPY", {true, 148.53, 148.50, 2});
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [] { return true; };
        state->check_trade_ready = [](std::string& text) {
            text.clear();
            return true;
        };
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        this->make_parent(1420, 420);
        this->make_page(std::make_unique<Page>());
    }

    // Starts a load with `start`, waits for it; the boxes it showed, then every row's cells
    // in tree order, then the texts of the controls `labels`.
    view load(const std::function<void()>& start, std::initializer_list<int> labels = {}) {
        view shown = box_texts(frame_test::run_answering_here([&] {
            start();
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !this->page->is_loading(); }, 20000));
            QTest::qWait(5);
        }));
        CCustomTreeChildCtrl& tree = this->page->tree().GetTreeCtrl();
        const std::function<void(ui::HTREEITEM)> walk = [&](ui::HTREEITEM first) {
            for (ui::HTREEITEM item = first; item != nullptr;
                 item = tree.GetNextSiblingItem(item)) {
                for (int column = 0; column < CColumnTreeCtrl::kMaxColumns; ++column) {
                    shown.push_back(this->page->tree().GetItemText(item, column));
                }
                walk(tree.GetChildItem(item));
            }
        };
        walk(tree.GetRootItem());
        for (int id : labels) {
            shown.push_back(this->page->GetDlgItem(id)->GetWindowText());
        }
        append(shown, session_errors);
        return shown;
    }

    orders_test::scripted_frame frame;
    std::vector<std::string> session_errors;
};

using HoldingsShapes = PageShapes<CHoldListDlg>;
using PendingOrderShapes = PageShapes<COrderListDlg>;
using HistoryShapes = PageShapes<CHistoryListDlg>;
using DeliveryShapes = PageShapes<CBarterListDlg>;

TEST_F(HoldingsShapes, TheHoldingsPageReadsEveryShape) {
    seed("positions", 3);
    const road holdings{
        .counts = {{"unQuery.do", "JYSS"}},
        .figures = {{"unQuery.do", "HYJG"}, {"unQuery.do", "ZYBZJ"}, {"unQuery.do", "ZQLX"}},
        .names = {{"unQuery.do", "CJSJ"}},
        .blanks = {{"unQuery.do", "CJSJ"}},
        .stops = {{"unQuery.do", "PPZSJG"}, {"unQuery.do", "PPYLJG"}},
        .replies = {"unQuery.do"},
    };
    drive(server(), holdings, [this] { return load([this] { page->refresh(); }); });
}

TEST_F(PendingOrderShapes, ThePendingOrderPageReadsEveryShape) {
    seed("orders", 3);
    const road orders{
        .counts = {{"orQuery.do", "JYSL"}, {"orQuery.do", "ZTS", true}},
        .figures = {{"orQuery.do", "KPZSHL"}, {"orQuery.do", "KPYLHL"}},
        .names = {{"orQuery.do", "GPSJ"}},
        .blanks = {{"orQuery.do", "GPSJ"}},
        .stops = {},
        .replies = {"orQuery.do"},
    };
    drive(server(), orders, [this] { return load([this] { page->refresh(); }); });
}

TEST_F(HistoryShapes, TheClosedHistoryPageReadsEveryShape) {
    seed("closed_today", 3);
    const road history{
        .counts = {{"conQuery.do", "JYSL"}, {"conQuery.do", "ZTS", true}},
        .figures = {{"conQuery.do", "CJJG"}, {"conQuery.do", "YK"}},
        .names = {{"conQuery.do", "CJFS"}},
        .blanks = {{"conQuery.do", "CJFS"}},
        .stops = {},
        .replies = {"conQuery.do"},
    };
    drive(server(), history, [this] {
        return load([this] { frame_test::click(*page, CHistoryListDlg::IDC_QUERY); },
                    {CHistoryListDlg::IDC_PAGE_COUNT});
    });
}

TEST_F(DeliveryShapes, TheDeliveryRecordsReadEveryShape) {
    seed("deliveries", 3);
    const road deliveries{
        .counts = {{"pdtrQuery.do", "HYZL"},
                   {"pdtrQuery.do", "JGHJZL"},
                   {"pdtrQuery.do", "HYSL"},
                   {"pdtrQuery.do", "ZTS", true}},
        .figures = {{"pdtrQuery.do", "JCJJ"}, {"pdtrQuery.do", "JGHJJE"}},
        .names = {{"pdtrQuery.do", "THRXM"}},
        .blanks = {{"pdtrQuery.do", "THRXM"}},
        .stops = {},
        .replies = {"pdtrQuery.do"},
    };
    drive(server(), deliveries, [this] {
        return load([this] { frame_test::click(*page, CBarterListDlg::IDC_QUERY); },
                    {CBarterListDlg::IDC_PAGE_COUNT});
    });
}

// The detail of a delivery from its row's 查看明细: the dialog opens over the delivery's
// contracts, its products and its pick-up details, and shows them.
TEST_F(DeliveryShapes, TheDeliveryDetailReadsEveryShape) {
    seed("deliveries", 3);
    load([this] { frame_test::click(*page, CBarterListDlg::IDC_QUERY); });
    const ui::HTREEITEM first = page->tree().GetTreeCtrl().GetRootItem();
    ASSERT_NE(first, nullptr);
    const road detail{
        .counts = {{"ctrInfo.do", "HYZL"},
                   {"ctrInfo.do", "HYHJZL", true},
                   {"prdInfo.do", "CPGG"},
                   {"prdInfo.do", "JYSL"},
                   {"prdInfo.do", "JGZL"},
                   {"prdInfo.do", "HJZL", true}},
        .figures = {{"ctrInfo.do", "KCJG"},
                    {"ctrInfo.do", "HYJQKCJ", true},
                    {"prdInfo.do", "ZJE"},
                    {"prdInfo.do", "HJJE", true}},
        .names = {{"devInfo.do", "THRXM", true}, {"prdInfo.do", "CPMC"}},
        .blanks = {{"devInfo.do", "THRLXFS", true}},
        .stops = {},
        .replies = {"ctrInfo.do", "prdInfo.do", "devInfo.do"},
    };
    drive(server(), detail, [&] {
        view shown;
        frame_test::dialog_script script;
        script.on_next<CBarterDetailDlg>([&](CBarterDetailDlg& dlg) {
            for (CSortListCtrl* list : {&dlg.contract_list(), &dlg.product_list()}) {
                shown.push_back("rows " + std::to_string(list->GetItemCount()));
                for (int row = 0; row < list->GetItemCount(); ++row) {
                    for (int column = 0; column < 12; ++column) {
                        shown.push_back(list->GetItemText(row, column));
                    }
                }
            }
            for (int id = CBarterDetailDlg::IDC_CONTRACT_WEIGHT;
                 id <= CBarterDetailDlg::IDC_TOTAL_AMOUNT; ++id) {
                if (ui::CWnd* item = dlg.GetDlgItem(id); item != nullptr && id != dlg.IDC_PRINT) {
                    shown.push_back(item->GetWindowText());
                }
            }
            dlg.EndDialog(ui::IDCANCEL);
        });
        append(shown, box_texts(frame_test::run_answering_here([&] {
                   queries_test::click_tree_cell(page->tree(), first,
                                                 CBarterListDlg::detail_column);
                   QTest::qWait(5);
                   EXPECT_TRUE(
                       ui_test::serve_until([&] { return !page->is_showing_detail(); }, 20000));
               })));
        append(shown, session_errors);
        return shown;
    });
}

// The delivery application from the delivery page: the dialog opens over the deliverable
// contracts, the customer's details and the outlets, and shows them.
TEST_F(DeliveryShapes, TheDeliveryApplicationReadsEveryShape) {
    ui::CWnd host;
    ASSERT_NE(page_doubles::make_bottom_view(host), nullptr);
    for (int i = 0; i < 2; ++i) {
        Json::Value r;
        ASSERT_TRUE(sender().instant_open("XAUCNY", "O", "452.30", "500", "1", r));
    }
    const road application{
        .counts = {{"ctrQuery.do", "HYZL"}, {"ctrQuery.do", "JYSL"}},
        .figures = {{"ctrQuery.do", "HYJG"}, {"ctrQuery.do", "ZYBZJ"}},
        .names = {{"baseInfoQue.do", "THRXM", true}, {"ctrQuery.do", "CJSJ"}},
        .blanks = {{"ctrQuery.do", "HYZL"}, {"ctrQuery.do", "ZYBZJ"}, {"ctrQuery.do", "GYLX"}},
        .stops = {},
        .replies = {"ctrQuery.do", "baseInfoQue.do", "pdadrQuery.do"},
    };
    drive(server(), application, [this] {
        view shown;
        frame_test::dialog_script script;
        script.on_next<CBarterApplyDlg>([&](CBarterApplyDlg& dlg) {
            CSortListCtrl& list = dlg.contract_list();
            shown.push_back("rows " + std::to_string(list.GetItemCount()));
            for (int row = 0; row < list.GetItemCount(); ++row) {
                for (int column = 0; column < 12; ++column) {
                    shown.push_back(list.GetItemText(row, column));
                }
            }
            shown.push_back(dlg.GetDlgItem(CBarterApplyDlg::IDC_PICKER_NAME)->GetWindowText());
            dlg.EndDialog(ui::IDCANCEL);
        });
        append(shown, box_texts(frame_test::run_answering_here([&] {
                   page->OnDeliveryApply();
                   EXPECT_TRUE(ui_test::serve_until([&] { return !page->is_applying(); }, 30000));
               })));
        append(shown, session_errors);
        return shown;
    });
    page.reset();
    host.DestroyWindow();
    page_doubles::clear();
}

// --- The fund-flow query -------------------------------------------------------------------

class FundFlowShapes : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(log_in());
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [] { return true; };
        state->check_trade_ready = [](std::string& text) {
            text.clear();
            return true;
        };
        state->post_session_error = [this](const std::string& text) {
            session_errors.push_back(text);
        };
        set_frame_trade_state(state);
        dialog = std::make_unique<dlg_account_query>(nullptr);
        ASSERT_TRUE(dialog->Create(dlg_account_query::IDD, nullptr));
        dialog->ShowWindow(ui::SW_SHOW);
    }
    void TearDown() override {
        dialog.reset();
        ui_test::flush_deferred();
        set_frame_trade_state(nullptr);
        integration_session::TearDown();
    }

    std::vector<std::string> session_errors;
    std::unique_ptr<dlg_account_query> dialog;
};

TEST_F(FundFlowShapes, TheFundFlowQueryReadsEveryShape) {
    seed("flows", 60);
    const road flows{
        .counts = {},
        .figures = {{"fundTransQuery.do", "JYJE"}},
        .names = {{"fundTransQuery.do", "ZHJYSJ"}},
        .blanks = {{"fundTransQuery.do", "ZHJYSJ"}},
        .stops = {},
        .replies = {"fundTransQuery.do"},
    };
    drive(server(), flows, [this] {
        view shown = box_texts(frame_test::run_answering_here([&] {
            frame_test::click(*dialog, dlg_account_query::IDC_QUERY);
            QTest::qWait(5);
            EXPECT_TRUE(ui_test::serve_until([&] { return !dialog->is_working(); }, 20000));
            QTest::qWait(5);
        }));
        auto& list = dialog->movement_list();
        shown.push_back("rows " + std::to_string(list.GetItemCount()));
        for (int row = 0; row < list.GetItemCount(); ++row) {
            for (int column = 0; column < 5; ++column) {
                shown.push_back(list.GetItemText(row, column));
            }
        }
        append(shown, session_errors);
        return shown;
    });
}

// --- The instant open ----------------------------------------------------------------------

class InstantOpenShapes : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        ASSERT_NO_FATAL_FAILURE(log_in());
        ASSERT_NO_FATAL_FAILURE(check_session());
        // The server deals at the rate the dialog sends: every trade opens alike.
        ASSERT_NO_FATAL_FAILURE(pin_prices("EURUSD", 1.2500, 1.2502));
        frame.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
    }

    // One instant open of 2 lots of EURUSD; the receipt's values, its contract and time as
    // what the server lists for the position they name, or the box shown instead.
    view trade() {
        view shown;
        CInstantOpenDlg dlg(nullptr);
        dlg.product_list = {"EURUSD"};
        dlg.preset_rates("1.2500", "1.2502");
        dlg.lots_text = "2";
        dlg.points_text = "50";
        dlg.direction = 1;
        dlg.free_choice = true;
        orders_test::dialog_runner run(dlg);
        const std::string box = orders_test::press_ok<dlg_instant_open_ret>(
            run, dlg, [&](dlg_instant_open_ret& receipt) {
                for (int field = 0; field < 16; ++field) {
                    if (ui::CWnd* value = receipt.GetDlgItem(COrderReceiptDlg::value_id(field))) {
                        shown.push_back(value->GetWindowText());
                    }
                }
            });
        if (!box.empty()) {
            shown.push_back("box " + box);
        }
        Json::Value listed;
        EXPECT_TRUE(sender().query_positions(listed));
        for (const Json::Value& position : listed["array"]) {
            for (std::string& value : shown) {
                if (value == position["HYH"].asString()) {
                    value = "the listed contract";
                }
            }
        }
        return shown;
    }

    orders_test::scripted_frame frame;
};

TEST_F(InstantOpenShapes, TheInstantOpenReadsEveryShape) {
    const road open{
        .counts = {{"insOpen.do", "JYSL", true}},
        .figures = {{"insOpen.do", "KPHL", true}},
        .names = {{"insOpen.do", "CJSJ", true}},
        .blanks = {},
        .stops = {},
        .replies = {"insOpen.do"},
    };
    drive(server(), open, [this] {
        // The receipt shows the time of the deal, a new one every time.
        view shown = trade();
        for (std::string& value : shown) {
            if (is_time(value)) {
                value = "a time";
            }
        }
        return shown;
    });
}

// --- The fund transfer ---------------------------------------------------------------------

using TransferShapes = settings_test::Transfer;

TEST_F(TransferShapes, TheTransferReadsEveryShape) {
    const road transfer{
        .counts = {},
        .figures = {},
        .names = {{"fundTransform.do", "jsoninfo", true, false}},
        .blanks = {},
        .stops = {},
        .replies = {"fundTransform.do"},
    };
    drive(server(), transfer, [this] {
        page_doubles::log().clear();
        settings_test::dialog_run run;
        view shown = run.transfer(dlg_transfer::IDC_TRANSFER_IN, "1", "246810");
        append(shown, log_lines());
        shown.push_back(run.ended ? "ended" : "open");
        return shown;
    });
}

}  // namespace
