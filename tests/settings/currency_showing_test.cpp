// The currency display, driven offscreen over real market-data stores and a price view: the
// two lists, the moves between and within them, and what "确定" stores and rebuilds.

#include <gtest/gtest.h>

#include <QImage>
#include <QListWidget>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "qrx_client/settings/dlg_set_currency_showing.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/prices/price_panel_fixture.h"

namespace {

using D = dlg_set_currency_showing;
using frame_test::click;
using frame_test::dialog_script;

// Returns the texts of the list `id` in their display order.
std::vector<std::string> items_of(D& dlg, int id) {
    auto* list = static_cast<ui::CListBox*>(dlg.GetDlgItem(id));
    std::vector<std::string> items;
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string text;
        list->GetText(i, text);
        items.push_back(text);
    }
    return items;
}

ui::CListBox& list_of(D& dlg, int id) { return *static_cast<ui::CListBox*>(dlg.GetDlgItem(id)); }

// Clicks the item `index` of the list as a user would.
void click_item(D& dlg, int id, int index) {
    // The click goes to the item's centre on the viewport, so the selection changes through Qt's
    // own mouse handling, as a user's click would.
    auto* widget = static_cast<QListWidget*>(list_of(dlg, id).GetQWidget());
    const QRect item = widget->visualItemRect(widget->item(index));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, item.center());
}

// Colours that differ only by the selection's shading from top to bottom.
bool near(const QColor& a, const QColor& b) {
    // Adds the absolute red, green and blue differences and compares the sum with 48. For example,
    // (200,200,255) against (210,215,240) gives 10+15+15 = 40, which counts as near.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           48;
}

bool enabled(D& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != ui::FALSE; }

// The two products given a trailing 0, XAGCNY and GBPUSD, are the ones the dialog opens in the
// hidden list; the other three open shown.
class CurrencyShowing : public frame_test::PriceViewTest {
protected:
    void SetUp() override {
        PriceViewTest::SetUp();
        add_products(
            {{"EURUSD", 0}, {"USDJPY", 1}, {"XAUCNY", 2}, {"XAGCNY", 3, 0}, {"GBPUSD", 4, 0}});
    }

    // Runs the dialog over the frame with `act` on it; the message boxes it showed, answered.
    std::vector<std::string> run(const std::function<void(D&)>& act,
                                 ui::INT_PTR expected = ui::IDOK) {
        // The script runs `act` on the next dialog of this type to open. `done` afterwards checks
        // that `act` really ran. The texts of the message boxes shown are returned in the order
        // they appeared.
        dialog_script script;
        script.on_next<D>([&](D& dlg) { act(dlg); });
        std::vector<std::string> texts;
        for (const frame_test::shown_box& box : frame_test::run_answering_here([&] {
                 D dlg(host, &frame);
                 EXPECT_EQ(dlg.DoModal(), expected);
             })) {
            texts.push_back(box.text);
        }
        EXPECT_TRUE(script.done());
        return texts;
    }

    std::vector<std::string> tile_codes() {
        std::vector<std::string> codes;
        for (dlg_ad_price* t : view->tiles()) {
            codes.push_back(t->code());
        }
        return codes;
    }
};

// Shown items keep their display order, while hidden ones are sorted by code. The initial
// signature is each shown text followed by a comma.
TEST_F(CurrencyShowing, OpensWithTheShownInDisplayOrderAndTheOthersSortedTwentyPixelsHigh) {
    run(
        [](D& dlg) {
            EXPECT_EQ(items_of(dlg, D::IDC_SHOWN),
                      (std::vector<std::string>{"EURUSD   欧元/美元", "USDJPY   美元/日元",
                                                "XAUCNY   黄金/人民币"}));
            EXPECT_EQ(items_of(dlg, D::IDC_HIDDEN),
                      (std::vector<std::string>{"GBPUSD   英镑/美元", "XAGCNY   白银/人民币"}));
            EXPECT_EQ(dlg.initial_signature,
                      "EURUSD   欧元/美元,USDJPY   美元/日元,XAUCNY   黄金/人民币,");
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetItemHeight(0), D::item_height);
            EXPECT_EQ(list_of(dlg, D::IDC_HIDDEN).GetItemHeight(0), D::item_height);
            EXPECT_TRUE(enabled(dlg, D::IDC_ADD));
            EXPECT_TRUE(enabled(dlg, D::IDC_REMOVE));

            // The clicked third item is painted as selected over its own 20 pixels.
            click_item(dlg, D::IDC_SHOWN, 2);
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 2);
            auto* widget = static_cast<QListWidget*>(list_of(dlg, D::IDC_SHOWN).GetQWidget());
            const QImage picture = widget->viewport()->grab().toImage();
            // The column 4 pixels from the right edge, taken as a point inside the item's painted
            // background.
            const int x = picture.width() - 4;
            const QColor selected = picture.pixelColor(x, 41);
            EXPECT_TRUE(near(picture.pixelColor(x, 58), selected));
            EXPECT_FALSE(near(picture.pixelColor(x, 38), selected));
            EXPECT_FALSE(near(picture.pixelColor(x, 62), selected));
            frame_test::save_picture(dlg, "currency_showing");
            dlg.EndDialog(ui::IDCANCEL);
        },
        ui::IDCANCEL);
}

