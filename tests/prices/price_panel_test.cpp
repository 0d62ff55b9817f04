// The price view: the grid its tiles follow, the tiles of the shown products and what they
// paint, a click through the gate and the price checks to the instant-open dialog, and the
// quote parser writing prices while the tiles are rebuilt.

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/ui/core/messaging.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/prices/price_panel_fixture.h"

namespace {

using frame_test::PriceViewTest;

// ---- the grid ----

struct grid_case {
    int width;
    int tiles;
    int columns, rows, total_width, total_height;
};

TEST(PriceTileGrid, FollowsTheWidthAndTheNumberOfTiles) {
    const grid_case cases[] = {
        {606, 5, 3, 2, 598, 239},   // (606 - 3) / 201 = 3
        {203, 5, 1, 5, 196, 599},   // one column
        {100, 5, 1, 5, 196, 599},   // narrower than a tile: still one column
        {2000, 1, 1, 1, 196, 119},  // a single tile: one column whatever the width
        {825, 5, 4, 2, 799, 239},  {825, 0, 1, 1, 196, 119},  // no tiles: one empty cell
    };
    for (const grid_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px, " + std::to_string(c.tiles) + " tiles");
        const price_tile_grid g = compute_price_tile_grid(c.width, c.tiles);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.total_width, c.total_width);
        EXPECT_EQ(g.total_height, c.total_height);
    }
}

// ---- tiles ----

const std::vector<frame_test::test_product> five = {{"XAUCNY", 3}, {"XAGCNY", 1}, {"EURUSD", 5},
                                                    {"USDJPY", 2}, {"GBPUSD", 4}, {"AUDUSD", 6, 0}};

TEST_F(PriceViewTest, ShowsOneTilePerShownProductInDisplayOrder) {
    add_products(five);
    make_view();
    std::vector<std::string> codes;
    for (dlg_ad_price* t : view->tiles()) {
        codes.push_back(t->code());
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"XAGCNY", "USDJPY", "XAUCNY", "GBPUSD", "EURUSD"}));
    EXPECT_EQ(g_price_view, view);
}

TEST_F(PriceViewTest, TilesMoveOnlyWhenTheColumnOrRowCountChanges) {
    add_products(five);
    make_view(606, 368);
    ASSERT_EQ(view->grid().columns, 3);
    EXPECT_EQ(view->grid().rows, 2);
    EXPECT_EQ(view->GetTotalSize(), ui::CSize(598, 239));
    const auto place = [&](int k) {
        return view->tiles()[static_cast<std::size_t>(k)]->GetQWidget()->geometry();
    };
    EXPECT_EQ(place(0), QRect(2, 2, 196, 115));
    EXPECT_EQ(place(4), QRect(2 + 201, 2 + 120, 196, 115));

    // A tile moved by hand stays where it is while the grid keeps its shape...
    view->tiles()[0]->MoveWindow(30, 30, 196, 115);
    view->MoveWindow(0, 0, 700, 368);
    EXPECT_EQ(view->grid().columns, 3);
    EXPECT_EQ(place(0), QRect(30, 30, 196, 115));
    // ... and every tile is placed again when it changes.
    view->MoveWindow(0, 0, 825, 368);
    EXPECT_EQ(view->grid().columns, 4);
    EXPECT_EQ(place(0), QRect(2, 2, 196, 115));
    EXPECT_EQ(place(4), QRect(2, 2 + 120, 196, 115));
    view->MoveWindow(0, 0, 203, 368);
    EXPECT_EQ(view->grid().columns, 1);
    EXPECT_EQ(view->grid().rows, 5);
    EXPECT_EQ(place(4), QRect(2, 2 + 4 * 120, 196, 115));
}

// The light (text) pixels inside `area` and the flat trend picture, whose blue is dark in
// every channel but one; their bounding box.
QRect text_pixels(const QImage& image, const QRect& area) {
    const QRect inside = area & QRect(6, 45, 180, 56);
    QRect box;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::min({c.red(), c.green(), c.blue()}) > 140) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

QImage tile_picture(dlg_ad_price& t) { return t.GetQWidget()->grab().toImage(); }

TEST_F(PriceViewTest, ATileBeforeItsFirstQuoteShowsDashes) {
    add_products({{"XAUCNY", 1}});
    make_view();
    dlg_ad_price* t = tile("XAUCNY");
    ASSERT_NE(t, nullptr);
    const QImage image = tile_picture(*t);
    frame_test::save_picture(*t, "price_tile_unquoted");
    // "----": "--" right-aligned in the body's box and "--" enlarged from x 59.
    const QRect body = text_pixels(image, QRect(3, 55, 55, 24));
    const QRect digits = text_pixels(image, QRect(59, 44, 35, 30));
    ASSERT_FALSE(body.isEmpty());
    ASSERT_FALSE(digits.isEmpty());
    EXPECT_GE(body.left(), 30) << "two dashes at the right of the box";
    EXPECT_GE(body.right(), 50);
    EXPECT_LT(digits.height(), 6) << "a dash is a flat line";
}

