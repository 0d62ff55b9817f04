// The shapes a bank that follows the data model may send, in one table, driven through every
// road that reads a server's reply: the login, the list pages (holdings, pending orders, closed
// history, fund flow, delivery records), the delivery application, the instant open and the
// fund transfer. Each shape must be read, and the road must show what it shows for the plain
// reply: the same cells, panel figures, receipt and messages, figures compared as numbers
// (with the unit a label writes after them). A GBK name shows byte for byte as the server sent
// it, where a run whose name is a stand-in shows the stand-in; a road that shows no name says
// so in its row.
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
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "qrx_client/session/notice_poll.h"
#include "tests/integration/client_fixture.h"
#include "tests/integration/roads.h"
#include "tests/orders/dialog_runner.h"
#include "tests/settings/transfer_fixture.h"
#include "tools/testserver/faults.h"

namespace {

namespace ts = qrx::testserver;

using roads::append;
using roads::is_time;
using roads::seed;
using roads::view;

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
// The name of the run the GBK name's run is compared with: as wide, without a byte 0x5C.
const std::string stand_in_name = "甲乙丙丁";

// Whether a name given to a member shows on the road.
enum class name_shows { yes, nowhere };

// A member of an operation's reply: of its first record, or of the reply itself.
struct member_at {
    std::string op;
    std::string member;
    bool of_reply = false;
    name_shows name = name_shows::yes;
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
    name_shows name = name_shows::yes;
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
            // name byte for byte where it shows the stand-in name, and around it what a reply
            // carrying the stand-in shows.
            for (const member_at& at : r.names) {
                ts::fault f = member_fault(at);
                f.value = gbk_name;
                ts::fault like = f;
                like.value = stand_in_name;
                out.push_back({at.op + " " + at.member, at.op, f, like, at.name});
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

// `shown` with every stand-in name replaced by the GBK name; `places` counts them.
view with_gbk_name(view shown, int& places) {
    places = 0;
    for (std::string& s : shown) {
        for (std::size_t at = s.find(stand_in_name); at != std::string::npos;
             at = s.find(stand_in_name, at + gbk_name.size())) {
            s.replace(at, stand_in_name.size(), gbk_name);
            ++places;
        }
    }
    return shown;
}

// The shaped reply's road shows what the other's shows; a member without a value may show
// blank or 0 where the other shows its value. A name shows byte for byte as the server sent it
// wherever the other run shows the stand-in name, and somewhere; on a road that shows no name,
// neither shows.
void expect_read_alike(const view& like_run, const view& shaped, const bank_shape& shape,
                       const shaped_case& c) {
    int name_places = 0;
    const view like =
        shape.kind == shape_kind::gbk_name ? with_gbk_name(like_run, name_places) : like_run;
    ASSERT_EQ(shaped.size(), like.size())
        << "shown: " << listed(shaped) << "\nexpected like: " << listed(like);
    int blanked = 0;
    for (std::size_t i = 0; i < like.size(); ++i) {
        const bool names =
            shape.kind == shape_kind::gbk_name && (like[i].find(gbk_name) != std::string::npos ||
                                                   shaped[i].find(gbk_name) != std::string::npos);
        if (names ? like[i] == shaped[i] : same_shown(like[i], shaped[i])) {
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
    if (shape.kind == shape_kind::gbk_name) {
        if (c.name == name_shows::yes) {
            EXPECT_GT(name_places, 0) << "the name shows nowhere: " << listed(shaped);
        } else {
            EXPECT_EQ(name_places, 0)
                << "a road said to show no name shows it: " << listed(like_run);
        }
    }
}

// Runs the road once per shape and place, and once more plain, and compares what it shows.
// `run` runs the road once and gives what it showed; every fault is used up or cleared after.
void drive(ts::test_server& server, const road& r, const std::function<view()>& run) {
    const auto run_with = [&](const std::optional<ts::fault>& f, const std::string& op) {
        return roads::run_with(server, f, op, run);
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

// --- The login -----------------------------------------------------------------------------

using LoginShapes = roads::login_road;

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

using HoldingsShapes = roads::page_road<CHoldListDlg>;
using PendingOrderShapes = roads::page_road<COrderListDlg>;
using HistoryShapes = roads::page_road<CHistoryListDlg>;
using DeliveryShapes = roads::delivery_road;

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
    drive(server(), detail, [&] { return open_detail(first); });
}

// The delivery application from the delivery page: the dialog opens over the deliverable
// contracts, the customer's details and the outlets, and shows them.
TEST_F(DeliveryShapes, TheDeliveryApplicationReadsEveryShape) {
    ui::CWnd host;
    ASSERT_NE(page_doubles::make_bottom_view(host), nullptr);
    ASSERT_NO_FATAL_FAILURE(buy_gold(2));
    const road application{
        .counts = {{"ctrQuery.do", "HYZL"}, {"ctrQuery.do", "JYSL"}},
        .figures = {{"ctrQuery.do", "HYJG"}, {"ctrQuery.do", "ZYBZJ"}},
        .names = {{"baseInfoQue.do", "THRXM", true}, {"ctrQuery.do", "CJSJ"}},
        .blanks = {{"ctrQuery.do", "HYZL"}, {"ctrQuery.do", "ZYBZJ"}, {"ctrQuery.do", "GYLX"}},
        .stops = {},
        .replies = {"ctrQuery.do", "baseInfoQue.do", "pdadrQuery.do"},
    };
    drive(server(), application, [this] { return open_application(); });
    page.reset();
    host.DestroyWindow();
    page_doubles::clear();
}

// --- The fund-flow query -------------------------------------------------------------------

using FundFlowShapes = roads::fund_flow_road;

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
    drive(server(), flows, [this] { return query(); });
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
        .names = {{"fundTransform.do", "jsoninfo", true, name_shows::nowhere}},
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

// --- The closing notice --------------------------------------------------------------------

// What a poll handed the frame.
class notice_record final : public notice_poll_host {
public:
    void post_trade_net_state(int) override {}
    void arm_notice_poll(int) override { events.push_back("armed"); }
    void set_notice_line(const std::string&) override {}
    void show_information(const std::string& text) override { events.push_back("box " + text); }
    void post_closing_notice(const std::string& closed_at) override {
        events.push_back("closing notice " + closed_at);
    }
    void post_session_error(const std::string& text) override {
        events.push_back("session error " + text);
    }
    std::vector<std::string> events;
};

using ClosingNoticeShapes = qrx::integration::integration_session;

// A closing notice is the presence of its key: its time, whatever its kind, shows as its text
// and the session ends.
TEST_F(ClosingNoticeShapes, TheClosingNoticeReadsEveryShape) {
    log_in();
    const std::pair<const char*, const char*> times[] = {
        {R"("2026-12-17 10:30:00")", "2026-12-17 10:30:00"},
        {"20261217103000", "20261217103000"},
        {R"("  10:30 ")", "  10:30 "},
        {"null", ""},
    };
    for (const auto& [value, shown] : times) {
        SCOPED_TRACE(value);
        ts::fault body;
        body.kind = ts::fault_kind::replaced_body;
        body.count = 1;
        body.text = std::string(R"({"jsontype":"1","jsoninfo":"","XTGG":"","QPXX":)") + value + "}";
        server().faults().set("sys.do", body);
        server_notice_transport transport;
        notice_record frame;
        poll_notice(false, transport, frame);
        EXPECT_EQ(frame.events, std::vector<std::string>{std::string("closing notice ") + shown});
    }
}

}  // namespace