// Up on the first item and Down on the last leave the list and the selection as they were.
// Otherwise each move swaps the item with its neighbour, and the selection follows it: index 2
// moved up becomes index 1.
TEST_F(CurrencyShowing, MovesWithinTheShownListStopAtItsEnds) {
    run(
        [](D& dlg) {
            const std::vector<std::string> before = items_of(dlg, D::IDC_SHOWN);
            click_item(dlg, D::IDC_SHOWN, 0);
            click(dlg, D::IDC_UP);
            EXPECT_EQ(items_of(dlg, D::IDC_SHOWN), before);
            click_item(dlg, D::IDC_SHOWN, 2);
            click(dlg, D::IDC_DOWN);
            EXPECT_EQ(items_of(dlg, D::IDC_SHOWN), before);
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 2);

            click(dlg, D::IDC_UP);
            EXPECT_EQ(items_of(dlg, D::IDC_SHOWN),
                      (std::vector<std::string>{before[0], before[2], before[1]}));
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 1);
            click(dlg, D::IDC_DOWN);
            EXPECT_EQ(items_of(dlg, D::IDC_SHOWN), before);
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 2);
            dlg.EndDialog(ui::IDCANCEL);
        },
        ui::IDCANCEL);
}

// Remove and Add are clicked first with nothing selected, giving the boxes 2002 and then 2001.
// Trace of the removals: removing USDJPY at index 1 leaves index 1 on XAUCNY; removing that leaves
// index 0, the new last; removing EURUSD empties the list.
TEST_F(CurrencyShowing, RemovingEveryShownItemDisablesRemoveAndAddsThemSorted) {
    const std::vector<std::string> boxes = run(
        [](D& dlg) {
            // Without a selection, each button says what is missing.
            click(dlg, D::IDC_REMOVE);
            click(dlg, D::IDC_ADD);
            click_item(dlg, D::IDC_SHOWN, 1);
            click(dlg, D::IDC_REMOVE);
            // The selection stays at the removed item's place, else on the new last item.
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 1);
            click(dlg, D::IDC_REMOVE);
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 0);
            click(dlg, D::IDC_REMOVE);
            EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCount(), 0);
            EXPECT_FALSE(enabled(dlg, D::IDC_REMOVE));
            EXPECT_TRUE(enabled(dlg, D::IDC_ADD));
            EXPECT_EQ(items_of(dlg, D::IDC_HIDDEN),
                      (std::vector<std::string>{"EURUSD   欧元/美元", "GBPUSD   英镑/美元",
                                                "USDJPY   美元/日元", "XAGCNY   白银/人民币",
                                                "XAUCNY   黄金/人民币"}));
            // The item removed last is selected where it went.
            EXPECT_EQ(list_of(dlg, D::IDC_HIDDEN).GetCurSel(), 0);
            dlg.EndDialog(ui::IDCANCEL);
        },
        ui::IDCANCEL);
    // The boxes come in click order: Remove's first, then Add's.
    EXPECT_EQ(boxes, (std::vector<std::string>{frame_test::message_text("2002"),
                                               frame_test::message_text("2001")}));
}

// The hidden XAGCNY is given showorder 7 so that any write would show. Comparing the tile pointers
// proves that the tiles were not rebuilt.
TEST_F(CurrencyShowing, OkWithoutAChangeLeavesTheRecordsAndTheTilesAlone) {
    make_view();
    const std::vector<dlg_ad_price*> tiles = view->tiles();
    record("XAGCNY")->showorder = 7;
    run([](D& dlg) {
        // Moved away and back: the same list as at the start.
        click_item(dlg, D::IDC_SHOWN, 0);
        click(dlg, D::IDC_DOWN);
        click(dlg, D::IDC_UP);
        click(dlg, ui::IDOK);
    });
    EXPECT_EQ(view->tiles(), tiles);
    EXPECT_EQ(record("XAGCNY")->showorder, 7);
    EXPECT_EQ(record("XAUCNY")->showorder, 2);
}

// Trace: GBPUSD is added as the fourth item. XAUCNY moves up to index 1. Removing EURUSD leaves
// XAUCNY, USDJPY and GBPUSD, which become showorders 0, 1 and 2 with type 1. EURUSD and XAGCNY get
// type 0 and keep their earlier showorders of 0 and 3.
TEST_F(CurrencyShowing, AChangeSetsTypeAndOrderAndRebuildsTheTilesInTheNewOrder) {
    make_view();
    EXPECT_EQ(tile_codes(), (std::vector<std::string>{"EURUSD", "USDJPY", "XAUCNY"}));
    run([](D& dlg) {
        click_item(dlg, D::IDC_HIDDEN, 0);  // GBPUSD
        click(dlg, D::IDC_ADD);
        EXPECT_EQ(list_of(dlg, D::IDC_SHOWN).GetCurSel(), 3);
        click_item(dlg, D::IDC_SHOWN, 2);  // XAUCNY up
        click(dlg, D::IDC_UP);
        click_item(dlg, D::IDC_SHOWN, 0);  // EURUSD out
        click(dlg, D::IDC_REMOVE);
        click(dlg, ui::IDOK);
    });
    EXPECT_EQ(tile_codes(), (std::vector<std::string>{"XAUCNY", "USDJPY", "GBPUSD"}));
    const struct {
        const char* code;
        int type;
        int showorder;
    } expected[] = {
        {"XAUCNY", 1, 0}, {"USDJPY", 1, 1}, {"GBPUSD", 1, 2}, {"EURUSD", 0, 0}, {"XAGCNY", 0, 3}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.code);
        EXPECT_EQ(record(e.code)->type, e.type);
        EXPECT_EQ(record(e.code)->showorder, e.showorder);
    }
}

}  // namespace
