// The rate cells of the holdings and pending-order pages with whatever count of decimals a
// product's record carries: a pushed price text or a stored record may give any, and a cell
// shows at most max_rate_decimals, for rates of every magnitude a record reads, without reading
// past what its text was written into.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"
#include "tests/orders/scripted_frame.h"

namespace {

// The pages' readers of one record, without a window or a server.
class holdings_rows : public CHoldListDlg {
public:
    using CHoldListDlg::make_row;
};
class order_rows : public COrderListDlg {
public:
    using COrderListDlg::make_row;
};

struct decimals_case {
    int record;  // the product record's decimals
    int shown;   // the decimals its rate cells show
};
const decimals_case decimals_cases[] = {{0, 0},   {4, 4},     {10, 10}, {11, 10},
                                        {62, 10}, {5000, 10}, {-1, 0}};
// A yen rate, a rate below the smallest decimal shown, and a rate near the largest the holdings
// page values a position at.
const char* const rates[] = {"144.12", "0.00001", "90000000000.12"};

std::string shown_rate(const std::string& rate, int decimals) {
    return string_format("%.*f", decimals, std::strtod(rate.c_str(), nullptr));
}

// The decimals of a rate text: the characters after its point.
std::size_t decimals_of(const std::string& text) {
    const std::size_t point = text.find('.');
    return point == std::string::npos ? 0 : text.size() - point - 1;
}

Json::Value record_of(std::initializer_list<std::pair<const char*, std::string>> members) {
    Json::Value r(Json::objectValue);
    for (const auto& [key, value] : members) {
        r[key] = value;
    }
    return r;
}

// A bought position of USDJPY opened at `rate`, its stop-loss and take-profit at `rate` too.
Json::Value position(const std::string& rate) {
    return record_of({{"HYH", "C1"},
                      {"CJSJ", "2026-12-14 10:00:00"},
                      {"DYHB", "USD"},
                      {"DEHB", "JPY"},
                      {"MMFX", "买"},
                      {"HYJG", rate},
                      {"PPZSJG", rate},
                      {"PPYLJG", rate},
                      {"JYSS", "1"},
                      {"ZYBZJ", "100.00"},
                      {"ZQLX", "0.00"},
                      {"GDLSH", "null"}});
}

// A buying order of USDJPY of `kind`: an opening order waiting at its limit `rate`, or a
// combined one with every rate `rate`.
Json::Value pending_order(const std::string& kind, const std::string& rate) {
    const std::string close_rate = kind == "开仓挂单" ? "0" : rate;
    return record_of({{"GPLSH", "G1"},
                      {"GPSJ", "2026-12-14 10:00:00"},
                      {"GPFS", kind},
                      {"DYHB", "USD"},
                      {"DEHB", "JPY"},
                      {"MMFX", "买"},
                      {"JYSL", "1"},
                      {"KPZSHL", "0"},
                      {"KPYLHL", rate},
                      {"ZSHL", close_rate},
                      {"YLHL", close_rate}});
}

TEST(RateCells, ShowTheProductsDecimalsHeldToTheMostARateTextShows) {
    orders_test::scripted_frame frame;
    holdings_rows holdings;
    order_rows orders;
    for (const decimals_case& d : decimals_cases) {
        for (const std::string rate : rates) {
            SCOPED_TRACE(rate + " with " + std::to_string(d.record) + " decimals");
            const double value = std::strtod(rate.c_str(), nullptr);
            frame.set_quote("USDJPY", {true, value, value, d.record});
            const std::string shown = shown_rate(rate, d.shown);

            list_row row;
            int root = -1;
            ASSERT_TRUE(holdings.make_row(position(rate), row, root));
            // The open rate, the close rate at the live price, the stop-loss and the take-profit.
            for (int column : {4, CHoldListDlg::rate_column, CHoldListDlg::stop_loss_column,
                               CHoldListDlg::take_profit_column}) {
                EXPECT_EQ(row.cells[column], shown) << "holdings column " << column;
                EXPECT_EQ(decimals_of(row.cells[column]), static_cast<std::size_t>(d.shown));
            }

            ASSERT_TRUE(orders.make_row(pending_order("开仓挂单", rate), row, root));
            EXPECT_EQ(row.cells[COrderListDlg::open_rate_column], shown);
            ASSERT_TRUE(orders.make_row(pending_order("组合挂单", rate), row, root));
            for (int column : {COrderListDlg::open_rate_column, COrderListDlg::stop_loss_column,
                               COrderListDlg::take_profit_column}) {
                EXPECT_EQ(row.cells[column], shown) << "pending orders column " << column;
            }
        }
    }
}

}  // namespace
