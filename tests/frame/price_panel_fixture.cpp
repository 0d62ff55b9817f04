/*
 * Supports the price-view tests. products are real market-data stores made through the plug-in
 * factory, a fake host serves those stores to the view and hands out recording instant-open
 * dialogs, and the view lives in a 1000 x 600 frame. TearDown destroys the frame, runs the
 * deferred work and then checks that the view's globals have been cleared.
 */
#include "tests/frame/price_panel_fixture.h"

#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_test {

void recording_instant_open::run() {
    // ran is set before on_run runs, so on_run already sees it as true.
    ran = true;
    if (on_run) {
        on_run();
    }
}

void recording_instant_open::set_rates(const std::string& sell, const std::string& buy) {
    // rates() copies under the same mutex, so rates sent from another thread can be read safely
    // while more arrive.
    std::lock_guard<std::mutex> hold(mutex_);
    rates_.emplace_back(sell, buy);
}

std::vector<std::pair<std::string, std::string>> recording_instant_open::rates() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return rates_;
}

std::vector<vex::mkst::istock_mgr*> fake_price_host::stock_list() {
    return stores_.listed_by_showorder();
}

vex::mkst::istock_mgr* fake_price_host::find_stock(const std::string& code) {
    return stores_.find(code.c_str());
}

std::shared_ptr<instant_open_dialog> fake_price_host::make_instant_open(
    const instant_open_preset& preset, ui::CWnd*) {
    // Each call remembers its preset and replaces last_dialog; prepare_dialog lets a test set
    // on_run before the view receives the dialog.
    presets.push_back(preset);
    last_dialog = std::make_shared<recording_instant_open>();
    if (prepare_dialog) {
        prepare_dialog(*last_dialog);
    }
    return last_dialog;
}

void PriceViewTest::SetUp() {
    load_plugins_once();
    ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE,
                               ui::CRect(0, 0, 1000, 600), nullptr, 0));
}

void PriceViewTest::TearDown() {
    frame.DestroyWindow();
    // Work deferred by the destruction must run before the checks, or the globals could still be
    // set.
    ui_test::flush_deferred();
    EXPECT_EQ(g_price_view, nullptr);
    EXPECT_EQ(current_price_quotes(), nullptr);
}

void PriceViewTest::add_products(const std::vector<test_product>& products) {
    for (const test_product& p : products) {
        auto* store = static_cast<vex::mkst::istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
        ASSERT_NE(store, nullptr);
        // The index is stores.size() taken before insert, so the products are numbered 0, 1, 2 in
        // the order they are listed.
        store->set_code(stores.size(), p.code);
        vex::mkst::istock_t* r = store->get_stock();
        r->listed = true;
        r->showorder = p.showorder;
        r->type = p.type;
        stores.insert(p.code, store);
    }
}

// Null for a code that was never added.
vex::mkst::istock_t* PriceViewTest::record(const char* code) {
    vex::mkst::istock_mgr* store = stores.find(code);
    return store != nullptr ? store->get_stock() : nullptr;
}

void PriceViewTest::quote(const char* code, double sell, double buy, int trend, int decimals) {
    vex::mkst::istock_t* r = record(code);
    ASSERT_NE(r, nullptr);
    r->hasprice = 1;
    r->sell_price[0] = sell;
    r->buy_price[0] = buy;
    // The range is one below sell and one above buy: quote(code, 1.25, 1.2502) gives low 0.25 and
    // high 2.2502.
    r->low = sell - 1;
    r->high = buy + 1;
    r->trend = trend;
    r->priceDecimal = decimals;
}

void PriceViewTest::make_view(int width, int height) {
    view = new view_advaced_price(host);
    ASSERT_TRUE(
        view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, width, height), &frame, 1));
    frame.SendMessageToDescendants(ui::WM_INITIALUPDATE, 0, 0, ui::FALSE);
}

// Searches the view's tiles in order and gives null when no tile shows the code.
dlg_ad_price* PriceViewTest::tile(const char* code) {
    for (dlg_ad_price* t : view->tiles()) {
        if (t->code() == code) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace frame_test
