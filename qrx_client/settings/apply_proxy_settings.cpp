/*
 * Has the request adapter reload its proxy settings, then gives the crash reporter the server's
 * error-upload URL together with the proxy type, host, port and user from the current cfg_mgr
 * values.
 */
#include "qrx_client/settings/apply_proxy_settings.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/crash/crash_reporter.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

void apply_proxy_settings() {
    get_simple_txn_adapter().load_proxy_settings();
    const auto settings = get_cfg_mgr().values();
    CCrashReporter::set_report_target(make_server_url(PATH_UPLOAD_ERROR_MSG), settings->proxy_type,
                                      settings->proxy_host, settings->proxy_port,
                                      settings->proxy_user);
}