TEST_F(PriceViewTest, AQuotedTileShowsItsPricesInTheirPlacesAndItsTrendPicture) {
    add_products({{"XAUCNY", 1}});
    make_view();
    const QImage rising(QString::fromStdString(get_app_dir() + "pic/price_up_183x58.gif"));
    const QImage falling(QString::fromStdString(get_app_dir() + "pic/price_down_183x58.gif"));
    const QImage flat(QString::fromStdString(get_app_dir() + "pic/price_float_183x58.gif"));
    ASSERT_FALSE(rising.isNull());
    struct trend_case {
        int trend;
        const QImage& picture;
    };
    const trend_case cases[] = {{0, falling}, {1, flat}, {2, rising}, {7, flat}};
    for (const trend_case& c : cases) {
        SCOPED_TRACE(c.trend);
        quote("XAUCNY", 356.12, 356.87, c.trend);
        ASSERT_TRUE(current_price_quotes()->update_quotes({"XAUCNY"}));
        dlg_ad_price* t = tile("XAUCNY");
        const QImage image = tile_picture(*t);
        // A corner of the trend picture, clear of every text and of the lots field.
        EXPECT_EQ(image.pixelColor(8, 99), c.picture.pixelColor(3, 55));
        EXPECT_EQ(image.pixelColor(185, 47), c.picture.pixelColor(180, 3));
    }
    dlg_ad_price* t = tile("XAUCNY");
    frame_test::save_picture(*t, "price_tile_quoted");
    const QImage image = tile_picture(*t);
    // "356.12": "356." right-aligned in (3, 55, 55, 24), "12" enlarged at (59, 44).
    const QRect body = text_pixels(image, QRect(3, 55, 55, 24));
    const QRect digits = text_pixels(image, QRect(59, 44, 30, 30));
    const QRect sell_half = text_pixels(image, QRect(0, 44, 100, 34));  // above the lots field
    EXPECT_GE(body.right(), 48);
    EXPECT_GE(body.top(), 55);
    EXPECT_GE(digits.left(), 59);
    EXPECT_GT(digits.height(), 12) << "enlarged digits";
    EXPECT_LT(body.height(), 14);
    EXPECT_EQ(sell_half, body | digits) << "nothing bright outside the two boxes";
    // The buy price: body in (103, 55, 49, 24), digits from (153, 44).
    const QRect buy_body = text_pixels(image, QRect(103, 55, 49, 24));
    const QRect buy_digits = text_pixels(image, QRect(153, 44, 30, 30));
    EXPECT_FALSE(buy_body.isEmpty());
    EXPECT_GE(buy_digits.left(), 153);
    EXPECT_GT(buy_digits.height(), 12);
}

// ---- the click ----

struct click_case {
    int x, y;
    int direction;  // 0: no area
};

TEST(PriceTileAreas, PointsLeadToTheirDirection) {
    const click_case cases[] = {
        {90, 50, 1},   // in both price areas: sell wins
        {95, 100, 0},  // in no area
        {4, 42, 1},   {93, 75, 1},  {4, 76, 1},    {58, 100, 1},  {94, 60, 2},
        {176, 75, 2}, {132, 76, 2}, {186, 100, 2}, {187, 100, 0}, {60, 90, 0},
    };
    for (const click_case& c : cases) {
        EXPECT_EQ(dlg_ad_price::direction_at(ui::CPoint(c.x, c.y)), c.direction)
            << c.x << ", " << c.y;
    }
}

class PriceTileClick : public PriceViewTest {
protected:
    void SetUp() override {
        PriceViewTest::SetUp();
        get_cfg_mgr().update([](cfg_values& v) {
            v.amout = "3";
            v.point = "8";
            v.xau_amout = "2";
            v.xau_point = "5";
            v.xag_amout = "20";
            v.xag_point = "9";
        });
        add_products({{"XAUCNY", 1}, {"XAGCNY", 2}, {"EURUSD", 3}});
    }
    // Clicks the tile at (x, y) and returns the texts of the message boxes it showed.
    std::vector<std::string> click(const char* code, int x, int y) {
        std::vector<std::string> shown;
        frame_test::dialog_script script;
        script.on_next<CMsgDlg>([&](CMsgDlg& box) {
            shown.push_back(box.GetDlgItem(CMsgDlg::IDC_MESSAGE)->GetWindowText());
            box.EndDialog(ui::IDOK);
        });
        tile(code)->SendMessage(ui::WM_LBUTTONDOWN, 0, ui::MAKELPARAM(x, y));
        return shown;
    }
};

