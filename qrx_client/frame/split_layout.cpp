/*
 * Wires the split layout into the process-wide session calls and maps the toolbar's buttons to
 * frame actions. install_split_layout publishes three calls: one makes the child frame with its
 * four views, one sets the toolbar's notice line, and one refreshes the price tiles. The tile
 * refresh does nothing when current_price_quotes returns nothing.
 */
#include "qrx_client/frame/split_layout.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/frame_splitter.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/frame/main_frame_products.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/frame/toolbar_view.h"
#include "qrx_client/prices/view_advaced_price.h"

namespace {

// The view makers come in the order toolbar, price, account, bottom, and the toolbar gets
// run_toolbar_action as its button runner. A failed LoadFrame writes one error line, and the child
// is neither titled nor shown.
void create_split_child(ui::CMDIFrameWnd& frame) {
    // The child lives for its window and deletes itself with it.
    auto* child = new frame_splitter(frame_splitter::view_makers{
        [] { return new CToolbarView(&run_toolbar_action); },
        [] { return new view_advaced_price(main_frame_products()); },
        [] { return new CAccountView(); },
        [] { return new CBottomView(); },
    });
    if (!child->LoadFrame(frame_splitter::IDR, ui::WS_CHILD | ui::WS_OVERLAPPEDWINDOW, &frame)) {
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "the split layout's child frame could not be made");
        return;
    }
    child->SetTitle("");
    child->ShowWindow(ui::SW_SHOWMAXIMIZED);
}

}  // namespace

// Index 5 goes to the bottom view and returns before the frame is checked, so it does not need a
// main frame; an index outside 0 to 5 does nothing.
void run_toolbar_action(int index) {
    if (index == 5) {
        if (CBottomView* bottom = g_bottom_view) {
            bottom->apply_delivery();
        }
        return;
    }
    CMainFrame* frame = g_main_frame;
    if (frame == nullptr) {
        return;
    }
    switch (index) {
        case 0: frame->OnInstantOpen(); break;
        case 1: frame->OnComboOrder(); break;
        case 2: frame->OnCurrencyShowing(); break;
        case 3: frame->close_all_usd(); break;
        case 4: frame->close_all_rmb(); break;
        default: break;
    }
}

// Installing again replaces all three calls at once, because update swaps in a whole new set.
void install_split_layout() {
    get_session_views().update([](session_view_calls& calls) {
        calls.create_split_child = &create_split_child;
        calls.set_notice_line = &set_toolbar_notice;
        calls.update_price_tiles = [](const std::vector<std::string>& codes) {
            if (const auto quotes = current_price_quotes()) {
                quotes->update_quotes(codes);
            }
        };
    });
}
