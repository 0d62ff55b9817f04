#pragma once

// The price view's tests: products in real market-data stores, a stand-in for the main
// frame's side (the gate and the instant-open dialog, which records what reached it), and a
// price view in a window of its own.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "qrx_client/frame/product_stores.h"
#include "qrx_client/frame/view_advaced_price.h"

namespace frame_test {

// An instant-open dialog that records the rates it is sent; running it calls `on_run`.
class recording_instant_open final : public instant_open_dialog {
public:
    void run() override;
    void set_rates(const std::string& sell, const std::string& buy) override;
    std::vector<std::pair<std::string, std::string>> rates() const;

    std::function<void()> on_run;
    bool ran = false;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> rates_;
};

class fake_price_host final : public price_panel_host {
public:
    explicit fake_price_host(product_stores& stores) : stores_(stores) {}

    std::vector<vex::mkst::istock_mgr*> stock_list() override;
    vex::mkst::istock_mgr* find_stock(const std::string& code) override;
    std::shared_ptr<instant_open_dialog> make_instant_open(const instant_open_preset& preset,
                                                           ui::CWnd* parent) override;

    std::vector<instant_open_preset> presets;
    std::shared_ptr<recording_instant_open> last_dialog;
    std::function<void(recording_instant_open&)> prepare_dialog;

private:
    product_stores& stores_;
};

// One product as the tests list it.
struct test_product {
    const char* code;
    int showorder;
    int type = 1;  // 0: not shown
};

class PriceViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds listed products to the stores.
    void add_products(const std::vector<test_product>& products);
    vex::mkst::istock_t* record(const char* code);
    // Gives the product a quote: hasprice 1 and these prices.
    void quote(const char* code, double sell, double buy, int trend = 1, int decimals = 2);
    // Makes the view at this size in the host window and sends it its initial update.
    void make_view(int width = 825, int height = 368);
    dlg_ad_price* tile(const char* code);

    market_data_factory create = host_market_data_factory();
    product_stores stores;
    fake_price_host host{stores};
    ui::CWnd frame;
    view_advaced_price* view = nullptr;
};

}  // namespace frame_test