TEST_F(PriceTileClick, ARefusedGateShowsItsTextEvenOutsideTheAreas) {
    make_view();
    auto frame_state = std::make_shared<frame_trade_state>();
    frame_state->check_trade_ready = [](std::string& text) {
        text = "KPA.0202:trade down";
        return false;
    };
    set_frame_trade_state(frame_state);
    for (const auto& [x, y] : {std::pair{95, 100}, std::pair{90, 50}}) {
        const auto shown = click("XAUCNY", x, y);
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_NE(shown[0].find("trade down"), std::string::npos);
    }
    set_frame_trade_state(nullptr);
    EXPECT_TRUE(dialogs.presets.empty());
}

TEST_F(PriceTileClick, NoQuoteOrABadPriceOpensNothing) {
    make_view();
    auto shown = click("XAUCNY", 90, 50);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0], frame_test::message_text("0602", "XAUCNY"));

    struct bad_price {
        double sell, buy;
        bool wrong_price_pushed;
    };
    // The last: the bank's ask at 0.00, which its spread of 0.50 lifts to a customer buy price
    // above 0; the parser marks such a push.
    for (const bad_price& p : {bad_price{0.0, 356.0, false}, bad_price{356.0, -1.0, false},
                               bad_price{356.0, 0.5, true}}) {
        quote("XAUCNY", p.sell, p.buy);
        record("XAUCNY")->wrong_price_pushed = p.wrong_price_pushed;
        shown = click("XAUCNY", 150, 90);
        ASSERT_EQ(shown.size(), 1U);
        EXPECT_EQ(shown[0], frame_test::message_text("2501", "XAUCNY"));
    }
    EXPECT_TRUE(dialogs.presets.empty());
    EXPECT_TRUE(click("XAUCNY", 95, 100).empty()) << "outside the areas: nothing at all";
}

TEST_F(PriceTileClick, TheDialogGetsTheTilesProductDirectionLotsAndPoints) {
    quote("XAUCNY", 356.1, 356.875, 1, 2);
    quote("XAGCNY", 4.5, 4.6, 1, 3);
    quote("EURUSD", 1.1, 1.2, 1, 4);
    make_view();
    struct preset_case {
        const char* code;
        int x, y;
        const char* typed;  // null: left as set up
        int direction;
        const char *lots, *points, *sell, *buy;
    };
    const preset_case cases[] = {
        {"XAUCNY", 90, 50, nullptr, 1, "2", "5", "356.10", "356.88"},
        {"XAUCNY", 150, 90, "", 2, "2", "5", "356.10", "356.88"},     // empty: the default
        {"XAUCNY", 150, 90, " 7 ", 2, "7", "5", "356.10", "356.88"},  // trimmed
        {"XAGCNY", 10, 80, nullptr, 1, "20", "9", "4.500", "4.600"},
        {"EURUSD", 100, 45, nullptr, 2, "3", "8", "1.1000", "1.2000"},
    };
    for (const preset_case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        if (c.typed != nullptr) {
            tile(c.code)->GetDlgItem(dlg_ad_price::IDC_LOTS)->SetWindowText(c.typed);
        }
        const std::size_t before = dialogs.presets.size();
        EXPECT_TRUE(click(c.code, c.x, c.y).empty());
        ASSERT_EQ(dialogs.presets.size(), before + 1);
        const order_presets& p = dialogs.presets.back();
        EXPECT_EQ(p.products, std::vector<std::string>{c.code});
        EXPECT_EQ(p.direction, c.direction);
        EXPECT_EQ(p.lots, c.lots);
        EXPECT_EQ(p.points, c.points);
        EXPECT_EQ(p.sell_rate, c.sell);
        EXPECT_EQ(p.buy_rate, c.buy);
        EXPECT_FALSE(p.free_choice);
        EXPECT_EQ(dialogs.runs, static_cast<int>(before) + 1);
    }
}

TEST_F(PriceTileClick, WithoutAnInstantOpenDialogAClickOpensNothing) {
    quote("XAUCNY", 356.1, 356.875, 1, 2);
    make_view();
    dialogs.missing = true;
    EXPECT_TRUE(click("XAUCNY", 90, 50).empty());
    EXPECT_EQ(dialogs.presets.size(), 1u);
    EXPECT_EQ(dialogs.runs, 0);
}

