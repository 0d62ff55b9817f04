/*
 * Registers a maker for each of five list pages (log, barter, history, hold and order) with the
 * bottom page factory; every call of a maker builds a new dialog object that the caller owns
 * through a unique_ptr.
 */
#include "qrx_client/queries/query_pages.h"

#include <memory>

#include "qrx_client/frame/bottom_page_factory.h"
#include "qrx_client/queries/delivery/barter_list_dlg.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"
#include "qrx_client/queries/pages/log_list_dlg.h"
#include "qrx_client/queries/pages/order_list_dlg.h"

void register_query_pages() {
    bottom_page_factory& factory = get_bottom_page_factory();
    // Each lambda captures nothing, so it stays valid for however long the factory keeps it.
    factory.register_log_list([] { return std::make_unique<CLogListDlg>(); });
    factory.register_barter_list([] { return std::make_unique<CBarterListDlg>(); });
    factory.register_history_list([] { return std::make_unique<CHistoryListDlg>(); });
    factory.register_hold_list([] { return std::make_unique<CHoldListDlg>(); });
    factory.register_order_list([] { return std::make_unique<COrderListDlg>(); });
}
