/*
 * Implements the price view fixture. Each product gets its own market-data store, registered in
 * stores under its code, and quote writes prices straight into that store's stock record. SetUp
 * installs the recording dialogs before the popup frame is created, and make_view builds the view
 * inside that frame. TearDown removes the dialogs, destroys the frame and flushes deferred work,
 * then expects g_price_view and current_price_quotes() to be null.
 */
#include "tests/prices/price_panel_fixture.h"

#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_test {

std::string recording_instant_open::get_product() { return product; }

void recording_instant_open::set_rates(const std::string& sell, const std::string& buy) {
    rates.emplace_back(sell, buy);
}

int recording_instant_open::DoModal() {
    // runs points at recording_dialogs::runs, so the count covers every dialog made. on_run is
    // called inside the modal run, so a test can act while the dialog is open. The result is
    // always IDOK.
    ++*runs;
    if (on_run) {
        on_run();
    }
    return ui::IDOK;
}

std::unique_ptr<instant_open_dialog> recording_dialogs::make_instant_open(
    ui::CWnd*, const order_presets& order) {
    // Presets are recorded before the missing check, so a click with no dialog still leaves one
    // set of presets and no run.
    presets.push_back(order);
    if (missing) {
        return nullptr;
    }
    auto dialog = std::make_unique<recording_instant_open>();
    // With no products in the presets, the dialog's product is an empty string.
    dialog->product = order.products.empty() ? std::string() : order.products.front();
    dialog->runs = &runs;
    if (prepare_dialog) {
        prepare_dialog(*dialog);
    }
    return dialog;
}

std::vector<vex::mkst::istock_mgr*> fake_price_host::stock_list() {
    return stores_.listed_by_showorder();
}

vex::mkst::istock_mgr* fake_price_host::find_stock(const std::string& code) {
    return stores_.find(code.c_str());
}

void PriceViewTest::SetUp() {
    load_plugins_once();
    set_frame_dialogs(&dialogs);
    ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE,
                               ui::CRect(0, 0, 1000, 600), nullptr, 0));
}

void PriceViewTest::TearDown() {
    set_frame_dialogs(nullptr);
    frame.DestroyWindow();
    ui_test::flush_deferred();
    EXPECT_EQ(g_price_view, nullptr);
    EXPECT_EQ(current_price_quotes(), nullptr);
}

void PriceViewTest::add_products(const std::vector<test_product>& products) {
    for (const test_product& p : products) {
        auto* store = static_cast<vex::mkst::istock_mgr*>(create(vex::mkst::MKST_TYPE_STOCK_MGR));
        ASSERT_NE(store, nullptr);
        // The store's index is the count of stores before it is added, so products get 0, 1, 2 and
        // so on in the order they are given.
        store->set_code(stores.size(), p.code);
        vex::mkst::istock_t* r = store->get_stock();
        r->listed = true;
        r->showorder = p.showorder;
        r->type = p.type;
        stores.insert(p.code, store);
    }
}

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
    // low is set one below sell and high one above buy, which keeps both prices inside the day's
    // range.
    r->low = sell - 1;
    r->high = buy + 1;
    r->trend = trend;
    r->priceDecimal = decimals;
}

void PriceViewTest::make_view(int width, int height) {
    view = new view_advaced_price(host);
    ASSERT_TRUE(
        view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, width, height), &frame, 1));
    // WM_INITIALUPDATE is sent to every descendant of the frame, the view included, after it is
    // created.
    frame.SendMessageToDescendants(ui::WM_INITIALUPDATE, 0, 0, ui::FALSE);
}

dlg_ad_price* PriceViewTest::tile(const char* code) {
    // Searches the view's tiles in order by code, and gives null when no tile shows that code.
    for (dlg_ad_price* t : view->tiles()) {
        if (t->code() == code) {
            return t;
        }
    }
    return nullptr;
}

}  // namespace frame_test