TEST_F(PriceTileClick, EnterAndEscapeInTheLotsFieldNeverEndTheTile) {
    make_view();
    dlg_ad_price* t = tile("XAUCNY");
    ui::CWnd* lots = t->GetDlgItem(dlg_ad_price::IDC_LOTS);
    EXPECT_EQ(lots->GetWindowText(), "2");
    for (ui::UINT key : {ui::VK_RETURN, ui::VK_ESCAPE}) {
        ui::MSG msg{lots->GetSafeHwnd(), ui::WM_KEYDOWN, key, 0};
        EXPECT_TRUE(t->PreTranslateMessage(&msg));
    }
    EXPECT_TRUE(t->IsWindowVisible());

    get_cfg_mgr().update([](cfg_values& v) { v.xau_amout = "6"; });
    view->refresh_tile_defaults();
    EXPECT_EQ(lots->GetWindowText(), "6");
    EXPECT_EQ(t->default_lots(), "6");
}

// ---- the parser's side ----

TEST_F(PriceTileClick, TheOpenDialogGetsNewRatesOnlyWhileItRuns) {
    quote("XAUCNY", 356.1, 356.9);
    make_view();
    std::vector<std::pair<std::string, std::string>> while_open;
    dialogs.prepare_dialog = [&](frame_test::recording_instant_open& dialog) {
        dialog.on_run = [&] {
            quote("XAUCNY", 357.25, 358.5);
            // The parser thread stores the prices; the view hands them to the dialog on this
            // thread while the dialog runs.
            ui_test::run_worker([] { current_price_quotes()->update_quotes({"XAUCNY"}); });
            ui_test::serve_until([&] { return !dialog.rates.empty(); }, 2000);
            // The bank's ask pushed at 0, which the spread lifts to 0.50: the tile shows it,
            // the dialog takes no rate from it.
            quote("XAUCNY", 357.25, 0.5);
            record("XAUCNY")->wrong_price_pushed = true;
            ui_test::run_worker([] { current_price_quotes()->update_quotes({"XAUCNY"}); });
            ui_test::serve_until([&] { return dialog.rates.size() == 2; }, 2000);
            while_open = dialog.rates;
        };
    };
    EXPECT_TRUE(click("XAUCNY", 90, 50).empty());
    EXPECT_EQ(while_open, (std::vector<std::pair<std::string, std::string>>{{"357.25", "358.50"},
                                                                           {"", ""}}));
    EXPECT_EQ(dialogs.presets.size(), 1U);
    // The dialog has gone with its click: later prices only repaint the tile.
    ui_test::run_worker([] { current_price_quotes()->update_quotes({"XAUCNY"}); });
    ui_test::serve_for(30);
}

TEST_F(PriceTileClick, AFrameClosedWhileATilesDialogRunsLeavesNothingBehind) {
    // As a forced close at a notice poll or a session's end: the view, its tiles and their
    // board go while the dialog's modal loop still runs (under AddressSanitizer a touch of
    // the freed board after the loop ends the test).
    quote("XAUCNY", 356.1, 356.9);
    make_view();
    dialogs.prepare_dialog = [&](frame_test::recording_instant_open& dialog) {
        dialog.on_run = [&] {
            view->DestroyWindow();
            ui_test::flush_deferred();
            view = nullptr;
        };
    };
    EXPECT_TRUE(click("XAUCNY", 90, 50).empty());
    EXPECT_EQ(dialogs.runs, 1);
    EXPECT_EQ(g_price_view, nullptr);
    EXPECT_EQ(current_price_quotes(), nullptr);
}

TEST_F(PriceViewTest, UnknownCodesAndMissingTilesAreReported) {
    add_products({{"XAUCNY", 1}, {"XAGCNY", 2, 0}});
    quote("XAUCNY", 1, 2);
    quote("XAGCNY", 1, 2);
    make_view();
    EXPECT_TRUE(view->update_quotes({"XAUCNY"}));
    EXPECT_FALSE(view->update_quotes({"XAUCNY", "XAGCNY"})) << "shown products only";
    EXPECT_FALSE(view->update_quotes({"NOSUCH"}));
}

TEST_F(PriceViewTest, QuotesWhileTheTilesAreRebuiltInALoop) {
    add_products(five);
    for (const auto& p : five) {
        quote(p.code, 10, 11);
    }
    make_view();
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread parser([&] {
        const std::vector<std::string> codes = {"XAUCNY", "XAGCNY", "EURUSD", "USDJPY", "GBPUSD"};
        while (!stop) {
            if (auto quotes = current_price_quotes()) {
                quotes->update_quotes(codes);
                ++batches;
            }
        }
    });
    for (int i = 0; i < 40; ++i) {
        view->rebuild_tiles();
        ui_test::serve_for(2);
    }
    // The view goes while the parser still writes.
    frame.DestroyWindow();
    stop = true;
    parser.join();
    EXPECT_GT(batches.load(), 0);
}

}  // namespace
