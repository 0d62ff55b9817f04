#include "qrx_client/queries/query_pages.h"

#include <memory>

#include "qrx_client/frame/bottom_page_factory.h"
#include "qrx_client/queries/log_list_dlg.h"

void register_query_pages() {
    get_bottom_page_factory().register_log_list([] { return std::make_unique<CLogListDlg>(); });
}
