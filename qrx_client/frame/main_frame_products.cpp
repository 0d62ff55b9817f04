/*
 * Adapts the main frame to price_panel_host. Each call reads g_main_frame again, so with no frame
 * the list is empty and lookups give null. The one function-static instance serves every caller.
 */
#include "qrx_client/frame/main_frame_products.h"

#include "qrx_client/frame/main_frame.h"

namespace {

class frame_products final : public price_panel_host {
public:
    std::vector<vex::mkst::istock_mgr*> stock_list() override {
        std::vector<vex::mkst::istock_mgr*> listed;
        if (CMainFrame* frame = g_main_frame) {
            frame->get_stock_list(listed);
        }
        return listed;
    }
    vex::mkst::istock_mgr* find_stock(const std::string& code) override {
        CMainFrame* frame = g_main_frame;
        return frame != nullptr ? frame->find_stock(code.c_str()) : nullptr;
    }
};

}  // namespace

price_panel_host& main_frame_products() {
    static frame_products products;
    return products;
}
